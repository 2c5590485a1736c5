// Reading and saving the document of a session, the same way for every kind of session.
//
// Saving an existing document writes a new file in the document's folder, named ".tempSave" (or ".tempSave"
// followed by the time in whole seconds, counting up while such a name is taken), created anew and owner-only,
// then given the document's permission bits and put in the document's place in one step. A session that keeps the
// document's read archive goes on reading the old bytes. A document that does not exist yet is written where it
// is to be. Whatever fails leaves the document's bytes as they were, no new file behind, and the session
// modified. After a save the session holds its file open for reading again, the file heads the recent documents
// and the session is unmodified.
//
// A document is read from a copy of its bytes, which the session holds as long as it holds the values read: no
// file stays open or locked for it, so another session may open the same document meanwhile. (A writer that
// streams, such as the editor's, saves in two halves and reads its document mapped and unlocked.)
//
// Each operation names the step that failed, for the session to log as its own.

#pragma once

#include "CData.h"
#include "CFileX.h"
#include "CReadArchive.h"
#include "CWriteArchive.h"

#include <memory>

class CDictionaryX;
class CDocumentContext;
class CSession;
class CString;

// The bytes of a document and the archive over them.
struct SSessionReadArchive {
    explicit SSessionReadArchive(const CData& bytes) : mBytes(bytes), mArchive(mBytes) {}

    CData mBytes;
    CReadArchive mArchive;
};

// A save under way: the archive on the file it writes first (the document itself when it is new). Destroyed
// before it finished, it removes that file and leaves the document as it was.
struct SSessionWrite {
    SSessionWrite(const CFileX& document, const CFileX& target, bool replacesDocument);

    CFileX mDocument;
    CFileX mTarget;
    bool mReplacesDocument;
    CWriteArchive mArchive;
};

constexpr SError kSessionFileDoesNotExistError = makeError('Sess', 1);

class CSessionDocument {
public:
    // The recent-items category of session documents.
    static constexpr OSType kRecentItemsCategory = 'Docs';
    // Session documents take references of 3 bytes.
    static constexpr UInt32 kReferenceWidthCode = 2;

    // An error refuses the document: the procedure changes nothing before it knows the root reads.
    using ReadProc = SError (*)(const CDictionaryX& root, void* userData);
    using StoreProc = void (*)(CDictionaryX& root, const CDocumentContext& context, void* userData);

    // An open archive of the file, or kSessionFileDoesNotExistError ("reading from file") or the error of reading
    // the file or of opening the archive ("opening read archive"); the caller's archive is left alone on failure.
    static SError openForReading(const CFileX& file, std::unique_ptr<SSessionReadArchive>& archive,
            CString& failedStep);
    // After a successful read: the recent documents and the modified flag.
    static void finishReading(CSession& session);
    // Both: the procedure takes what it needs from the root, and the archive then replaces the one held, whose
    // values the procedure replaced. Nothing changes when the file does not open.
    static SError read(CSession& session, std::unique_ptr<SSessionReadArchive>& heldArchive, ReadProc readProc,
            void* userData, CString& failedStep);

    // Saves the session's file with what the procedure stores into the root; the steps that may fail are
    // "opening write archive", "closing archive" and "replacing contents with temp file".
    static SError write(CSession& session, StoreProc storeProc, void* userData, CString& failedStep);

    // The saving alone, for a writer that settles the session itself: the document (new or existing) holds what
    // the procedure stores, or, on failure, its old bytes.
    static SError writeDocument(const CFileX& document, StoreProc storeProc, void* userData, CString& failedStep);

    // The same in two halves, for a writer that streams its document in steps: the open archive ("opening write
    // archive"), then its close and the replacing ("closing archive", "replacing contents with temp file").
    static SError beginWrite(const CFileX& document, std::unique_ptr<SSessionWrite>& write, CString& failedStep);
    static SError finishWrite(SSessionWrite& write, CString& failedStep);

    // The file a save of this existing document writes first.
    static CFileX chooseTemporaryFile(const CFileX& document);

    static void registerErrorMessages();
};
