/*
 * Runs Audio Unit effects as audio plug-ins. At start-up it registers a family whose finder
 * records the components; sCreate later makes a plug-in by name, and opening it creates the unit
 * in loadInstance. readAndProcessAudioData sets up rendering on first use, pulls input through
 * readProc into mInputBuffers when these are empty, and has the unit render; during that call the
 * unit fetches the input through sRenderInput, and afterwards the consumed frames are dropped.
 * reset undoes the rendering set-up. Presets come from the unit or from .aupreset files, and
 * installSettings accepts either form.
 */
#include "CAUAudioPlugin.h"

#include "Assertions.h"
#include "CAudioComponent.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioPluginFamilyImages.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioUnit.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CImageX.h"
#include "CMPUSupport.h"
#include "CPluginPreset.h"
#include "CPropertyListDictionary.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr OSType kFamilyType = 'AuUn';
constexpr UInt32 kInputBufferBytes = 16384;
// Deeper preset folders than this are taken for a loop of links.
constexpr UInt32 kMaximumPresetFolderDepth = 32;
// A preset is a few kilobytes; a larger file is not one.
constexpr UInt64 kMaximumPresetFileSize = 16 * 1024 * 1024;

const CString& sPresetExtension()
{
    static const CString sExtension(".aupreset");
    return sExtension;
}

const CString& sFactoryPresetKey()
{
    static const CString sKey("factoryPreset");
    return sKey;
}

struct CAUInfoRecord {
    const Host::CAudioComponent& mComponent;
    CString mName;
};

TPtrArray<CAUInfoRecord*>& sGetRecords()
{
    // The list is allocated once and never deleted, so it is not torn down with other statics at
    // exit while something may still use it.
    static TPtrArray<CAUInfoRecord*>* const sRecords = new TPtrArray<CAUInfoRecord*>(true);
    return *sRecords;
}

bool sValidate(const CString&)
{
    return true;
}

CAudioPlugin* sCreate(const CString& name, const CDictionaryX& settings)
{
    for (CAUInfoRecord* record : sGetRecords())
        if (record->mName.equals(name, CString::kCompareDefault))
            return new CAUAudioPlugin(record->mComponent, record->mName, settings);
    return nullptr;
}

CString sGetFallbackName(const Host::SAudioComponentDescription& description)
{
    CString separator(" - ");
    return CString(description.mType, CString::EOSTypeForm::kQuoted) + separator +
            CString(description.mManufacturer, CString::EOSTypeForm::kQuoted) + separator +
            CString(description.mSubtype, CString::EOSTypeForm::kQuoted) + separator + CString("Unknown");
}

void sFindComponents()
{
    CErrorRegistry::registerMessage(makeError(kFamilyType, 1), CString("AU Audio Plugin Family Find Component Error"));
    for (UInt32 type : {Host::CAudioComponent::kTypeEffect, Host::CAudioComponent::kTypeMusicEffect}) {
        // Zero subtype and manufacturer leave those open, so findNext steps through the components
        // of the type, starting from null and then resuming after the one just found.
        Host::SAudioComponentDescription wanted{type, 0, 0};
        for (const Host::CAudioComponent* component = Host::CAudioComponent::findNext(nullptr, wanted);
             component != nullptr; component = Host::CAudioComponent::findNext(component, wanted)) {
            CString name(component->getName().c_str());
            if (name.isEmpty())
                name = sGetFallbackName(component->getDescription());
            // The record and the registry must carry the same name, because sCreate looks the
            // component up by comparing it.
            sGetRecords().add(new CAUInfoRecord{*component, name});
            CAudioPluginRegistry::registerAudioPluginInfo(kFamilyType, name, sValidate, sCreate);
        }
    }
}

// Initialising this constant runs the registration along with the program's other statics. The two
// string functions are called first so that their statics exist from then on. sFindComponents is
// only handed over here, not run.
const bool sIsRegistered = [] {
    sPresetExtension();
    sFactoryPresetKey();
    CAudioPluginRegistry::registerAudioPluginFamily(kFamilyType, CString("Audio Units"),
                                                    &CAudioPluginFamilyImages::getImage(kFamilyType),
                                                    sFindComponents);
    return true;
}();

// One name of a preset path: a manufacturer, plug-in or preset name must never name a folder elsewhere.
CString sGetSingleName(const CString& name)
{
    CString valid = CFilesystemPath::getValidName(name, false);
    return valid.isEmpty() ? CString("_") : valid;
}

// The folder of the component's presets under a presets folder: manufacturer and plug-in name from the name.
CFolderX sGetPresetFolder(const CFolderX& presetsFolder, const CString& name)
{
    // For a component name such as "Maker: Reverb" the colon splits it and trimming removes the
    // blank, giving the folder Maker/Reverb. Text after a second colon is ignored, and a part that
    // is missing gets a stock name.
    TArray<CString> parts = name.components(CString(":"), true);
    CString manufacturer = (parts.getCount() >= 1) ? parts[0].removingLeadingAndTrailingWhitespace() :
                                                     CString("Unknown Manufacturer");
    CString plugin = (parts.getCount() >= 2) ? parts[1].removingLeadingAndTrailingWhitespace() :
                                               CString("Unnamed Audio Unit");
    return CFolderX(CFolderX(presetsFolder, sGetSingleName(manufacturer)), sGetSingleName(plugin));
}

SError sCreateFolderWithParents(CFolderX folder)
{
    // Climbs to the nearest folder that exists, then creates the missing ones on the way back,
    // parents first. The first error ends it; folders made before that stay.
    if (folder.doesExist())
        return kNoError;
    if (SError error = sCreateFolderWithParents(folder.getParentFolder()); error != kNoError)
        return error;
    return folder.create();
}

// Written beside the file and then put in its place, so a failed write leaves the old preset whole.
SError sWritePresetFile(const CFileX& file, const CDictionaryX& dictionary)
{
    // It lies in the same folder so that the final replacement stays on one volume. For
    // "Hall.aupreset" it is ".Hall.aupreset.saving", which does not end in .aupreset, so
    // SPresetScan does not list a leftover.
    CFileX temporary(file.getParentFolder(), CString(".") + file.getName() + CString(".saving"), 0);
    if (temporary.doesExist())
        (void) temporary.remove();
    SError error = temporary.open(CFileX::kOpenModeTemporaryWriteNew);
    if (error == kNoError)
        error = temporary.writeData(dictionary.getBinaryPropertyListData());
    // Closed before the swap, so that everything is written out and a late write error still stops
    // the old file from being replaced.
    if (error == kNoError)
        error = temporary.close();
    if (error == kNoError)
        error = CFileX(file).replaceContentsWith(temporary);
    if (error != kNoError)
        (void) temporary.remove();
    return error;
}

SError sWritePreset(const CPluginPreset& preset)
{
    // Handed to each preset that SPresetScan::add makes, as the way to save it. It writes the
    // inner dictionary, which add() stored under the same key, so the file keeps its layout.
    return sWritePresetFile(preset.getFile(), preset.mSettings.getDictionary(CPlugin::getCurrentSettingsKey()));
}

// The files are anyone's: one that is too large, cannot be read or holds no dictionary gives an empty dictionary
// and one log line naming it.
CDictionaryX sReadPresetFile(CFileX& file)
{
    CDictionaryX dictionary;
    const char* problem = nullptr;
    // The size is checked before the file is opened, so an oversized one is not loaded. The limit
    // is 16,777,216 bytes, and a file of just that size is still read.
    if (file.getSize() > kMaximumPresetFileSize)
        problem = "is too large";
    else if (file.open(CFileX::kOpenModeRead) != kNoError)
        problem = "cannot be read";
    else {
        SError error = kNoError;
        CData data = file.readData(file.getSize(), &error);
        file.close();
        if (error != kNoError)
            problem = "cannot be read";
        else if (!CDictionaryX::readPropertyListDictionary(data, dictionary))
            problem = "is no property list";
    }
    if (problem != nullptr)
        CLogServices::logMessage(CString("Preset file ") + file.getName() + CString(" ") + CString(problem) +
                                 CString(": skipped"));
    return dictionary;
}

// The platform dictionary of any dictionary: one that lives elsewhere (an archive) is copied.
CDictionaryX sInMemory(const CDictionaryX& dictionary)
{
    // A null platform reference marks a dictionary that lives elsewhere; writing it to a binary
    // property list and reading that back gives one the unit can take. Callers must hold the
    // result while they use its reference.
    if (CDictionaryX::getCFDictionaryRef(dictionary) != nullptr)
        return dictionary;
    return CDictionaryX(dictionary.getBinaryPropertyListData());
}

// Collects one presets folder into mPresets. Apart from mKind it holds references, so it must not
// outlive the caller's objects; loadPresetsFromFilesystem uses it as a temporary.
struct SPresetScan {
    const Host::SAudioComponentDescription& mDescription;
    // Refuses the files whose state it would not take.
    const Host::CAudioUnit& mUnit;
    UInt32 mKind;
    const CFolderX& mTopFolder;
    TPtrArray<CPluginPreset*>& mPresets;

    // Goes depth first: subfolders before the folder's own files, each sorted by name. The prefix
    // grows on the way, so "Bright" in the subfolder "Halls" is shown as "User:Halls:Bright". The
    // top folder has depth 0, and depth 32 is still read. A folder that cannot be listed is
    // skipped and the rest go on.
    void scan(const CFolderX& folder, const CString& prefix, UInt32 depth)
    {
        TPtrArray<CFolderX*> folders(true);
        TPtrArray<CFileX*> files(true);
        if ((depth > kMaximumPresetFolderDepth) || (folder.getContents(&folders, &files) != kNoError))
            return;
        folders.sort(CFolderX::compareByName);
        files.sort(CFileX::compareByName);
        for (CFolderX* subfolder : folders)
            scan(*subfolder, prefix + subfolder->getName() + CString(":"), depth + 1);
        for (CFileX* file : files)
            if (file->getName().hasSuffix(sPresetExtension()))
                add(*file, prefix);
    }
    void add(CFileX& file, const CString& prefix)
    {
        CDictionaryX dictionary = sReadPresetFile(file);
        CString name = dictionary.getString(CString("name"), CString::mEmpty);
        // Keys that are missing read as 0 and fail the match, so the empty dictionary of an
        // unreadable file is turned away here too.
        if ((dictionary.getUInt32(CString("type"), 0) != mDescription.mType) ||
            (dictionary.getUInt32(CString("subtype"), 0) != mDescription.mSubtype) ||
            (dictionary.getUInt32(CString("manufacturer"), 0) != mDescription.mManufacturer) || name.isEmpty())
            return;
        // The files are anyone's: a state of another plug-in, or of none, is passed over and the others listed.
        if (dictionary.containsKey(CString("data"))) {
            // The dictionary from sInMemory is a temporary that lasts until this statement ends,
            // which covers the call. Files without a "data" key skip this check and are listed on
            // their name and component codes alone.
            SInt32 status = mUnit.checkClassInfo(*CDictionaryX::getCFDictionaryRef(sInMemory(dictionary)));
            if (status != 0) {
                LogErrorCode(makeOSStatusError(status), CString("reading preset file ") + file.getName());
                return;
            }
        }
        auto* preset = new CPluginPreset(mKind, file, mTopFolder, sWritePreset);
        preset->mName = name;
        preset->mDisplayName = prefix + name;
        preset->mSettings.setDictionary(CPlugin::getCurrentSettingsKey(), dictionary);
        mPresets.add(preset);
    }
};

} // namespace

// State of one plug-in, gained in two stages: mUnit and the channel data come with loadInstance,
// the rendering set-up and mInputBuffers with the first read. reset() takes back the second stage
// but keeps the unit.
struct CAUAudioPluginInternals {
    CAUAudioPluginInternals(const Host::CAudioComponent& component, const CString& name) :
        mComponent(component), mName(name)
    {
    }
    ~CAUAudioPluginInternals()
    {
        // The unit goes first, since its render callback holds a pointer to this object and reads
        // mInputBuffers.
        delete mUnit;
        delete mInputBuffers;
    }

    void addFormats(TPtrArray<CAudioTrackMediaInfo*>& formats, const std::vector<UInt16>& channelMaps)
    {
        for (UInt16 channels : channelMaps)
            formats.add(CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, channels, false));
    }
    // Set-up failures reach the user through the settings view, else the log.
    SError report(CAUAudioPlugin& plugin, SInt32 status, const char* what)
    {
        SError error = makeOSStatusError(status);
        if (CAUAudioPlugin::sReportErrorProc != nullptr)
            CAUAudioPlugin::sReportErrorProc({plugin, CString(what)});
        else
            logErrorCode(error, CString(what), __FILE__, "readAndProcessAudioData", __LINE__);
        return error;
    }
    SError setUpRendering(CAUAudioPlugin& plugin, const CAudioTrackMediaInfo& inFormat)
    {
        // One description serves both sides, which is why readAndProcessAudioData insists on equal
        // channel counts. A packet and a frame are 4 bytes whatever the channel count, because
        // each channel travels in a mono buffer of its own.
        Host::SAudioStreamBasicDescription description{
                inFormat.getSampleRate(false), Host::CAudioConverter::kFormatLinearPCM, 0x29, 4, 1, 4,
                inFormat.getChannelCount(), 32, 0};
        if (SInt32 status = mUnit->setStreamFormat(Host::CAudioUnit::kScopeInput, description); status != 0)
            return report(plugin, status, "setting input stream format");
        if (SInt32 status = mUnit->setStreamFormat(Host::CAudioUnit::kScopeOutput, description); status != 0)
            return report(plugin, status, "setting output stream format");
        // The formats are set before this, as an Audio Unit may refuse a new stream format once it
        // is initialised.
        if (SInt32 status = mUnit->initialize(); status != 0)
            return report(plugin, status, "initializing Audio Unit");
        if (SInt32 status = mUnit->setRenderCallback(sRenderInput, this); status != 0)
            return report(plugin, status, "setting render callback");
        mIsRenderSetUp = true;
        mTimeStamp.mSampleTime = 0.0;
        if (SInt32 status = mUnit->getMaximumFramesPerSlice(mMaximumFrames); status != 0) {
            logErrorCode(makeOSStatusError(status), CString("getting max frames"), __FILE__,
                         "readAndProcessAudioData", __LINE__);
            return makeOSStatusError(status);
        }
        return kNoError;
    }
    // Hands the unit the pulled input that is not rendered yet; on the pulling thread, inside the render.
    static int32_t sRenderInput(void* context, uint32_t&, const Host::SAudioTimeStamp&, uint32_t, uint32_t frames,
                                Host::SAudioBufferList& data)
    {
        // No samples are copied: the unit gets the addresses of mInputBuffers, which must stay
        // untouched until render returns. For 256 frames each buffer is announced as 1024 bytes of
        // one channel.
        auto* internals = static_cast<CAUAudioPluginInternals*>(context);
        UInt32 count = std::min(data.mNumberBuffers, internals->mInputBuffers->getAudioDataCount());
        for (UInt32 index = 0; index < count; index++)
            data.mBuffers[index] = {1, frames * 4, internals->mInputBuffers->getAudioData(index)->getBytes()};
        return 0;
    }
    // The rendered frames leave the front of every input buffer.
    void dropRenderedInput(UInt32 frames)
    {
        for (UInt32 index = 0; index < mInputBuffers->getAudioDataCount(); index++) {
            CAudioData& buffer = *mInputBuffers->getAudioData(index);
            // Compared first because the subtraction is unsigned and would wrap if more frames
            // were rendered than the buffer holds.
            UInt32 left = (buffer.getFrameCount() > frames) ? buffer.getFrameCount() - frames : 0;
            if (left == 0) {
                buffer.clear();
                continue;
            }
            auto* bytes = static_cast<UInt8*>(buffer.getBytes());
            // With 1000 frames held and 300 rendered, 700 stay: 2800 bytes move down from offset
            // 1200. Source and target overlap, hence memmove. The three counts below must agree, a
            // packet being one frame here.
            std::memmove(bytes, bytes + frames * 4, left * 4);
            buffer.setUsedByteCount(left * 4);
            buffer.setFrameCount(left);
            buffer.setPacketCount(left);
        }
    }

    // Into the open unit.
    SError installSettings(const CDictionaryX& settings)
    {
        // A factory preset is identified by its number alone and wins over stored settings if both
        // keys are present.
        if (settings.containsKey(sFactoryPresetKey())) {
            SInt32 status = mUnit->setPresentPreset({settings.getSInt32(sFactoryPresetKey(), 0), ""});
            if (status == 0)
                return kNoError;
            LogErrorCode(makeOSStatusError(status), CString("setting factory preset"));
            return makeOSStatusError(status);
        }
        if (!settings.containsKey(CPlugin::getCurrentSettingsKey())) {
            LogErrorCode(makeOSStatusError(-50), CString("getting settings from dictionary"));
            return makeOSStatusError(-50);
        }
        // Kept in a local so that the dictionary behind the reference is alive during
        // setClassInfo.
        CDictionaryX classInfo = sInMemory(settings.getDictionary(CPlugin::getCurrentSettingsKey()));
        SInt32 status = mUnit->setClassInfo(*CDictionaryX::getCFDictionaryRef(classInfo));
        if ((status != 0) && (status != Host::CAudioUnit::kInvalidPropertyValueError))
            LogErrorCode(makeOSStatusError(status), CString("setting settings"));
        return (status != 0) ? makeOSStatusError(status) : kNoError;
    }

    const Host::CAudioComponent& mComponent;
    CString mName;
    Host::CAudioUnit* mUnit = nullptr;
    Host::SAudioTimeStamp mTimeStamp{0.0, Host::SAudioTimeStamp::kSampleTimeValid};
    std::vector<Host::SAudioChannelInfo> mChannelInfos;
    bool mIsRenderSetUp = false;
    // Input pulled but not yet rendered, one mono buffer per channel; null until the first read
    // and again after reset().
    CAudioDataArray* mInputBuffers = nullptr;
    TPtrArray<CAudioTrackMediaInfo*> mInFormats{true};
    CAudioTrackMediaInfo mOutputFormat{nullptr};
    TPtrArray<CAudioTrackMediaInfo*> mOutFormats{true};
    // One mono buffer per output channel.
    std::unique_ptr<Host::CAudioBufferListStorage> mRenderList;
    UInt32 mMaximumFrames = 0;
};

CAUAudioPlugin::CAUAudioPlugin(const Host::CAudioComponent& component, const CString& name,
                               const CDictionaryX& settings) :
    CAudioPlugin(settings), mInternals(new CAUAudioPluginInternals(component, name))
{
}

CAUAudioPlugin::~CAUAudioPlugin()
{
    delete mInternals;
}

Host::CAudioUnit* CAUAudioPlugin::getAudioUnit() const
{
    return mInternals->mUnit;
}

CString CAUAudioPlugin::getName() const
{
    return mInternals->mName;
}

CImageX CAUAudioPlugin::getFamilyIcon() const
{
    return CAudioPluginFamilyImages::getImage(kFamilyType);
}

void CAUAudioPlugin::reset()
{
    // The unit is uninitialised before its input buffers go. Clearing the flag makes the next read
    // set formats and callback afresh and restart the sample time at 0; input not yet rendered is
    // lost.
    if (mInternals->mUnit != nullptr)
        mInternals->mUnit->uninitialize();
    mInternals->mIsRenderSetUp = false;
    delete mInternals->mInputBuffers;
    mInternals->mInputBuffers = nullptr;
}

TPtrArray<CPluginPreset*> CAUAudioPlugin::getFactoryPresets()
{
    TPtrArray<CPluginPreset*> presets(true);
    std::vector<Host::SAudioUnitPreset> found;
    if ((open() != kNoError) || (mInternals->mUnit->getFactoryPresets(found) != 0))
        return presets;
    for (size_t index = 0; index < found.size(); index++) {
        auto* preset = new CPluginPreset(0, CDictionaryX());
        preset->mName = !found[index].mName.empty() ? CString(found[index].mName.c_str()) :
                                                      CString("Factory Preset ") + CString((UInt32) index + 1);
        preset->mSettings.setSInt32(sFactoryPresetKey(), found[index].mNumber);
        presets.add(preset);
    }
    return presets;
}

TPtrArray<CPluginPreset*> CAUAudioPlugin::loadPresetsFromFilesystem()
{
    TPtrArray<CPluginPreset*> presets(true);
    if (open() != kNoError)
        return presets;
    const Host::SAudioComponentDescription& description = mInternals->mComponent.getDescription();
    struct SRoot {
        const CFolderX* mPresetsFolder;
        const char* mPrefix;
        UInt32 mKind;
    };
    for (const SRoot& root : {SRoot{CFolderX::getUserAudioPresetsFolder(), "User:", 2},
                              SRoot{CFolderX::getLocalAudioPresetsFolder(), "Global:", 3}}) {
        CFolderX folder = sGetPresetFolder(*root.mPresetsFolder, mInternals->mName);
        if (folder.doesExist())
            SPresetScan{description, *mInternals->mUnit, root.mKind, folder, presets}.scan(folder,
                                                                                        CString(root.mPrefix), 0);
    }
    return presets;
}

SError CAUAudioPlugin::savePresetToFilesystem(const CPluginPreset& preset)
{
    CFolderX folder = sGetPresetFolder(*CFolderX::getUserAudioPresetsFolder(), mInternals->mName);
    if (SError error = sCreateFolderWithParents(folder); error != kNoError)
        return error;
    CDictionaryX dictionary = preset.mSettings.getDictionary(getCurrentSettingsKey());
    // SPresetScan::add takes the name from this key and refuses files without one. Type, subtype
    // and manufacturer are not added here, so they must already be in the settings for the file to
    // be listed later.
    dictionary.setString(CString("name"), preset.mName);
    // The name inside the file stays as given; only the file's own name is made safe.
    return sWritePresetFile(CFileX(folder, sGetSingleName(preset.mName) + sPresetExtension(), 0), dictionary);
}

CPlugin* CAUAudioPlugin::createNewInstance() const
{
    return new CAUAudioPlugin(mInternals->mComponent, mInternals->mName,
                              const_cast<CAUAudioPlugin*>(this)->getSettings());
}

SError CAUAudioPlugin::loadInstance()
{
    AssertFailIf(mInternals->mUnit != nullptr);
    mInternals->mUnit = new Host::CAudioUnit(mInternals->mComponent);
    if (SInt32 status = mInternals->mUnit->getSupportedNumChannels(mInternals->mChannelInfos); status != 0) {
        LogErrorCode(makeOSStatusError(status), CString("getting supported channel infos"));
        return makeOSStatusError(status);
    }
    mInternals->mOutFormats.removeAll();
    mInternals->addFormats(mInternals->mOutFormats, getOutChannelMaps(mInternals->mChannelInfos));
    // Without a single output channel count, as when the unit reports no channel infos, there is
    // no format to offer, so loading fails.
    if (mInternals->mOutFormats.getCount() == 0) {
        LogErrorCode(makeOSStatusError(-50), CString("composing output audio track media infos"));
        return makeOSStatusError(-50);
    }
    return kNoError;
}

CDictionaryX CAUAudioPlugin::retrieveSettings()
{
    CDictionaryX settings;
    AssertNotNil(mInternals->mUnit);
    Host::CPropertyListDictionary* classInfo = nullptr;
    SInt32 status = mInternals->mUnit->copyClassInfo(classInfo);
    if (status == 0) {
        settings.setDictionary(getCurrentSettingsKey(), CDictionaryX::createWithCFDictionary(classInfo));
        classInfo->release();
    } else if (status != Host::CAudioUnit::kUninitializedError) {
        LogErrorCode(makeOSStatusError(status), CString("getting settings"));
    }
    return settings;
}

SError CAUAudioPlugin::installSettings(const CDictionaryX& settings)
{
    if (SError error = open(); error != kNoError)
        return error;
    SError error = mInternals->installSettings(settings);
    if ((error == kNoError) && (sSettingsChangedProc != nullptr))
        sSettingsChangedProc(*this);
    return error;
}

SError CAUAudioPlugin::openEditor(SPluginUIInfo& info)
{
    return (sOpenEditorProc != nullptr) ? sOpenEditorProc(info, *this) : kNoError;
}

void CAUAudioPlugin::closeEditor(SPluginUIInfo& info, bool keepChanges)
{
    if (sCloseEditorProc != nullptr)
        sCloseEditorProc(info, *this, keepChanges);
}

void CAUAudioPlugin::getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    // A pipeline asks before anything opened the plug-in; the formats are the unit's.
    if (open() != kNoError)
        return;
    // setAudioTrackOutFormat has to come first, since the inputs offered depend on the chosen
    // output's channel count.
    UInt16 outChannels = mInternals->mOutputFormat.getChannelCount();
    // Formats from earlier calls stay in the list because their pointers may still be held; only
    // the new ones are handed out.
    UInt32 first = mInternals->mInFormats.getCount();
    mInternals->addFormats(mInternals->mInFormats, getInChannelMaps(mInternals->mChannelInfos, outChannels));
    for (UInt32 index = first; index < mInternals->mInFormats.getCount(); index++)
        formats.add(mInternals->mInFormats[index]);
}

void CAUAudioPlugin::getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    if (open() != kNoError)
        return;
    for (CAudioTrackMediaInfo* format : mInternals->mOutFormats)
        formats.add(format);
}

CTimeInfo CAUAudioPlugin::getTailTime() const
{
    double seconds = 0.0;
    if (const_cast<CAUAudioPlugin*>(this)->open() != kNoError)
        return CTimeInfo::mZero;
    if (SInt32 status = mInternals->mUnit->getTailTime(seconds); status != 0) {
        CLogServices::logMessage(CString("Plugin ") + mInternals->mName + CString(" returned error ") +
                                 CErrorRegistry::getMessage(makeOSStatusError(status)) +
                                 CString(" when getting tail time"));
        return CTimeInfo::mZero;
    }
    return CTimeInfo((Float32) seconds);
}

void CAUAudioPlugin::setAudioTrackInFormat(const CAudioTrackMediaInfo&)
{
    // Drops the candidates now that a format is chosen, so pointers from getAudioTrackInFormats
    // are not to be used after this.
    mInternals->mInFormats.removeAll();
}

void CAUAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo& format)
{
    mInternals->mOutputFormat = format;
}

SError CAUAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                               const CAudioTrackMediaInfo& outFormat, CAudioDataArray& buffers,
                                               const SMPUReadRequest& request, SMPUReadInfo& info, ReadProc readProc,
                                               void* context)
{
    AssertNotNil(readProc);
    AssertFailIf(inFormat.getChannelCount() != outFormat.getChannelCount());
    CAUAudioPluginInternals& internals = *mInternals;
    SError error = openWithSettings();
    if (error != kNoError)
        return error;
    if (!internals.mIsRenderSetUp && ((error = internals.setUpRendering(*this, inFormat)) != kNoError))
        return error;

    UInt32 channels = inFormat.getChannelCount();
    if (internals.mInputBuffers == nullptr)
        internals.mInputBuffers = new CAudioDataArray(channels, kInputBufferBytes);
    CAudioDataArray& input = *internals.mInputBuffers;
    // New input is pulled only once the old is used up; channel 0 speaks for all, as the channels
    // are filled and drained together. Any result of readProc but kNoError returns before
    // rendering.
    if (input.getAudioData(0)->getFrameCount() == 0) {
        for (UInt32 index = 0; index < input.getAudioDataCount(); index++)
            input.getAudioData(index)->setByteCapacity(internals.mMaximumFrames * 4, true);
        if ((error = readProc(context, input, request, info)) != kNoError)
            return error;
    }

    // The smallest of the input held, the unit's slice and the room in the output. With 1000
    // frames held, a slice of 512 and 4096 output bytes (1024 frames), 512 are rendered and 488
    // wait for the next call.
    UInt32 frames = std::min({input.getAudioData(0)->getFrameCount(), internals.mMaximumFrames,
                              buffers.getAudioData(0)->getByteCapacity() / 4});
    if ((internals.mRenderList == nullptr) || (internals.mRenderList->get()->mNumberBuffers != channels))
        internals.mRenderList = std::make_unique<Host::CAudioBufferListStorage>(channels);
    Host::SAudioBufferList& list = *internals.mRenderList->get();
    for (UInt32 index = 0; index < channels; index++) {
        CAudioData& output = *buffers.getAudioData(index);
        output.setByteCapacity(frames * 4, false);
        // Filled in anew for each render, because render leaves its own byte counts in the list;
        // the address is read after the capacity is set, as that may move the bytes.
        list.mBuffers[index] = {1, frames * 4, output.getBytes()};
    }
    uint32_t flags = 0;
    SInt32 status = internals.mUnit->render(flags, internals.mTimeStamp, 0, frames, list);
    // -39 is passed on as the end of the data: what was rendered is still counted and delivered,
    // and kEndOfDataError is returned at the end.
    if ((status != 0) && (status != -39)) {
        LogErrorCode(makeOSStatusError(status), CString("rendering"));
        return makeOSStatusError(status);
    }

    for (UInt32 index = 0; index < channels; index++) {
        CAudioData& output = *buffers.getAudioData(index);
        UInt32 bytes = list.mBuffers[index].mDataByteSize;
        output.setUsedByteCount(bytes);
        output.setFrameCount(bytes / 4);
        output.setPacketCount(bytes / 4);
    }
    // Advances by the frames delivered, so the next render follows on without a gap; the frame
    // count read here was set by the loop above.
    internals.mTimeStamp.mSampleTime += buffers.getAudioData(0)->getFrameCount();
    // Only now, since the unit read straight from these buffers during render.
    internals.dropRenderedInput(frames);
    return (status == -39) ? kEndOfDataError : kNoError;
}

std::vector<UInt16> CAUAudioPlugin::getOutChannelMaps(const std::vector<Host::SAudioChannelInfo>& infos)
{
    std::vector<UInt16> channelMaps;
    for (const Host::SAudioChannelInfo& info : infos) {
        // A positive count stands as it is; -1 and -2 give 0xFFFF. A lower number is a limit: -6
        // gives 3, 4, 5 and 6, and -3 gives 3. Zero gives nothing. Repeats are kept.
        SInt16 out = info.mOutChannels;
        if (out >= 1)
            channelMaps.push_back((UInt16) out);
        else if ((out == -1) || (out == -2))
            channelMaps.push_back(0xFFFF);
        else
            for (SInt16 channels = 3; channels <= -out; channels++)
                channelMaps.push_back((UInt16) channels);
    }
    return channelMaps;
}

std::vector<UInt16> CAUAudioPlugin::getInChannelMaps(const std::vector<Host::SAudioChannelInfo>& infos,
                                                     UInt16 outChannels)
{
    std::vector<UInt16> channelMaps;
    for (const Host::SAudioChannelInfo& info : infos) {
        SInt16 in = info.mInChannels, out = info.mOutChannels;
        bool isAnyToAny = ((in == -1) && (out == -1)) || ((in == -1) && (out == -2)) || ((in == -2) && (out == -1));
        // For two output channels, an info of 2 in and 2 out gives 2, and one of 6 and 6 gives
        // nothing. One of -1 and -1 adapts to the output, so it also gives 2, the output's own
        // count.
        if (out == (SInt16) outChannels)
            channelMaps.push_back((UInt16) in);
        else if (isAnyToAny || ((in == -1) && (out <= -3)))
            channelMaps.push_back(outChannels);
    }
    return channelMaps;
}
