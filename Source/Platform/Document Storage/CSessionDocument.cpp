/*
 * Loads and saves session documents through binary archives, reporting a failure as an error plus
 * the name of the step. Reading copies the file's bytes, opens an archive over them, lets the
 * caller's procedure take values from the root, and then hands the archive to the session. Saving
 * runs beginWrite, the store procedure and finishWrite in that order; only the last step touches
 * an existing document. The session's file, recent items and modified flag are settled after
 * everything else has succeeded.
 */
#include "CSessionDocument.h"

#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CArchive.h"
#include "CReadArchive.h"
#include "CRecentItemsRegistry.h"
#include "CSession.h"
#include "CString.h"
#include "CWriteArchive.h"
#include "SUniversalTime.h"

#include <mutex>

namespace {

constexpr const char* kTemporaryName = ".tempSave";
// Keeps the low twelve mode bits: read, write and execute for owner, group and others, plus
// set-user-ID, set-group-ID and sticky.
constexpr UInt16 kPermissionBits = 07777;
// One byte below 4 GiB: a file of 4294967295 bytes is still read, one of 4294967296 is refused.
constexpr UInt64 kMaximumDocumentSize = 0xFFFFFFFFULL;

// Anything of that name, a dangling link included.
bool sIsTaken(const CFileX& file)
{
    SFileXStatus status;
    return file.getStatus(status) == kNoError;
}

// The temporary file takes the document's place with the document's permission bits, or goes.
SError sReplace(const CFileX& document, CFileX& temporary)
{
    // The permissions are set while the file still has its temporary name, so the document never
    // appears under its own name with the narrower ones. If this fails, the document has not been
    // touched.
    SError error = temporary.setPermissions(document.getPermissions() & kPermissionBits);
    if (error == kNoError) {
        CFileX replaced(document);
        error = replaced.replaceContentsWith(temporary);
    }
    if (error != kNoError)
        temporary.remove();
    return error;
}

// The whole file; a size that no byte buffer holds is no document.
SError sReadBytes(const CFileX& file, CData& bytes)
{
    CFileX reader(file);
    SError error = reader.open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;
    // The size is checked before any byte is read, so an oversized file costs no allocation.
    UInt64 size = reader.getSize();
    if (size > kMaximumDocumentSize) {
        reader.close();
        return kArchiveUnknownFormatError;
    }
    bytes = reader.readData(size, &error);
    reader.close();
    return error;
}

} // namespace

SError CSessionDocument::openForReading(const CFileX& file, std::unique_ptr<SSessionReadArchive>& archive,
        CString& failedStep)
{
    registerErrorMessages();
    if (!file.doesExist()) {
        failedStep = CString("reading from file");
        return kSessionFileDoesNotExistError;
    }

    CData bytes;
    SError error = sReadBytes(file, bytes);
    // Built even when reading failed; open is then skipped and the read error is reported under
    // the same step name. Bytes and archive share one heap object, so moving the pointer later
    // does not separate them.
    auto opened = std::make_unique<SSessionReadArchive>(bytes);
    if (error == kNoError)
        error = opened->mArchive.open();
    if (error != kNoError) {
        failedStep = CString("opening read archive");
        return error;
    }
    archive = std::move(opened);
    return kNoError;
}

void CSessionDocument::finishReading(CSession& session)
{
    CRecentItemsRegistry::addItem(kRecentItemsCategory, session.getFile());
    session.setDirty(false);
}

SError CSessionDocument::read(CSession& session, std::unique_ptr<SSessionReadArchive>& heldArchive,
        ReadProc readProc, void* userData, CString& failedStep)
{
    std::unique_ptr<SSessionReadArchive> archive;
    SError error = openForReading(session.getFile(), archive, failedStep);
    if (error != kNoError)
        return error;

    // The held archive is still the old one while the procedure runs, so values the session took
    // from it stay backed if the procedure refuses the document.
    error = readProc(*archive->mArchive.getRootDictionary(), userData);
    if (error != kNoError) {
        failedStep = CString("reading document contents");
        return error;
    }
    // The new archive is in place before finishReading, whose setDirty calls the session's
    // handler; that handler may already ask for the values just read.
    heldArchive = std::move(archive);
    finishReading(session);
    return kNoError;
}

SError CSessionDocument::write(CSession& session, StoreProc storeProc, void* userData, CString& failedStep)
{
    CFileX document = session.getFile();
    SError error = writeDocument(document, storeProc, userData, failedStep);
    if (error != kNoError)
        return error;
    // Closes the file the session had open and opens the path anew, which also opens a document
    // that this save has just created. The flag is cleared last, so the handler finds the session
    // on the saved file.
    session.setFile(document);
    CRecentItemsRegistry::addItem(kRecentItemsCategory, document);
    session.setDirty(false);
    return kNoError;
}

SError CSessionDocument::writeDocument(const CFileX& document, StoreProc storeProc, void* userData,
        CString& failedStep)
{
    std::unique_ptr<SSessionWrite> write;
    SError error = beginWrite(document, write, failedStep);
    if (error != kNoError)
        return error;

    CDocumentContext context(write->mArchive);
    // The store procedure returns nothing; a write that fails while it runs surfaces when
    // finishWrite closes the archive.
    storeProc(*write->mArchive.getRootDictionary(), context, userData);
    return finishWrite(*write, failedStep);
}

SSessionWrite::SSessionWrite(const CFileX& document, const CFileX& target, bool replacesDocument) :
        mDocument(document), mTarget(target), mReplacesDocument(replacesDocument),
        // The temporary file is made here and now, never through something that took its name meanwhile.
        mArchive(target, replacesDocument ? CWriteArchive::kOptionCreateNew : 0, CSessionDocument::kReferenceWidthCode)
{
}

SError CSessionDocument::beginWrite(const CFileX& document, std::unique_ptr<SSessionWrite>& write,
        CString& failedStep)
{
    // Existence is asked once and kept in the write, so finishWrite acts on the same answer even
    // if the file appears or goes in between.
    bool replacesDocument = document.doesExist();
    auto opened = std::make_unique<SSessionWrite>(document,
            replacesDocument ? chooseTemporaryFile(document) : document, replacesDocument);
    SError error = opened->mArchive.open();
    if (error != kNoError) {
        failedStep = CString("opening write archive");
        return error;
    }
    write = std::move(opened);
    return kNoError;
}

SError CSessionDocument::finishWrite(SSessionWrite& write, CString& failedStep)
{
    // Closing must come before the replacing, since the root, offset table and trailer are written
    // only here. For a new document this is already the last step.
    SError error = write.mArchive.close();
    if (error != kNoError) {
        failedStep = CString("closing archive");
        return error;
    }
    if (write.mReplacesDocument) {
        error = sReplace(write.mDocument, write.mTarget);
        if (error != kNoError) {
            failedStep = CString("replacing contents with temp file");
            return error;
        }
    }
    return kNoError;
}

CFileX CSessionDocument::chooseTemporaryFile(const CFileX& document)
{
    CFolderX folder = document.getParentFolder();
    CString name(kTemporaryName);
    // The plain name is tried first. If it is taken at second 1000 and so is .tempSave1000, the
    // loop returns .tempSave1001.
    CFileX file(folder, name, 0);
    // Counting up from the time, rather than asking for the time again, ends at once when a second holds several.
    for (SInt64 seconds = (SInt64) SUniversalTime::getCurrent(); sIsTaken(file); seconds++)
        file = CFileX(folder, name + CString(seconds), 0);
    return file;
}

void CSessionDocument::registerErrorMessages()
{
    static std::once_flag sOnce;
    // Each openForReading comes through here, but the message is registered only once, even with
    // several threads.
    std::call_once(sOnce, [] {
        CErrorRegistry::registerMessage(kSessionFileDoesNotExistError, CString("session file does not exist"));
    });
}
