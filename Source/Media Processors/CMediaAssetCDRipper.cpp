#include "CMediaAssetCDRipper.h"

#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CCDManager.h"
#include "CCDMetadataImporter.h"
#include "CDRipperWindow.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDatabase.h"
#include "CDiscMonitor.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMediaAsset.h"
#include "CMediaAssetCopierUI.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaFile.h"
#include "CQFMetadataRegistry.h"
#include "CResourceFork.h"
#include "CTimeInfo.h"
#include "SUniversalTime.h"
#include "XPreferences.h"

namespace {

const SPref kRipFormatPref("CDRipFileFormat");
constexpr OSType kCDNameItemID = CCDMetadataImporter::kCDNameItemID;
constexpr OSType kCDTrackIndexItemID = CCDMetadataImporter::kCDTrackIndexItemID;
constexpr OSType kCDTrackItemID = CCDMetadataImporter::kCDTrackItemID;
constexpr OSType kCDIndexItemID = CCDMetadataImporter::kCDIndexItemID;
// A prompt's answer posted to the ripper itself.
constexpr OSType kKindReply = 'CDRa';
constexpr OSType kParameterPrompt = 'CDRp';
constexpr OSType kParameterChoice = 'CDRc';
constexpr Float64 kSpeedAfterSeconds = 5.0;

// AIFF, 16-bit big-endian stereo at 44100 Hz, no dither: the disc's audio as it is.
void sSetDefaultFormat(CMediaAssetProcessSettings& settings)
{
    CFileMediaInfo format(nullptr);
    format.setFileTypeID('AIFF');
    format.setFileSettings(CData());
    CAudioTrackMediaInfo* track = format.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(16);
    track->setSampleRate(44100.0f);
    track->setChannels(2);
    track->setBigEndian(true);
    settings.mFileMediaInfo = format;
    settings.mDitheringOption = 0;
}

SInt32 sCompareTrackIndex(CMediaAsset* asset1, CMediaAsset* asset2, void*)
{
    return asset1->getString(kCDTrackIndexItemID).compareTo(asset2->getString(kCDTrackIndexItemID),
                                                            CString::kCompareDefault);
}

CString sSpeedText(Float64 processedSeconds, Float64 since)
{
    Float64 elapsed = SUniversalTime::getCurrent() - since;
    if ((processedSeconds <= kSpeedAfterSeconds) || (elapsed <= 0.0))
        return CString();
    return CString::make("%2.1fx", processedSeconds / elapsed);
}

} // namespace

struct CMediaAssetCDRipperInternals {
    UInt32 mTotalCount = 0;
    UInt32 mRipCount = 0;
    CEventHandler* mListener = nullptr;
    CMediaAssetArray mRemainingAssets;
    std::unique_ptr<CMediaAssetProcessor> mProcessor;
    CMediaAssetProcessSettings mSettings;
    UInt32 mState = CMediaAssetCDRipper::kStateWaiting;
    void* mWindowHandle = nullptr;
    SMediaAssetProcessorUIInfo* mInfo = nullptr;
    CString* mCurrentDisc = nullptr;
    CString mInsertedDisc;
    TPtrArray<CString*> mDiscNames{true};
    Float64 mJobStart = 0.0;
    Float64 mTrackStart = 0.0;
    SInt16 mTrackedVolume = 0;

    void send(CMediaAssetCDRipper& ripper, OSType kind) const
    {
        if (mListener != nullptr)
            CEvent(kind).send(mListener);
    }
    void eject()
    {
        CCDManager::ejectDisc();
        mTrackedVolume = 0;
    }
    bool hasAssetsOf(const CString& disc) const
    {
        for (CMediaAsset* asset : mRemainingAssets)
            if (asset->getString(kCDNameItemID) == disc)
                return true;
        return false;
    }
};

CMediaAssetCDRipper::CMediaAssetCDRipper(const CMediaAssetArray& cdAssets, void* windowController,
                                         const SMediaAssetProcessorUIInfo* info, CEventHandler* listener) :
        mInternals(new CMediaAssetCDRipperInternals)
{
    CMediaAssetCDRipperInternals& internals = *mInternals;
    internals.mListener = listener;
    for (CMediaAsset* asset : cdAssets)
        internals.mRemainingAssets.add(asset);
    internals.mRemainingAssets.sort(sCompareTrackIndex);
    internals.mTotalCount = internals.mRemainingAssets.getCount();
    internals.mProcessor = std::make_unique<CMediaAssetProcessor>();
    CDictionaryX stored = sGetDictionaryXPref(kRipFormatPref, CString::mEmpty);
    if (stored.getCount() != 0)
        internals.mSettings = CMediaAssetProcessSettings(stored);
    // A stored format without exactly one audio track is damaged: the window could not show it.
    if ((stored.getCount() == 0) || (internals.mSettings.mFileMediaInfo.getAudioTrackMediaInfoCount() != 1))
        sSetDefaultFormat(internals.mSettings);
    if ((internals.mSettings.mSplitAudioFileOption < 0) || (internals.mSettings.mSplitAudioFileOption > 2))
        internals.mSettings.mSplitAudioFileOption = 2;
    internals.mWindowHandle = CDRipperWindow::newControllerHandle(windowController);
    internals.mInfo = CMediaAssetCopierUI::copyUIInfo(info);

    for (CMediaAsset* asset : internals.mRemainingAssets) {
        CString name = asset->getString(kCDNameItemID);
        if (!name.isEmpty() && ((internals.mDiscNames.getCount() == 0) || !(*internals.mDiscNames.getLast() == name)))
            internals.mDiscNames.add(new CString(name));
    }
    internals.mCurrentDisc = (internals.mDiscNames.getCount() != 0) ? internals.mDiscNames[0] : nullptr;

    const UInt64 events[] = {((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeMountedKind,
            ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeUnmountedKind};
    CEvent::registerHandler(events, 2, this);
    internals.eject();
}

CMediaAssetCDRipper::~CMediaAssetCDRipper()
{
    CEvent::unregisterHandlerFromAllEvents(this);
    mInternals->mProcessor.reset();
    CDRipperWindow::deleteControllerHandle(mInternals->mWindowHandle);
    CMediaAssetCopierUI::deleteUIInfo(mInternals->mInfo);
    mInternals->mDiscNames.removeAll();
    mInternals->eject();
    delete mInternals;
}

CMediaAssetProcessSettings& CMediaAssetCDRipper::getProcessSettings()
{
    return mInternals->mSettings;
}

void CMediaAssetCDRipper::saveProcessSettings()
{
    sSetDictionaryXPref(kRipFormatPref, mInternals->mSettings.getAsDictionary(CDocumentContext()));
}

const TPtrArray<CString*>& CMediaAssetCDRipper::getDiscNames() const
{
    return mInternals->mDiscNames;
}

CString CMediaAssetCDRipper::getCurrentDiscName() const
{
    return (mInternals->mCurrentDisc != nullptr) ? *mInternals->mCurrentDisc : CString();
}

CString CMediaAssetCDRipper::getCurrentDiscLibraryPath() const
{
    CString current = getCurrentDiscName();
    for (CMediaAsset* asset : mInternals->mRemainingAssets)
        if ((mInternals->mCurrentDisc != nullptr) && (asset->getString(kCDNameItemID) == current))
            return asset->getMediaAssetLibrary()->getTreePath(nullptr, true, CString("/"));
    return CString();
}

UInt32 CMediaAssetCDRipper::getState() const
{
    return mInternals->mState;
}

void CMediaAssetCDRipper::selectDisc(UInt32 index)
{
    if (index >= mInternals->mDiscNames.getCount())
        return;
    mInternals->mCurrentDisc = mInternals->mDiscNames[index];
    mInternals->mState = kStateWaiting;
    mInternals->send(*this, kKindStateChanged);
}

void CMediaAssetCDRipper::stopRipping()
{
    mInternals->mProcessor->stop();
    mInternals->eject();
    mInternals->mState = kStateWaiting;
    mInternals->send(*this, kKindStateChanged);
}

namespace {

void sStartRipping(CMediaAssetCDRipper& ripper, CMediaAssetCDRipperInternals& internals)
{
    CMediaAssetArray assets;
    CString current = (internals.mCurrentDisc != nullptr) ? *internals.mCurrentDisc : CString();
    for (CMediaAsset* asset : internals.mRemainingAssets) {
        CString name = asset->getString(kCDNameItemID);
        if (!name.isEmpty() && (name == current))
            assets.add(asset);
    }
    internals.mRipCount = assets.getCount();
    // Into each asset's own library folder.
    internals.mSettings.mDestFolderOption = 0;
    internals.mProcessor->setup(internals.mInfo, &ripper, &internals.mSettings, assets,
                                CQFMetadataRegistry::sGetShared());
    internals.mState = CMediaAssetCDRipper::kStateRipping;
    internals.send(ripper, CMediaAssetCDRipper::kKindStateChanged);
    internals.mProcessor->start();
}

void sHandleMounted(CMediaAssetCDRipper& ripper, CMediaAssetCDRipperInternals& internals, SInt16 reference)
{
    Host::CDiscMonitor::SVolume volume;
    if ((internals.mTrackedVolume != 0) || !Host::CDiscMonitor::getVolume(reference, volume) ||
            !CCDManager::isAudioCDFileSystem(volume.mFileSystemID))
        return;
    internals.mTrackedVolume = reference;
    internals.mInsertedDisc = CString(volume.mName.c_str());
    CLogServices::logMessage(CString("Disc Inserted: ") + internals.mInsertedDisc);
    UInt8 first = 0, last = 0;
    if (CCDManager::readAudioCDTOC(first, last) == CCDManager::kNotAudioCDError) {
        CDRipperWindow::discNotAudioCD(internals.mWindowHandle, ripper);
        return;
    }
    CString current = ripper.getCurrentDiscName();
    const CString& inserted = internals.mInsertedDisc;
    if ((internals.mCurrentDisc != nullptr) && (inserted == current)) {
        sStartRipping(ripper, internals);
        return;
    }
    if (inserted.isEmpty() || (inserted == CString("Audio CD"))) {
        CDRipperWindow::confirmUnknownDisc(internals.mWindowHandle, ripper, CString(), current);
        return;
    }
    for (CString* name : internals.mDiscNames)
        if (*name == inserted) {
            CDRipperWindow::confirmDifferentDisc(internals.mWindowHandle, ripper, inserted, current);
            return;
        }
    CDRipperWindow::confirmUnknownDisc(internals.mWindowHandle, ripper, inserted, current);
}

// A new file info of the asset for each written file, with its sizes and dates; the asset's own sizes.
void sAttachFiles(CMediaAsset& asset, const TPtrArray<CMediaFile*>& files, const CTimeInfo& length)
{
    UInt64 dataSize = 0, forkSize = 0;
    for (CMediaFile* file : files) {
        CFileMediaInfo* info = file->getFileMediaInfo().copy();
        info->setFilename(file->getName());
        info->setFileSettings(CData());
        info->setFloat64('FlCD', file->getCreationDate());
        info->setFloat64('FlMD', file->getModificationDate());
        info->setUInt64('FIda', file->getSize());
        dataSize += file->getSize();
        uint64_t fork = 0;
        if ((Host::CResourceFork::getSize(file->getURL().getFilesystemPath(0).getCString().getBytes(), fork) == 0) &&
                (fork != 0)) {
            info->setUInt64('FIrs', fork);
            forkSize += fork;
        }
        if (info->getAudioTrackMediaInfoCount() != 0)
            info->getAudioTrackMediaInfoAtIndex(0)->getDuration() = length;
        asset.addFileMediaInfo(info);
    }
    asset.setUInt64('FIda', dataSize);
    if (forkSize != 0)
        asset.setUInt64('FIrs', forkSize);
    asset.updateAvailability();
}

} // namespace

void CMediaAssetCDRipper::replyToDiscNotAudioCD(UInt32 choice)
{
    if (choice == 2)
        mInternals->eject();
}

void CMediaAssetCDRipper::replyToUnknownDisc(UInt32 choice)
{
    if (choice == 0)
        sStartRipping(*this, *mInternals);
    else
        mInternals->eject();
}

void CMediaAssetCDRipper::replyToDifferentDisc(UInt32 choice)
{
    if (choice == 3) {
        for (CString* name : mInternals->mDiscNames)
            if (*name == mInternals->mInsertedDisc)
                mInternals->mCurrentDisc = name;
        mInternals->send(*this, kKindDiscsChanged);
    }
    if ((choice == 0) || (choice == 3))
        sStartRipping(*this, *mInternals);
    else
        mInternals->eject();
}

void CMediaAssetCDRipper::postReply(EPrompt prompt, UInt32 choice)
{
    CEvent event(kKindReply);
    UInt32 kind = (UInt32) prompt;
    event.setParameter(kParameterPrompt, 'magn', sizeof(kind), &kind);
    event.setParameter(kParameterChoice, 'magn', sizeof(choice), &choice);
    event.post(this);
}

SError CMediaAssetCDRipper::handleEvent(const CEvent& event)
{
    CMediaAssetCDRipperInternals& internals = *mInternals;
    if ((event.getClassAndKind() >> 32) == CDatabase::kVolumeEventClass) {
        if (!event.hasParameter(CDatabase::kVolumeReferenceParameter))
            return kNoError;
        SInt16 reference = 0;
        event.getParameter(CDatabase::kVolumeReferenceParameter, 'shor', sizeof(reference), &reference);
        if (event.getKind() == CDatabase::kVolumeMountedKind)
            sHandleMounted(*this, internals, reference);
        else if ((reference == internals.mTrackedVolume) && (reference != 0)) {
            internals.mTrackedVolume = 0;
            CDRipperWindow::endAttachedSheet(internals.mWindowHandle);
            internals.mState = kStateWaiting;
            internals.send(*this, kKindStateChanged);
        }
        return kNoError;
    }
    switch (event.getKind()) {
        case kKindReply: {
            UInt32 prompt = 0, choice = 0;
            event.getParameter(kParameterPrompt, 'magn', sizeof(prompt), &prompt);
            event.getParameter(kParameterChoice, 'magn', sizeof(choice), &choice);
            if (prompt == (UInt32) EPrompt::kDiscNotAudioCD)
                replyToDiscNotAudioCD(choice);
            else if (prompt == (UInt32) EPrompt::kUnknownDisc)
                replyToUnknownDisc(choice);
            else
                replyToDifferentDisc(choice);
            return kNoError;
        }
        case CMediaAssetProcessor::kKindStarted:
            internals.mJobStart = SUniversalTime::getCurrent();
            return kNoError;
        case CMediaAssetProcessor::kKindItemStarted:
            internals.mTrackStart = SUniversalTime::getCurrent();
            return kNoError;
        case CMediaAssetProcessor::kKindProgress: {
            Float32 rate = (internals.mSettings.mFileMediaInfo.getAudioTrackMediaInfoCount() != 0) ?
                    internals.mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false) :
                    44100.0f;
            auto time = [&](OSType name) {
                CTimeInfo value = *static_cast<const CTimeInfo*>(event.getObjectParameter(name));
                value.setSampleRate(rate);
                return value;
            };
            UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(),
                                                                           0);
            CTimeInfo done = time(CMediaAssetProcessor::kParameterDoneTotal);
            CTimeInfo position = time(CMediaAssetProcessor::kParameterPosition);
            CTimeInfo length = time(CMediaAssetProcessor::kParameterLength);
            UInt32 index = 0;
            event.getParameter(CMediaAssetProcessor::kParameterIndex, 'magn', sizeof(index), &index);
            auto* asset = static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetProcessor::kParameterAsset));
            Float32 fractionDone = (internals.mTotalCount == 0) ? 0.0f :
                    (Float32) (internals.mTotalCount - internals.mRemainingAssets.getCount()) / internals.mTotalCount;
            Float32 discFraction = (internals.mRipCount == 0) ? 0.0f : (Float32) index / internals.mRipCount;
            Float32 trackFraction = (length.getSecondCount() <= 0.0f) ? 0.0f :
                    position.getSecondCount() / length.getSecondCount();
            UInt16 track = (asset != nullptr) ? asset->getUInt16(kCDTrackItemID) : 0;
            UInt16 cdIndex = (asset != nullptr) ? asset->getUInt16(kCDIndexItemID) : 0;
            CEvent progress(kKindProgress);
            progress.setParameter(kParameterFractionDone, 'sing', sizeof(fractionDone), &fractionDone);
            progress.setStringParameter(kParameterDoneText, done.getTimeString(flags));
            progress.setParameter(kParameterDiscFraction, 'sing', sizeof(discFraction), &discFraction);
            progress.setStringParameter(kParameterJobSpeed, sSpeedText(done.getSecondCount(), internals.mJobStart));
            progress.setParameter(kParameterTrack, 'ushr', sizeof(track), &track);
            progress.setStringParameter(kParameterPositionText, position.getTimeString(flags));
            progress.setParameter(kParameterTrackFraction, 'sing', sizeof(trackFraction), &trackFraction);
            progress.setStringParameter(kParameterTrackSpeed,
                                        sSpeedText(position.getSecondCount(), internals.mTrackStart));
            progress.setParameter(kParameterIndex, 'ushr', sizeof(cdIndex), &cdIndex);
            if (internals.mListener != nullptr)
                progress.send(internals.mListener);
            return kNoError;
        }
        case CMediaAssetProcessor::kKindItemDone: {
            auto* asset = static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetProcessor::kParameterAsset));
            const auto* files = static_cast<const TPtrArray<CMediaFile*>*>(
                    event.getObjectParameter(CMediaAssetProcessor::kParameterMediaFiles));
            const auto* length =
                    static_cast<const CTimeInfo*>(event.getObjectParameter(CMediaAssetProcessor::kParameterLength));
            if ((asset == nullptr) || (files == nullptr) || (length == nullptr))
                return kNoError;
            sAttachFiles(*asset, *files, *length);
            CMediaAssetArray::sPostMediaAssetUpdated(asset, this);
            CDatabase::updateSmartSetsForMediaAssets(CMediaAssetArray(asset, false));
            CDatabase::removeMediaAsset(asset);
            internals.mRemainingAssets.remove(asset);
            return kNoError;
        }
        case CMediaAssetProcessor::kKindFinished: {
            if (CMacOSApplication* application = CMacOSApplication::getApplication())
                application->playAlertSound();
            internals.eject();
            CDatabase::saveIfModified();
            CDatabase::startBackgroundAnalysis();
            if ((internals.mCurrentDisc != nullptr) && !internals.hasAssetsOf(*internals.mCurrentDisc)) {
                internals.mDiscNames.remove(internals.mCurrentDisc);
                internals.mCurrentDisc = (internals.mDiscNames.getCount() != 0) ? internals.mDiscNames[0] : nullptr;
                internals.send(*this, kKindDiscsChanged);
            }
            internals.mState = kStateWaiting;
            internals.send(*this, (internals.mRemainingAssets.getCount() != 0) ? kKindStateChanged : kKindAllRipped);
            return kNoError;
        }
        default:
            return CEvent::kNotHandledError;
    }
}
