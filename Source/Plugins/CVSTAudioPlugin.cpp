/*
 * Hosts one VST 2 effect per plug-in object: loadInstance calls the bundle's entry function and
 * keeps the effect's function pointers, through which later calls reach it. The effect calls back
 * into sAudioMaster, which finds the owning plug-in in a locked, process-wide list keyed by the
 * effect's address. An effect passes through three stages, loaded, opened and processing: settings
 * need the first, the editor the first two, and the first read brings it to the third before
 * pulling input through readProc. reset undoes only the last stage, so the next read announces
 * format and block size again.
 */
#include "CVSTAudioPlugin.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioPluginFamilyImages.h"
#include "CAudioTrackMediaInfo.h"
#include "CBundle.h"
#include "CDictionaryX.h"
#include "CFile.h"
#include "CFolder.h"
#include "CImageX.h"
#include "CLogServices.h"
#include "CNumber.h"
#include "CThreadX.h"
#include "VSTPluginInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

// One per loaded effect: how the host callback finds the plug-in of an effect.
struct CVSTAudioActivePlugin {
    enum : UInt32 { kFlagAutomationNotifies = 1 };

    // Set once in loadInstance; the callback tests it on a copy of the entry.
    UInt32 mFlags;
    // Not owned. The plug-in's destructor removes the entries that point to it.
    CVSTAudioPlugin* mPlugin;
    AEffect* mEffect;
};

namespace {

// retrieveSettings writes under these keys and installSettings reads them back, so changing a
// string would leave settings stored earlier unread.
const CString kFactoryPresetNumberKey("factoryPresetNumber");
const CString kCurrentSettingsKey("currentSettings");
// A starting size only: each read sets the input buffers to the capacity of the caller's blocks
// before pulling.
constexpr UInt32 kInputBufferBytes = 16384;
constexpr size_t kProductStringBytes = 64;
// The effect is not told this size when asked for a name, so the buffer is generous, zeroed
// beforehand and ended with a NUL afterwards.
constexpr size_t kProgramNameBytes = 1024;
// Effects whose parameter changes the interface follows through automation calls.
constexpr OSType kAutomationNotifyingIDs[] = {'DFtv', 'EQsM', 'EQsS', 'bufM', 'bufS', 'skid'};
// An effect that refuses program selection and settings.
constexpr OSType kProgramlessID = 'BIco';

// Guards the list below. It is not recursive, so it must not be held while an effect is called:
// the effect may call back and search the list on the same thread.
std::mutex sActiveMutex;
std::vector<CVSTAudioActivePlugin>& sGetActivePlugins()
{
    // Allocated once and never freed, so the list still exists for plug-ins destroyed while the
    // process exits.
    static auto* const sActive = new std::vector<CVSTAudioActivePlugin>;
    return *sActive;
}

std::atomic<UInt32> sCurrentID{0};

void sLogCall(const CString& suffix)
{
    CLogServices::logMessage(CString("Called ") + CString("sAudioMaster") + suffix);
}

// At most the buffer's size with the NUL, cut before a UTF-8 sequence that would not fit whole.
void sWriteText(const char* text, char* buffer, size_t bufferBytes)
{
    // bufferBytes must be at least 1, for the NUL.
    size_t length = std::strlen(text);
    if (length >= bufferBytes) {
        length = bufferBytes - 1;
        // text[length] is the first byte dropped; while it is a continuation byte, the cut lies
        // inside a sequence and moves back to its lead byte. With 4 bytes of room and the text 61
        // 62 C3 A9, length goes from 3 (A9) to 2 (C3), and "ab" is written.
        while ((length > 0) && ((static_cast<unsigned char>(text[length]) & 0xC0) == 0x80))
            length--;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

#ifndef SONARIUM_VST_VALIDATOR
// A copy of the entry, so that the lock is not held while the plug-in is called.
bool sFindActive(AEffect* effect, CVSTAudioActivePlugin& found)
{
    if (effect == nullptr)
        return false;
    // An effect joins the list at the end of loadInstance, so callbacks made during its entry
    // function or the version query find nothing here and get the fallback answers.
    std::lock_guard<std::mutex> lock(sActiveMutex);
    for (const CVSTAudioActivePlugin& active : sGetActivePlugins()) {
        if (active.mEffect == effect) {
            found = active;
            return true;
        }
    }
    return false;
}

intptr_t sAnswerPinConnected(AEffect* effect, int32_t index, intptr_t value)
{
    CVSTAudioActivePlugin active{};
    if (!sFindActive(effect, active))
        return 1;
    // The value picks the side: 0 asks about an input pin, anything else about an output pin.
    const CAudioTrackMediaInfo& format = (value == 0) ? active.mPlugin->getInputFormat()
                                                      : active.mPlugin->getOutputFormat();
    // 0 means connected. With a stereo format, pins 0 and 1 answer 0, and pin 2 or a negative
    // index answers 1.
    return ((index >= 0) && (index < (int32_t) format.getChannelCount())) ? 0 : 1;
}

void sNotifyAutomation(AEffect* effect)
{
    CVSTAudioActivePlugin active{};
    // Only effects whose ID is in kAutomationNotifyingIDs carry the flag; automation calls from
    // others are ignored. The proc is null until the interface fills it in.
    if (sFindActive(effect, active) && ((active.mFlags & CVSTAudioActivePlugin::kFlagAutomationNotifies) != 0) &&
        (CVSTAudioPlugin::sSettingsChangedProc != nullptr))
        CVSTAudioPlugin::sSettingsChangedProc(*active.mPlugin);
}

intptr_t sResizeEditor(AEffect* effect, int32_t width, intptr_t height)
{
    CVSTAudioActivePlugin active{};
    // Answers 1 only when the effect is listed, the interface has installed its proc, and that
    // proc accepted the size.
    return (sFindActive(effect, active) && (CVSTAudioPlugin::sResizeEditorProc != nullptr) &&
            CVSTAudioPlugin::sResizeEditorProc(*active.mPlugin, width, (SInt32) height))
                   ? 1
                   : 0;
}
#endif

// What the host can do beyond the basics: an editor of the effect's own may ask for another size.
intptr_t sAnswerCanDo(const char* text)
{
    sLogCall(CString(" with audioMasterCanDo: ") + CString((text != nullptr) ? text : ""));
#ifdef SONARIUM_VST_VALIDATOR
    return 0;
#else
    return ((text != nullptr) && (std::strcmp(text, "sizeWindow") == 0) &&
            (CVSTAudioPlugin::sResizeEditorProc != nullptr))
                   ? 1
                   : 0;
#endif
}

// The callback handed to the effect's entry function. The effect argument may be null or not yet
// listed, and the meaning of index, value and pointer depends on the opcode. Opcodes without a
// case are logged and answered with 0.
intptr_t sAudioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer, float option)
{
    switch (opcode) {
        case kVSTHostAutomate:
#ifndef SONARIUM_VST_VALIDATOR
            sNotifyAutomation(effect);
#endif
            return 0;
        // Version 2.3 in thousandths, the same scale as mVSTVersion.
        case kVSTHostVersion: return 2300;
        // Each request takes a new number: the first gets 0, the next 1, also when effects ask
        // from several threads at once.
        case kVSTHostCurrentID: return sCurrentID.fetch_add(1);
        case kVSTHostIdle:
        case kVSTHostWantMIDI:
        // For the time request, 0 is a null pointer: the host offers no time information.
        case kVSTHostGetTime: return 0;
        case kVSTHostPinConnected:
#ifdef SONARIUM_VST_VALIDATOR
            return 1;
#else
            return sAnswerPinConnected(effect, index, value);
#endif
        case kVSTHostGetBlockSize: sLogCall(CString(" with audioMasterGetBlockSize")); return 0;
        case kVSTHostGetOutputLatency: sLogCall(CString(" with audioMasterGetOutputLatency")); return 0;
        case kVSTHostUpdateDisplay: sLogCall(CString(" with audioMasterUpdateDisplay")); return 0;
        case kVSTHostBeginEdit: sLogCall(CString(" with audioMasterBeginEdit")); return 0;
        case kVSTHostEndEdit: sLogCall(CString(" with audioMasterEndEdit")); return 0;
        // Judged by the calling thread alone, so processing run on the main thread also answers 1.
        case kVSTHostGetCurrentProcessLevel: return CThreadX::isMainThread() ? 1 : 2;
        case kVSTHostGetVendorString:
            if (pointer != nullptr)
                std::strcpy(static_cast<char*>(pointer), "Quillfen, LLC");
            return 0;
        case kVSTHostGetProductString:
            if (pointer != nullptr)
                sWriteText(CVSTAudioPlugin::sProductString.getCString().getBytes(), static_cast<char*>(pointer),
                           kProductStringBytes);
            return 0;
        case kVSTHostCanDo: return sAnswerCanDo(static_cast<const char*>(pointer));
        case kVSTHostSizeWindow:
#ifdef SONARIUM_VST_VALIDATOR
            return 0;
#else
            // This opcode carries the width in index and the height in value.
            return sResizeEditor(effect, index, value);
#endif
        default: sLogCall(CString(" with code ") + CString((SInt32) opcode)); return 0;
    }
}

#ifndef SONARIUM_VST_VALIDATOR
// Describes the layout the effect's process functions take: one separate block of 32-bit floats
// per channel.
CAudioTrackMediaInfo* sNewFormat(UInt16 channels)
{
    auto* format = new CAudioTrackMediaInfo(nullptr);
    format->setCodecTypeID('fPCM');
    format->setBitDepth(32);
    format->setSampleRate(-10.0f);
    format->setChannels(channels);
    format->setInterleaved(false);
    return format;
}

// Shared by every plug-in of the family, for the process's life.
CAudioTrackMediaInfo& sGetFormat(bool stereo)
{
    // Index 0 is mono and 1 is stereo. The format lists hold pointers to these objects, so they
    // must outlive every list and are never deleted.
    static CAudioTrackMediaInfo* const sFormats[2] = {sNewFormat(1), sNewFormat(2)};
    return *sFormats[stereo ? 1 : 0];
}
#endif

void sLog(const char* text)
{
    CLogServices::logMessage(CString(text));
}

} // namespace

// The state behind the plug-in. mEffect, mIsEffectOpen and mIsProcessing mark the stages the
// effect has reached, and mIsClosed marks the end, after which the destructor must not call it
// again.
struct CVSTAudioPluginInternals {
    CVSTAudioPluginInternals(CVSTInfoRecord* record, Host::CBundle* bundle) : mRecord(record), mBundle(bundle) {}

    CVSTInfoRecord* mRecord;
    Host::CBundle* mBundle;
    // Null until loadInstance has checked the magic; the getters that may run earlier test for it.
    AEffect* mEffect = nullptr;
    bool mNotifiesAutomation = false;
    // True from the first read after a start until stopProcessing.
    bool mIsProcessing = false;
    bool mIsEffectOpen = false;
    // Set by validate, so that a failed load goes to the log as plain text instead of through
    // LogErrorCode.
    bool mIsValidating = false;
    // Set by dispatch for a close from whichever caller, and read by the destructor so that close
    // is not sent twice.
    bool mIsClosed = false;
    // In thousandths, so 2300 is VST 2.3; 0 until the effect is loaded.
    SInt32 mVSTVersion = 0;
    // This and the four pointers below are copied from the effect at load, after the magic check.
    FVSTDispatcher mDispatcher = nullptr;
    FVSTProcess mProcess = nullptr;
    FVSTProcess mProcessReplacing = nullptr;
    FVSTGetParameter mGetParameter = nullptr;
    FVSTSetParameter mSetParameter = nullptr;
    // Made by the first read after a start and dropped on stop, since the next start may have
    // another channel count.
    CAudioDataArray* mInputBuffers = nullptr;
    // Where the pointer lists point past the track's channels: the effect may read and write as many channels as
    // it declares, whatever the track has.
    std::vector<float> mSpareInput;
    // All surplus outputs write into this one block, and its content is never used.
    std::vector<float> mSpareOutput;
    // Kept from call to call, so that processing allocates nothing.
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
#ifndef SONARIUM_VST_VALIDATOR
    // Both formats are stored at the start of processing, before the effect is opened or switched
    // on, so that pin questions it asks during those calls get the current channel counts.
    CAudioTrackMediaInfo mInputFormat{nullptr};
    CAudioTrackMediaInfo mOutputFormat{nullptr};
#endif

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr,
                      float option = 0.0f)
    {
        // Noted here because the destructor, validate and the public dispatch all send their calls
        // through this method.
        if (opcode == kVSTEffectClose)
            mIsClosed = true;
        return mDispatcher(mEffect, opcode, index, value, pointer, option);
    }
    // VST 2 effects are opened once, before the first processing or editor call (an editor may refuse to open
    // in an effect never opened).
    void openEffectOnce()
    {
        if (mIsEffectOpen)
            return;
        dispatch(kVSTEffectOpen);
        mIsEffectOpen = true;
    }
    // Decides whether the effect overwrites its output blocks or adds to them.
    bool canReplace() const { return (mEffect->flags & kVSTFlagCanReplace) != 0; }
    bool canMono() const { return (mEffect->flags & kVSTFlagCanMono) != 0; }
    void stopProcessing()
    {
        // Undoes the start in reverse order: stop-process before mains off, and only for effects
        // of 2.3 or later, which are also the only ones sent start-process. The effect must be
        // loaded.
        if (mVSTVersion >= 2300)
            dispatch(kVSTEffectStopProcess);
        dispatch(kVSTEffectMainsChanged, 0, 0);
        delete mInputBuffers;
        mInputBuffers = nullptr;
        mIsProcessing = false;
    }
};

CVSTAudioPlugin::CVSTAudioPlugin(CVSTInfoRecord* record, Host::CBundle* bundle, const CDictionaryX& settings) :
    CAudioPlugin(settings), mInternals(new CVSTAudioPluginInternals(record, bundle))
{
}

CVSTAudioPlugin::~CVSTAudioPlugin()
{
    {
        // Leaving the list comes first, so callbacks made during stop and close no longer reach a
        // plug-in being destroyed. The block ends before those calls to release the lock, which
        // the callbacks take themselves.
        std::lock_guard<std::mutex> lock(sActiveMutex);
        std::erase_if(sGetActivePlugins(), [this](const CVSTAudioActivePlugin& active) {
            return active.mPlugin == this;
        });
    }
    // An effect that failed the magic check was never stored, so it gets no close.
    if ((mInternals->mEffect != nullptr) && (mInternals->mDispatcher != nullptr) && !mInternals->mIsClosed) {
        if (mInternals->mIsProcessing)
            mInternals->stopProcessing();
        mInternals->dispatch(kVSTEffectClose);
    }
    // Already null after stopProcessing; still set when the effect was closed by a direct dispatch
    // while processing.
    delete mInternals->mInputBuffers;
    delete mInternals;
}

CString CVSTAudioPlugin::getName() const
{
    return (mInternals->mRecord != nullptr) ? mInternals->mRecord->mName : CString::mEmpty;
}

CImageX CVSTAudioPlugin::getFamilyIcon() const
{
    return CAudioPluginFamilyImages::getImage('VST ');
}

void CVSTAudioPlugin::reset()
{
    // The effect stays loaded and open and is only switched off; the next read starts it again,
    // possibly with another format.
    if (!mInternals->mIsProcessing)
        return;
    AssertNotNil(mInternals->mEffect);
    mInternals->stopProcessing();
}

CPlugin* CVSTAudioPlugin::createNewInstance() const
{
    if (mInternals->mBundle == nullptr)
        return nullptr;
    // The copy shares the record and the bundle but loads an effect of its own. The cast is needed
    // because getSettings is not const.
    return new CVSTAudioPlugin(mInternals->mRecord, mInternals->mBundle,
                               const_cast<CVSTAudioPlugin*>(this)->getSettings());
}

SError CVSTAudioPlugin::loadInstance()
{
    AEffect* effect = nullptr;
    if (Host::CBundle* bundle = mInternals->mBundle) {
        sLog("\tLoading from bundle...");
        void* entry = nullptr;
        for (const char* name : {"main_macho", "VSTPluginMain", "main"})
            if ((entry = bundle->getFunctionPointer(name)) != nullptr)
                break;
        if (entry != nullptr) {
            sLog("\tCalling mainFunc()...");
            // The effect may already call sAudioMaster before this returns.
            effect = reinterpret_cast<FVSTEntry>(entry)(sAudioMaster);
        }
    }
    // Reached with no bundle, with none of the three entry names found, or when the entry function
    // returned null.
    if (effect == nullptr) {
        if (!mInternals->mIsValidating)
            LogErrorCode(kCannotLoadBundleError, CString("initializing plugin"));
        return kCannotLoadBundleError;
    }

    sLog("\tChecking magic...");
    // Checked before any other field is read or stored: without the magic, the block cannot be
    // taken for an effect.
    if (effect->magic != kVSTMagic) {
        if (mInternals->mIsValidating)
            sLog("\tBad Magic code");
        else
            LogErrorCode(kBadMagicError, CString("initializing plugin"));
        return kBadMagicError;
    }

    mInternals->mEffect = effect;
    mInternals->mIsEffectOpen = false;
    // The effect's ID is a signed integer and the table holds unsigned four-character codes, hence
    // the cast.
    mInternals->mNotifiesAutomation = std::find(std::begin(kAutomationNotifyingIDs), std::end(kAutomationNotifyingIDs),
                                                (OSType) effect->uniqueID) != std::end(kAutomationNotifyingIDs);
    mInternals->mDispatcher = effect->dispatcher;
    mInternals->mProcess = effect->process;
    mInternals->mProcessReplacing = effect->processReplacing;
    mInternals->mGetParameter = effect->getParameter;
    mInternals->mSetParameter = effect->setParameter;
    sLog("\tCalling dispatcherFunc()...");
    auto version = (SInt32) mInternals->dispatch(kVSTEffectGetVSTVersion);
    // Brings early answers to the thousandths scale, which the comparisons with 2300 and the text
    // in getDescription rely on: 0 becomes 1000, 2 becomes 2000, and 2400 stays as it is.
    mInternals->mVSTVersion = (version == 0) ? 1000 : (version == 2) ? 2000 : version;

    UInt32 flags = 0;
#ifndef SONARIUM_VST_VALIDATOR
    if (mInternals->mNotifiesAutomation)
        flags = CVSTAudioActivePlugin::kFlagAutomationNotifies;
#endif
    // From here on callbacks can find this plug-in. The lock is taken only now, after the last
    // call into the effect.
    std::lock_guard<std::mutex> lock(sActiveMutex);
    sGetActivePlugins().push_back(CVSTAudioActivePlugin{flags, this, effect});
    return kNoError;
}

CDictionaryX CVSTAudioPlugin::retrieveSettings()
{
    CDictionaryX settings;
    if (mInternals->mEffect == nullptr) {
        LogErrorCode(kNilValueError, CString("retrieving settings"));
        return settings;
    }
    settings.setSInt32(kFactoryPresetNumberKey, getProgram());
    CArrayX values;
    // A value's place in the array is its parameter index, the order installSettings reads it back
    // in.
    for (SInt32 index = 0; index < getNumParameters(); index++)
        values += CNumber(getParameter(index));
    settings.setArray(kCurrentSettingsKey, values);
    return settings;
}

SError CVSTAudioPlugin::installSettings(const CDictionaryX& settings)
{
    // Program and parameter calls need a loaded effect, and so does the ID check below, since
    // getUniqueID gives 0 without one.
    if (SError error = open(); error != kNoError)
        return error;
    if (getUniqueID() == (SInt32) kProgramlessID)
        return kParameterError;

    // The program goes first because selecting one may replace the parameter values; the stored
    // values are then laid over it.
    SInt32 program = settings.getSInt32(kFactoryPresetNumberKey, 0);
    if (program != getProgram())
        setProgram(program);
    CArrayX values = settings.getArray(kCurrentSettingsKey);
    if (values.getItemType() == CArrayX::kItemTypeNumber) {
        // The smaller count wins. With 12 stored values and 10 parameters, the last 2 values are
        // ignored; with 8 stored, parameters 8 and 9 keep what the program gave them.
        UInt32 count = std::min<UInt32>(values.getCount(), (UInt32) std::max(getNumParameters(), 0));
        for (UInt32 index = 0; index < count; index++)
            setParameter((SInt32) index, values.getNumberAtIndex(index).getFloat32());
    }
#ifndef SONARIUM_VST_VALIDATOR
    // The values changed without the interface's doing, so it is told to show them anew.
    if (sSettingsChangedProc != nullptr)
        sSettingsChangedProc(*this);
#endif
    return kNoError;
}

// Editing (CPlugin::beginEditing) installed the stored settings; the editor needs the effect loaded and opened.
SError CVSTAudioPlugin::openEditor(SPluginUIInfo& info)
{
    if (SError error = open(); error != kNoError)
        return error;
    mInternals->openEffectOnce();
    // Without an interface this still succeeds, with the effect opened but no editor shown.
    if (sOpenEditorProc != nullptr)
        sOpenEditorProc(info, *this);
    return kNoError;
}

void CVSTAudioPlugin::closeEditor(SPluginUIInfo& info, bool keepChanges)
{
    if (sCloseEditorProc != nullptr)
        sCloseEditorProc(info, *this, keepChanges);
}

void CVSTAudioPlugin::getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
#ifndef SONARIUM_VST_VALIDATOR
    // The input count is known only from a loaded effect; when loading fails, no format is
    // offered.
    if (openWithSettings() != kNoError)
        return;
    // Stereo is added before mono. Two inputs give stereo, plus mono if the effect can do it; one
    // input gives mono; any other count gives nothing.
    if (mInternals->mEffect->numInputs == 2)
        formats.add(&sGetFormat(true));
    if ((mInternals->mEffect->numInputs == 1) || ((mInternals->mEffect->numInputs == 2) && mInternals->canMono()))
        formats.add(&sGetFormat(false));
#endif
}

// As the input formats, but an effect that can do mono offers mono output whatever its inputs.
void CVSTAudioPlugin::getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
#ifndef SONARIUM_VST_VALIDATOR
    getAudioTrackInFormats(formats);
    // The effect is null when the call above could not load it. Counts 1 and 2 are left out
    // because the input formats have already dealt with mono for them; a 6-input effect that can
    // do mono gets its mono output here.
    if ((mInternals->mEffect != nullptr) && (mInternals->mEffect->numInputs != 1) &&
        (mInternals->mEffect->numInputs != 2) && mInternals->canMono())
        formats.add(&sGetFormat(false));
#endif
}

CTimeInfo CVSTAudioPlugin::getTailTime() const
{
    CTimeInfo tail = CTimeInfo::mZero;
    // Asking may load the effect, hence the cast. A negative answer counts as no tail, and a
    // failed load gives zero.
    if (const_cast<CVSTAudioPlugin*>(this)->openWithSettings() == kNoError)
        tail.setSampleCount((UInt64) std::max<intptr_t>(mInternals->dispatch(kVSTEffectGetTailSize), 0));
    return tail;
}

SError CVSTAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                                const CAudioTrackMediaInfo& outFormat, CAudioDataArray& buffers,
                                                const SMPUReadRequest& request, SMPUReadInfo& info,
                                                ReadProc readProc, void* context)
{
    AssertNotNil(readProc);
    if (SError error = openWithSettings(); error != kNoError)
        return error;
    CVSTAudioPluginInternals& internals = *mInternals;
    UInt32 inChannels = inFormat.getChannelCount();
    UInt32 outChannels = outFormat.getChannelCount();
    // An output channel would have no input to take its counts from.
    if ((outChannels > inChannels) || (buffers.getAudioDataCount() < outChannels) || (inChannels == 0))
        return kParameterError;

    // Runs on the first read and again after a reset. A changed format or block size reaches the
    // effect only through a reset, because later reads skip this block.
    if (!internals.mIsProcessing) {
        SInt32 inputs = internals.mEffect->numInputs;
        bool hasMono = (inChannels == 1) || (outChannels == 1);
        bool hasStereo = (inChannels == 2) || (outChannels == 2);
        // A 2-input effect takes mono only if it declares so, and a 1-input effect cannot take
        // stereo.
        AssertFailIf(hasMono && (inputs == 2) && !internals.canMono());
        AssertFailIf(hasStereo && (inputs == 1));
#ifndef SONARIUM_VST_VALIDATOR
        internals.mInputFormat = inFormat;
        internals.mOutputFormat = outFormat;
#endif
        internals.openEffectOnce();
        // Rate and block size must be set while the effect is switched off, so both come before
        // mains on.
        internals.dispatch(kVSTEffectSetSampleRate, 0, 0, nullptr, inFormat.getSampleRate(false));
        // Capacity in bytes over 4 bytes per sample gives frames: 16384 bytes are 4096 frames.
        internals.dispatch(kVSTEffectSetBlockSize, 0, buffers.getAudioData(0)->getByteCapacity() / 4);
        internals.dispatch(kVSTEffectMainsChanged, 0, 1);
        if (internals.mVSTVersion >= 2300)
            internals.dispatch(kVSTEffectStartProcess);
        internals.mIsProcessing = true;
    }

    if (internals.mInputBuffers == nullptr)
        internals.mInputBuffers = new CAudioDataArray(inChannels, kInputBufferBytes);
    CAudioDataArray& inputs = *internals.mInputBuffers;
    // Each input gets the capacity of the matching output block, so a pull is sized to what the
    // output can hold. With stereo in and mono out, input 1 has no output of its own and takes the
    // size of output 0.
    for (UInt32 index = 0; index < inChannels; index++)
        inputs.getAudioData(index)->setByteCapacity(
                buffers.getAudioData(std::min(index, outChannels - 1))->getByteCapacity(), true);
    if (SError error = readProc(context, inputs, request, info); error != kNoError)
        return error;
    buffers.getTimeInfo() = inputs.getTimeInfo();

    UInt32 frames = inputs.getAudioData(0)->getFrameCount();
    UInt32 capacityFrames = buffers.getAudioData(0)->getByteCapacity() / 4;
    // Compared as signed numbers, so a negative count from the effect falls back to the track's
    // channels. With 6 declared inputs and a stereo track, inputCount is 6, and pointers 2 to 5 go
    // to the spare block.
    auto inputCount = (UInt32) std::max<SInt32>(internals.mEffect->numInputs, (SInt32) inChannels);
    auto outputCount = (UInt32) std::max<SInt32>(internals.mEffect->numOutputs, (SInt32) outChannels);
    // Zeroed again on every read, so the surplus inputs start silent whatever was written there
    // before.
    if (inputCount > inChannels)
        internals.mSpareInput.assign(capacityFrames, 0.0f);
    if (outputCount > outChannels)
        internals.mSpareOutput.resize(capacityFrames);
    std::vector<float*>& inPointers = internals.mInputPointers;
    std::vector<float*>& outPointers = internals.mOutputPointers;
    // Every slot first points to the spare block, then the track's channels replace the leading
    // ones. This must follow the sizing above, which may move the blocks. Without surplus
    // channels, every slot is replaced.
    inPointers.assign(inputCount, internals.mSpareInput.data());
    outPointers.assign(outputCount, internals.mSpareOutput.data());
    for (UInt32 index = 0; index < inChannels; index++)
        inPointers[index] = static_cast<float*>(inputs.getAudioData(index)->getBytes());
    for (UInt32 index = 0; index < outChannels; index++) {
        CAudioData& output = *buffers.getAudioData(index);
        // An effect that cannot replace adds its result to what the block holds, so the block must
        // start at zero.
        if (!internals.canReplace())
            std::memset(output.getBytes(), 0, output.getByteCapacity());
        output.takeCountsOf(*inputs.getAudioData(index));
        outPointers[index] = static_cast<float*>(output.getBytes());
    }
    // The spare blocks hold capacityFrames, so the effect must not be asked for more.
    frames = std::min(frames, capacityFrames);
    if (internals.canReplace() && (internals.mProcessReplacing != nullptr))
        internals.mProcessReplacing(internals.mEffect, inPointers.data(), outPointers.data(), (int32_t) frames);
    else
        internals.mProcess(internals.mEffect, inPointers.data(), outPointers.data(), (int32_t) frames);
    return kNoError;
}

intptr_t CVSTAudioPlugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer, Float32 option)
{
    AssertNotNil(mInternals->mEffect);
    return mInternals->dispatch(opcode, index, value, pointer, option);
}

SInt32 CVSTAudioPlugin::getNumPrograms() const
{
    return (mInternals->mEffect != nullptr) ? std::clamp(mInternals->mEffect->numPrograms, 0, kMaximumCount) : 0;
}

SInt32 CVSTAudioPlugin::getProgram()
{
    return (SInt32) dispatch(kVSTEffectGetProgram, 0, 0, nullptr, 0.0f);
}

void CVSTAudioPlugin::setProgram(SInt32 index)
{
    dispatch(kVSTEffectSetProgram, 0, index, nullptr, 0.0f);
}

CString CVSTAudioPlugin::getProgramName(SInt32 index)
{
    // The name request answers for the current program, so index is selected first and stays
    // selected afterwards. A programless effect names whatever it has, whatever the index.
    if (getUniqueID() != (SInt32) kProgramlessID)
        setProgram(index);
    std::vector<char> name(kProgramNameBytes, 0);
    dispatch(kVSTEffectGetProgramName, 0, 0, name.data(), 0.0f);
    name.back() = 0;
    return (name[0] == 0) ? CString("Program ") + CString(index) : CString(name.data());
}

SInt32 CVSTAudioPlugin::getNumParameters() const
{
    return (mInternals->mEffect != nullptr) ? std::clamp(mInternals->mEffect->numParams, 0, kMaximumCount) : 0;
}

Float32 CVSTAudioPlugin::getParameter(SInt32 index)
{
    AssertNotNil(mInternals->mEffect);
    return mInternals->mGetParameter(mInternals->mEffect, index);
}

void CVSTAudioPlugin::setParameter(SInt32 index, Float32 value)
{
    AssertNotNil(mInternals->mEffect);
    mInternals->mSetParameter(mInternals->mEffect, index, value);
}

SInt32 CVSTAudioPlugin::getUniqueID() const
{
    return (mInternals->mEffect != nullptr) ? mInternals->mEffect->uniqueID : 0;
}

SInt32 CVSTAudioPlugin::getVersion() const
{
    return (mInternals->mEffect != nullptr) ? mInternals->mEffect->version : 0;
}

SInt32 CVSTAudioPlugin::getVSTVersion() const
{
    return mInternals->mVSTVersion;
}

bool CVSTAudioPlugin::hasOwnEditor() const
{
    return (mInternals->mEffect != nullptr) && ((mInternals->mEffect->flags & kVSTFlagHasEditor) != 0);
}

CString CVSTAudioPlugin::getDescription() const
{
    // The effect's own version is printed as its raw integer, while the VST version is scaled:
    // 2400 gives 2.4.
    return CString("VST Plugin: ") + getName() + CString(" v") + CString(getVersion()) + CString(" (VST v") +
            CString((Float32) mInternals->mVSTVersion / 1000.0f, 0, 1) + CString(")");
}

#ifndef SONARIUM_VST_VALIDATOR
const CAudioTrackMediaInfo& CVSTAudioPlugin::getInputFormat() const
{
    return mInternals->mInputFormat;
}

const CAudioTrackMediaInfo& CVSTAudioPlugin::getOutputFormat() const
{
    return mInternals->mOutputFormat;
}
#endif

bool CVSTAudioPlugin::isBundlePath(const CString& path)
{
    CFilesystemPath filesystemPath(path);
    CFolder folder(filesystemPath);
    // An existing folder is judged by isPackage alone, so a plain folder whose name ends in ".so"
    // is refused; the extension counts only for files.
    if (folder.doesExist())
        return folder.isPackage();
    return CFile(filesystemPath).doesExist() && filesystemPath.getExtension().equals(CString("so"), 0);
}

bool CVSTAudioPlugin::validate(const CString& path)
{
    if (!isBundlePath(path)) {
        sLog("\tCannot use file-based plugins on Intel");
        return false;
    }
    CVSTInfoRecord record{CFilesystemPath(path).getLastComponentByDeletingExtension(),
                          Host::CBundle::create(path.getCString().getBytes())};
    const char* message = nullptr;
    {
        // The inner block destroys the plug-in before the bundle is deleted, because its
        // destructor may still call the effect's code. After a successful check close has already
        // been sent; with 0 inputs the destructor sends it.
        CVSTAudioPlugin plugin(&record, record.mBundle, CDictionaryX());
        plugin.mInternals->mIsValidating = true;
        if (plugin.open() != kNoError)
            message = "\tCannot load plugin";
        else if (plugin.mInternals->mEffect->numInputs < 1)
            message = "\t0 inputs";
        else
            plugin.dispatch(kVSTEffectClose, 0, 0, nullptr, 0.0f);
        if (message != nullptr)
            sLog(message);
    }
    // Null when no bundle could be made; open has failed by then, and the delete does nothing.
    delete record.mBundle;
    return message == nullptr;
}
