#include "CMediaAssetCopier.h"

#include "CArray.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetCopierUI.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileRegistry.h"
#include "CNamingOptionsRegistry.h"
#include "COutputFileName.h"
#include "CResourceFork.h"
#include "CWorkspace.h"
#include "MediaAssetProcessorUI.h"
#include "SUniversalTime.h"

#include <iterator>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

// One file of an item: where it is, where its copy goes (null until named) and what it counts.
struct CMediaAssetCopierItemFileInfo {
    explicit CMediaAssetCopierItemFileInfo(CFileX* source) : mSource(source) {}
    ~CMediaAssetCopierItemFileInfo()
    {
        delete mSource;
        delete mDestination;
    }
    CMediaAssetCopierItemFileInfo(const CMediaAssetCopierItemFileInfo&) = delete;
    CMediaAssetCopierItemFileInfo& operator=(const CMediaAssetCopierItemFileInfo&) = delete;

    UInt64 getSize() const { return mDataSize + mResourceForkSize; }

    CFileX* mSource;
    CFileX* mDestination = nullptr;
    UInt64 mDataSize = 0;
    UInt64 mResourceForkSize = 0;
    // Only a whole copy is opened at the end.
    bool mIsCopied = false;
};

// The files of one asset and where they go.
struct CMediaAssetCopierItem {
    explicit CMediaAssetCopierItem(CMediaAsset* asset) : mAsset(asset), mFiles(true) {}

    bool mCopy = true;
    CFolderX mDestFolder;
    CMediaAsset* mAsset;
    TPtrArray<CMediaAssetCopierItemFileInfo*> mFiles;
    UInt32 mNextFile = 0;
    UInt64 mBytes = 0;
};

namespace {

enum : UInt32 {
    kStepPrepareItem = 0,
    kStepNextToPrepare,
    kStepBegin,
    kStepCheckDestination,
    kStepItemFolder,
    kStepNameCopies,
    kStepCheckSources,
    kStepCheckConflicts,
    kStepReplace,
    kStepNextCheckedItem,
    kStepBeginCopying,
    kStepNextFile,
    kStepCopyFile,
    kStepNextCopiedItem,
    kStepDone,
    kStepWaiting,
    kStepIdle,
};

constexpr Float64 kProgressInterval = 0.1;
constexpr Float64 kForever = std::numeric_limits<Float64>::infinity();
// A step copies pieces of this size until it has copied its bytes or taken this long.
constexpr UInt64 kPieceBytes = 1024 * 1024;
constexpr Float64 kStepSeconds = 0.01;
constexpr UInt32 kShortNameLength = 31;
constexpr UInt32 kLongNameLength = 255;
// Naming options 1-3 keep the source's name; 4 + n is option n of the registry.
constexpr SInt32 kFirstRegistryNamingOption = 4;

const char* const kSourceName = "CMediaAssetCopier";

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath(0).getCString().getBytes();
}

CString sQuoted(const CString& text)
{
    return CString("\"") + text + CString("\"");
}

CString sJoin(const std::vector<CString>& texts)
{
    CString joined;
    for (const CString& text : texts)
        joined += (joined.isEmpty() ? CString::mEmpty : CString(", ")) + text;
    return joined;
}

// The same location, or another path to the same file (a link on the way to the destination folder).
bool sIsSameFile(const CFileX& file1, const CFileX& file2)
{
    struct stat status1, status2;
    return (file1 == file2) || ((::stat(sPathOf(file1).c_str(), &status1) == 0) &&
                                (::stat(sPathOf(file2).c_str(), &status2) == 0) &&
                                (status1.st_dev == status2.st_dev) && (status1.st_ino == status2.st_ino));
}

// A name stored in the database that is absolute or walks up or sideways names no file of the library folder.
bool sIsSafeStoredName(const CString& name)
{
    std::string path = name.getCString().getBytes();
    if (path.empty() || (path[0] == '/'))
        return false;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        if (component.empty() || (component == ".") || (component == ".."))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

struct CMediaAssetCopierInternals {
    explicit CMediaAssetCopierInternals(CMediaAssetCopier& owner) :
            mOwner(owner), mProgressEvent(CMediaAssetCopier::kKindProgress), mItems(true)
    {
        mProgressEvent.setMinimumInterval(kProgressInterval);
        mProgressEvent.setObjectParameter(CMediaAssetCopier::kParameterSourceName, &mCurrentSourceName);
        mProgressEvent.setObjectParameter(CMediaAssetCopier::kParameterDestinationName, &mCurrentDestinationName);
    }
    ~CMediaAssetCopierInternals() { CMediaAssetCopierUI::deleteUIInfo(mUIInfo); }

    const CMediaAssetCopierSettings& settings() const { return *mSettings; }
    CMediaAssetCopierItem& currentItem() const { return *mItems[mIndex]; }

    void setUInt32(OSType name, UInt32 value) { mProgressEvent.setParameter(name, 'magn', sizeof(value), &value); }
    void setUInt64(OSType name, UInt64 value) { mProgressEvent.setParameter(name, 'ucom', sizeof(value), &value); }
    void send(OSType kind)
    {
        CEvent event(kind);
        event.send(mListener);
    }
    void wake() { mOwner.runNow(); }
    // A reply that comes after the job stopped or went on has nothing to answer.
    bool isWaiting() const { return mStep == kStepWaiting; }
    // The job waits before it asks, so an answer given at once comes on the next pass.
    template <typename FAsk> void waitFor(FAsk ask)
    {
        mStep = kStepWaiting;
        mOwner.park();
        ask(*mUIInfo, mOwner);
    }
    void end()
    {
        mStep = kStepIdle;
        mOwner.park();
        mCopy.abort();
        mItems.removeAll();
    }
    void finish()
    {
        end();
        send(CMediaAssetCopier::kKindFinished);
    }
    // Skipped and failed files still count, so that the totals are reached.
    void countFile(CMediaAssetCopierItem& item)
    {
        mBytesDone += mCurrentFileSize;
        mFilesDone++;
        item.mNextFile++;
        mStep = (item.mNextFile < item.mFiles.getCount()) ? kStepNextFile : kStepNextCopiedItem;
    }

    // Remembered answers by kind: [0] conflicts without a locked file, [1] with one.
    bool mReplaceForAll[2] = {false, false};
    bool mSkipForAll[2] = {false, false};
    bool mAskedLocked = false;
    CMediaAssetCopier& mOwner;
    CMediaAssetCopierSettings* mSettings = nullptr;
    UInt32 mStep = kStepIdle;
    CMediaAssetArray mAssets;
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    CFolderX mDestination;
    CString mCurrentSourceName;
    CString mCurrentDestinationName;
    SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    TPtrArray<CMediaAssetCopierItem*> mItems;
    UInt32 mIndex = 0;
    UInt32 mFilesDone = 0;
    UInt32 mTotalFiles = 0;
    UInt64 mBytesDone = 0;
    UInt64 mCurrentFileSize = 0;
    UInt64 mTotalBytes = 0;
    // The file being copied, open between its first and its last pass.
    Host::CWorkspace::CFileCopy mCopy;
};

namespace {

using SInternals = CMediaAssetCopierInternals;

// An item whose asset's stored names are unsafe, whose library has no folder or one of whose files is missing is
// left out after the prompt.
void sDoPrepareItem(SInternals& internals)
{
    CMediaAssetCopierItem& item = internals.currentItem();
    CMediaAsset& asset = *item.mAsset;
    CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
    for (UInt32 index = 0; index < asset.getFileMediaInfoCount(); index++) {
        const CString& name = asset.getFileMediaInfoAtIndex(index)->getFilename();
        auto* info = sIsSafeStoredName(name) && (library != nullptr) ?
                new CMediaAssetCopierItemFileInfo(new CFileX(library->getFolder(), name, 0)) : nullptr;
        if ((info == nullptr) || !info->mSource->doesExist()) {
            delete info;
            internals.waitFor([name](const SMediaAssetProcessorUIInfo& ui, CMediaAssetCopier& copier) {
                CMediaAssetCopierUI::cantFindFile(ui, copier, name);
            });
            return;
        }
        info->mDataSize = info->mSource->getSize();
        uint64_t forkSize = 0;
        if (Host::CResourceFork::getSize(sPathOf(*info->mSource), forkSize) == 0)
            info->mResourceForkSize = forkSize;
        item.mBytes += info->getSize();
        item.mFiles.add(info);
    }
    internals.mTotalBytes += item.mBytes;
    internals.mTotalFiles += item.mFiles.getCount();
    internals.mIndex++;
    internals.mStep = kStepNextToPrepare;
}

void sDoNextToPrepare(SInternals& internals)
{
    internals.mStep = (internals.mIndex >= internals.mItems.getCount()) ? kStepBegin : kStepPrepareItem;
}

void sDoBegin(SInternals& internals)
{
    if (internals.mItems.isEmpty()) {
        internals.finish();
        return;
    }
    internals.setUInt32(CMediaAssetCopier::kParameterFileCount, internals.mTotalFiles);
    internals.setUInt64(CMediaAssetCopier::kParameterByteCount, internals.mTotalBytes);
    internals.mIndex = 0;
    internals.mStep = kStepCheckDestination;
}

void sDoCheckDestination(SInternals& internals)
{
    if (internals.mDestination.doesExist()) {
        internals.mStep = kStepItemFolder;
        return;
    }
    internals.waitFor(CMediaAssetCopierUI::chooseFolder);
}

// From the top library down, each library's folder name is a folder inside the one before, made when missing.
void sDoItemFolder(SInternals& internals)
{
    CMediaAssetCopierItem& item = internals.currentItem();
    item.mDestFolder = internals.mDestination;
    if (internals.settings().mRetainStructure) {
        TPtrArray<CMediaAssetLibrary*> chain;
        for (CMediaAssetLibrary* library = item.mAsset->getMediaAssetLibrary(); library != nullptr;
                library = library->getParent())
            chain.insertAtIndex(library, 0);
        for (CMediaAssetLibrary* library : chain) {
            CString name = library->getFolder().getName();
            if (name.isEmpty())
                continue;
            CFolderX folder(item.mDestFolder, COutputFileName::make(name, CString::mEmpty, false));
            if (!folder.doesExist())
                folder.create();
            if (folder.doesExist())
                item.mDestFolder = folder;
        }
    }
    internals.mStep = kStepNameCopies;
}

CString sMakeCopyName(const SInternals& internals, const CMediaAssetCopierItem& item, const CString& sourceName)
{
    const CMediaAssetCopierSettings& settings = internals.settings();
    bool spacesDisallowed = CNamingOptionsRegistry::isSpacesDisallowed();
    SInt32 option = settings.mNamingOption;
    if ((option >= 1) && (option < kFirstRegistryNamingOption))
        return COutputFileName::make(sourceName, CString::mEmpty, spacesDisallowed);
    if ((option < 1) ||
            ((UInt32) (option - kFirstRegistryNamingOption) >= CNamingOptionsRegistry::getNamingOptionCount())) {
        logErrorCode(kParameterError, CString("invalid naming option"), __FILE__, "sDoSetupItemSetupDestinationFiles",
                     __LINE__);
        return COutputFileName::make(sourceName, CString::mEmpty, spacesDisallowed);
    }
    CString baseName, extension;
    CMediaFileRegistry::separateFilename(sourceName, &baseName, &extension, nullptr, -1);
    // The source's own spelling of its extension.
    CString suffix = (baseName.getLength() < sourceName.getLength()) ?
            sourceName.getSubString(baseName.getLength(), sourceName.getLength() - baseName.getLength()) :
            CString::mEmpty;
    return CNamingOptionsRegistry::makeFileName(
            CNamingOptionsRegistry::getNamingOptionAtIndex((UInt32) (option - kFirstRegistryNamingOption)), baseName,
            suffix, settings.mLimitFilenameLength ? kShortNameLength : kLongNameLength, *item.mAsset,
            internals.mIndex + 1);
}

void sDoNameCopies(SInternals& internals)
{
    CMediaAssetCopierItem& item = internals.currentItem();
    for (CMediaAssetCopierItemFileInfo* info : item.mFiles) {
        delete info->mDestination;
        info->mDestination = new CFileX(item.mDestFolder, sMakeCopyName(internals, item, info->mSource->getName()),
                                        0);
    }
    internals.mStep = kStepCheckSources;
}

void sSkipItem(SInternals& internals)
{
    internals.currentItem().mCopy = false;
    internals.mStep = kStepNextCheckedItem;
}

void sDoCheckSources(SInternals& internals)
{
    std::vector<CString> names;
    for (CMediaAssetCopierItemFileInfo* info : internals.currentItem().mFiles)
        if (sIsSameFile(*info->mDestination, *info->mSource))
            names.push_back(info->mSource->getName());
    if (names.empty()) {
        internals.mStep = kStepCheckConflicts;
        return;
    }
    CString text = sJoin(names);
    bool isOne = names.size() == 1;
    internals.waitFor([text, isOne](const SMediaAssetProcessorUIInfo& ui, CMediaAssetCopier& copier) {
        (isOne ? CMediaAssetCopierUI::overwritingSourceFile : CMediaAssetCopierUI::overwritingSourceFiles)(ui, copier,
                                                                                                        text);
    });
}

void sDoCheckConflicts(SInternals& internals)
{
    std::vector<CString> names;
    bool isLocked = false;
    for (CMediaAssetCopierItemFileInfo* info : internals.currentItem().mFiles)
        if (info->mDestination->doesExist()) {
            names.push_back(info->mDestination->getName());
            isLocked = isLocked || info->mDestination->isLocked();
        }
    if (names.empty()) {
        internals.mStep = kStepNextCheckedItem;
        return;
    }
    if (internals.mSkipForAll[isLocked]) {
        sSkipItem(internals);
        return;
    }
    if (internals.mReplaceForAll[isLocked]) {
        internals.mStep = kStepReplace;
        return;
    }
    internals.mAskedLocked = isLocked;
    CString text = sJoin(names);
    bool isOne = names.size() == 1;
    using FPrompt = void (*)(const SMediaAssetProcessorUIInfo&, CMediaAssetCopier&, const CString&);
    FPrompt prompt = isLocked ? (isOne ? CMediaAssetCopierUI::fileIsLocked : CMediaAssetCopierUI::filesAreLocked) :
            (isOne ? CMediaAssetCopierUI::fileAlreadyExists : CMediaAssetCopierUI::filesAlreadyExist);
    internals.waitFor([prompt, text](const SMediaAssetProcessorUIInfo& ui, CMediaAssetCopier& copier) {
        prompt(ui, copier, text);
    });
}

void sDoReplace(SInternals& internals)
{
    for (CMediaAssetCopierItemFileInfo* info : internals.currentItem().mFiles) {
        CFileX& destination = *info->mDestination;
        if (!destination.doesExist())
            continue;
        (void) destination.setLocked(false);
        if (destination.remove() != kNoError) {
            CString name = destination.getName();
            internals.waitFor([name](const SMediaAssetProcessorUIInfo& ui, CMediaAssetCopier& copier) {
                CMediaAssetCopierUI::cantDeleteFile(ui, copier, name);
            });
            return;
        }
    }
    internals.mStep = kStepNextCheckedItem;
}

void sDoNextCheckedItem(SInternals& internals)
{
    if (!internals.currentItem().mCopy)
        internals.mBytesDone += internals.currentItem().mBytes;
    internals.mIndex++;
    internals.mStep = (internals.mIndex >= internals.mItems.getCount()) ? kStepBeginCopying : kStepCheckDestination;
}

void sDoBeginCopying(SInternals& internals)
{
    internals.mIndex = 0;
    internals.mStep = kStepNextFile;
}

void sDoNextFile(SInternals& internals)
{
    CMediaAssetCopierItem& item = internals.currentItem();
    if (!item.mCopy) {
        internals.mFilesDone += item.mFiles.getCount() - item.mNextFile;
        internals.mStep = kStepNextCopiedItem;
        return;
    }
    CMediaAssetCopierItemFileInfo& info = *item.mFiles[item.mNextFile];
    internals.mCurrentSourceName = info.mSource->getName();
    internals.mCurrentDestinationName = info.mDestination->getName();
    internals.mCurrentFileSize = info.getSize();
    internals.mStep = kStepCopyFile;
}

void sFailCopy(SInternals& internals, CMediaAssetCopierItem& item, int error)
{
    internals.mCopy.abort();
    CLogServices::logError(CString("Can't copy file ") + sQuoted(internals.mCurrentSourceName) + CString(" error ") +
                                   CErrorRegistry::getMessage(makePOSIXError(error)),
                           CString::mEmpty, kSourceName, "sDoCopyFile", 0);
    internals.countFile(item);
}

// Up to the bytes of a step, a piece at a time; a step whose pieces took long ends early, so that a busy disk or a
// loaded machine holds the main loop for one piece, not for the whole step.
int sCopyPieces(Host::CWorkspace::CFileCopy& copy, bool& isDone)
{
    Float64 start = SUniversalTime::getCurrent();
    int error = 0;
    for (UInt64 copied = 0; (error == 0) && !isDone && (copied < CMediaAssetCopier::kBytesPerStep) &&
            (SUniversalTime::getCurrent() - start < kStepSeconds); copied += kPieceBytes)
        error = copy.copy(kPieceBytes, isDone);
    return error;
}

// The sheet, the counts before the file, and its copy opened.
int sBeginCopy(SInternals& internals, const CMediaAssetCopierItemFileInfo& info)
{
    CMediaAssetCopierUI::showSheet(*internals.mUIInfo, internals.mOwner);
    internals.setUInt32(CMediaAssetCopier::kParameterFilesDone, internals.mFilesDone);
    internals.setUInt64(CMediaAssetCopier::kParameterFileBytesDone, 0);
    internals.setUInt64(CMediaAssetCopier::kParameterBytesDone, internals.mBytesDone);
    internals.setUInt64(CMediaAssetCopier::kParameterFileSize, internals.mCurrentFileSize);
    return internals.mCopy.begin(sPathOf(*info.mSource), sPathOf(*info.mDestination));
}

// The first pass of a file begins it; every pass moves a bounded piece of it, and the last one gives it its name.
void sDoCopyFile(SInternals& internals)
{
    CMediaAssetCopierItem& item = internals.currentItem();
    CMediaAssetCopierItemFileInfo& info = *item.mFiles[item.mNextFile];
    int error = internals.mCopy.isOpen() ? 0 : sBeginCopy(internals, info);
    bool isDone = false;
    if (error == 0)
        error = sCopyPieces(internals.mCopy, isDone);
    if ((error == 0) && !isDone) {
        internals.setUInt64(CMediaAssetCopier::kParameterFileBytesDone, internals.mCopy.getBytesCopied());
        internals.mProgressEvent.send(internals.mListener);
        return;
    }
    if (error == 0)
        error = internals.mCopy.finish();
    if (error != 0) {
        sFailCopy(internals, item, error);
        return;
    }
    info.mIsCopied = true;
    internals.setUInt64(CMediaAssetCopier::kParameterFileBytesDone, 0);
    internals.countFile(item);
    internals.mProgressEvent.send(internals.mListener, true);
}

void sDoNextCopiedItem(SInternals& internals)
{
    internals.mIndex++;
    internals.mStep = (internals.mIndex >= internals.mItems.getCount()) ? kStepDone : kStepNextFile;
}

void sDoDone(SInternals& internals)
{
    const CMediaAssetCopierSettings& settings = internals.settings();
    if (settings.mOpenWithEnabled && (settings.mOpenWithApp != nullptr)) {
        TPtrArray<CFileX*> copies;
        for (CMediaAssetCopierItem* item : internals.mItems)
            for (CMediaAssetCopierItemFileInfo* info : item->mFiles)
                if (item->mCopy && info->mIsCopied)
                    copies.add(info->mDestination);
        if (!copies.isEmpty())
            (void) CFileX::openFilesWithApp(copies, *settings.mOpenWithApp);
    }
    internals.finish();
}

using FStep = void (*)(SInternals& internals);
constexpr FStep kSteps[] = {sDoPrepareItem, sDoNextToPrepare, sDoBegin, sDoCheckDestination, sDoItemFolder,
                            sDoNameCopies, sDoCheckSources, sDoCheckConflicts, sDoReplace, sDoNextCheckedItem,
                            sDoBeginCopying, sDoNextFile, sDoCopyFile, sDoNextCopiedItem, sDoDone};

} // namespace

CMediaAssetCopier::CMediaAssetCopier() :
        CThreadX(CString("Media Asset Copier"), kFlagCooperative, nullptr),
        mInternals(new CMediaAssetCopierInternals(*this))
{
}

CMediaAssetCopier::~CMediaAssetCopier()
{
    mInternals->end();
    CThreadX::stop();
    delete mInternals;
}

void CMediaAssetCopier::setup(const SMediaAssetProcessorUIInfo* info, CEventHandler* listener,
                              CMediaAssetCopierSettings* settings, const CMediaAssetArray& assets)
{
    SInternals& internals = *mInternals;
    CMediaAssetCopierUI::deleteUIInfo(internals.mUIInfo);
    SMediaAssetProcessorUIInfo none{nullptr, nullptr, -kForever, nullptr};
    internals.mUIInfo = CMediaAssetCopierUI::copyUIInfo((info != nullptr) ? info : &none);
    internals.mListener = listener;
    internals.mSettings = settings;
    if (settings != nullptr)
        internals.mDestination = settings->mDestFolder;
    internals.mAssets = assets;
}

SError CMediaAssetCopier::start()
{
    SInternals& internals = *mInternals;
    AssertNotNil(internals.mListener);
    AssertNotNil(internals.mSettings);
    internals.end();
    if (internals.mAssets.isEmpty()) {
        internals.send(kKindFinished);
        return kNoError;
    }

    // The items exist from the start, so that the job counts as running at once; their files are checked by the
    // steps, which may ask.
    for (CMediaAsset* asset : internals.mAssets)
        if (asset->getFileMediaInfoCount() != 0)
            internals.mItems.add(new CMediaAssetCopierItem(asset));
    internals.mStep = kStepNextToPrepare;
    internals.mIndex = 0;
    internals.mFilesDone = 0;
    internals.mTotalFiles = 0;
    internals.mBytesDone = 0;
    internals.mCurrentFileSize = 0;
    internals.mTotalBytes = 0;
    for (int kind = 0; kind < 2; kind++)
        internals.mReplaceForAll[kind] = internals.mSkipForAll[kind] = false;
    startOrRunNow();

    UInt32 count = internals.mAssets.getCount();
    CEvent event(kKindStarted);
    event.setStringParameter(kParameterStartText, (count == 1) ? CString("Copying 1 asset") :
            CString("Copying ") + CString(count) + CString(" assets"));
    event.send(internals.mListener);
    return kNoError;
}

bool CMediaAssetCopier::isRunning() const
{
    return CThreadX::isRunning() && !mInternals->mItems.isEmpty();
}

void CMediaAssetCopier::stop(CCondition*)
{
    mInternals->end();
}

void CMediaAssetCopier::pause()
{
    park();
}

UInt64 CMediaAssetCopier::doWork()
{
    SInternals& internals = *mInternals;
    if (internals.mStep < std::size(kSteps))
        kSteps[internals.mStep](internals);
    return 0;
}

void CMediaAssetCopier::replyToCantFindFile()
{
    if (!mInternals->isWaiting())
        return;
    mInternals->mItems.removeAtIndex(mInternals->mIndex);
    mInternals->mStep = kStepNextToPrepare;
    mInternals->wake();
}

void CMediaAssetCopier::replyToChooseDestinationFolder(bool cancelled, const CFolderX& folder)
{
    if (!mInternals->isWaiting())
        return;
    SInternals& internals = *mInternals;
    if (cancelled) {
        internals.finish();
        return;
    }
    internals.mDestination = folder;
    internals.mStep = kStepItemFolder;
    internals.wake();
}

void CMediaAssetCopier::replyToFileConflict(UInt32 choice, bool forAll)
{
    if (!mInternals->isWaiting())
        return;
    SInternals& internals = *mInternals;
    switch (choice) {
        case kAnswerReplace:
            internals.mReplaceForAll[internals.mAskedLocked] = forAll;
            internals.mStep = kStepReplace;
            break;
        case kAnswerSkip:
            internals.mSkipForAll[internals.mAskedLocked] = forAll;
            sSkipItem(internals);
            break;
        case kAnswerStop:
            internals.finish();
            return;
        default:
            return;
    }
    internals.wake();
}

void CMediaAssetCopier::replyToOverwritingSource(UInt32 choice)
{
    if (!mInternals->isWaiting())
        return;
    SInternals& internals = *mInternals;
    if (choice != kAnswerSkip) {
        internals.finish();
        return;
    }
    sSkipItem(internals);
    internals.wake();
}

void CMediaAssetCopier::replyToCantDeleteFile()
{
    if (!mInternals->isWaiting())
        return;
    mInternals->finish();
}
