/*
 * Lets a program without windows carry out folder and file imports by filling the import
 * interface's function pointers with three functions that share one handler object. Adding files
 * makes the importer on first need and queues a record, starting raises a running flag, and the
 * importer's finished event lowers it and posts the imported assets. Cancelling drops the importer
 * and the flag together.
 */
#include "HeadlessFolderImport.h"

#include "CArray.h"
#include "CEvent.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CPreferences.h"
#include "CString.h"
#include "FolderImportInterface.h"

#include <memory>

namespace {

class CHeadlessFolderImport : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() != CMediaAssetImporter::kFinishedKind)
            return kNoError;
        // Lowered before the post below, so code reached from that post already sees the import as
        // over.
        mIsRunning = false;
        // The database queues them for analysis and puts them on its smart-set list.
        auto* assets = static_cast<const CMediaAssetArray*>(
                event.getObjectParameter(CMediaAssetImporter::kImportedAssetsParameter));
        if (assets != nullptr)
            CMediaAssetArray::sPostMediaAssetsUpdated(*assets, mImporter.get());

        return kNoError;
    }

    CMediaAssetImporter& getImporter()
    {
        // The preferences are read only when an importer is made, so a changed one takes effect
        // after the next reset.
        if (!mImporter) {
            mImporter = std::make_unique<CMediaAssetImporter>();
            UInt32 options = 0;
            if (CPreferences::getUInt32(kImporterDecodeFilenameFlagPref, CString::mEmpty) == 1)
                options |= CMediaAssetImporter::kOptionDecodeFilename;
            if (CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1)
                options |= CMediaAssetImporter::kOptionReadFinderComment;
            mImporter->setup(this, options);
        }

        return *mImporter;
    }

    // A reset forgets what was queued: a new importer takes the next records.
    void reset()
    {
        mImporter.reset();
        mIsRunning = false;
    }

    std::unique_ptr<CMediaAssetImporter> mImporter;
    bool mIsRunning = false;
};

CHeadlessFolderImport& sGetHeadless()
{
    // Never destroyed: a running import may still be stepping when static objects go.
    static CHeadlessFolderImport* sHeadless = new CHeadlessFolderImport;
    return *sHeadless;
}

void sCancel()
{
    sGetHeadless().reset();
}

void sAdd(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>& files)
{
    sGetHeadless().getImporter().addImportRecord(library, mode, &files);
}

void sStart()
{
    CHeadlessFolderImport& headless = sGetHeadless();
    // Raised before the start, so a finished event sent from within start() is not overwritten.
    headless.mIsRunning = true;
    headless.getImporter().start();
}

// The single instance exists for its constructor, which hooks the functions in during static
// initialization.
struct SInstallation {
    SInstallation()
    {
        SFolderImportInterface& headless = SFolderImportInterface::sGetHeadless();
        headless.mCancelFolderImport = sCancel;
        headless.mAddFolderImport = sAdd;
        headless.mStartFolderImport = sStart;
    }
} sInstallation;

} // namespace

bool isHeadlessFolderImportRunning()
{
    return sGetHeadless().mIsRunning;
}
