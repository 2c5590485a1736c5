#include "CMediaAssetImporter.h"

#include "CArray.h"
#include "CPreferences.h"
#include "CString.h"

const SUInt32Pref kImporterDecodeFilenameFlagPref("importerDecodeFilenameFlag", 1);
const SUInt32Pref kImporterErrorReportingModePref("importerErrorReportingMode", 2);
const SUInt32Pref kImporterImportFinderCommentFlagPref("importerImportFinderCommentFlag", 1);

struct CMediaAssetImporterInternals {
    CEventHandler* mListener = nullptr;
    UInt32 mOptions = 0;
};

CMediaAssetImporter::CMediaAssetImporter() :
        CThreadX(CString("Media Asset Importer"), kFlagCooperative, nullptr), mInternals(new CMediaAssetImporterInternals)
{
}

CMediaAssetImporter::~CMediaAssetImporter()
{
    stop();
    delete mInternals;
}

void CMediaAssetImporter::setup(CEventHandler* listener, UInt32 options)
{
    mInternals->mListener = listener;
    mInternals->mOptions = options;
}

void CMediaAssetImporter::addImportRecord(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>* files)
{
}

SError CMediaAssetImporter::start()
{
    return kNoError;
}

bool CMediaAssetImporter::isRunning() const
{
    return false;
}

void CMediaAssetImporter::pause()
{
}

void CMediaAssetImporter::stop()
{
}

UInt64 CMediaAssetImporter::doWork()
{
    return 0;
}

void setMediaAssetImporterReaderHook(void (*hook)())
{
}
