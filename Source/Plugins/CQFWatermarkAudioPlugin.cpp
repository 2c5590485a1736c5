/*
 * Mixes a short sound into the audio once per interval. A sound file, built in or chosen, is read
 * into the settings as 16-bit PCM; the first block that needs it converts it to the output's rate
 * and channels, and that prepared copy is reused until a reset or a change of sound drops it.
 * process pulls a block, advances the stream position and lets mix work out from that position
 * where the sound falls. One lock guards the prepared sound, the position and the storing of
 * settings, because settings can be stored on another thread than the one that pulls.
 */
#include "CQFWatermarkAudioPlugin.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioDataInputUnit.h"
#include "CAudioDataOutputUnit.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CFileReaderInputUnit.h"
#include "CFileX.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CProcessingServices.h"
#include "CQFSettingsValues.h"

#include <algorithm>

namespace {

const CString kIsUsingBuiltInKey("isUsingBuiltIn");
const CString kAudioTrackMediaInfoKey("audioTrackMediaInfo");
const CString kAudioDataKey("audioData");
const CString kSoundNameKey("soundName");
const CString kIntervalKey("interval");
const CString kLevelKey("level");
constexpr Float32 kDefaultIntervalSeconds = 5.0f;
constexpr Float32 kMinimumIntervalSeconds = 0.01f;
constexpr Float32 kHighestSoundRate = 44100.0f;

struct SBuiltInSound {
    const char* mFileName;
    const char* mDisplayName;
};

constexpr SBuiltInSound kBuiltInSounds[] = {{"WatermarkBeep.wav", "Beep"},
                                            {"WatermarkBwink.wav", "Bwink"},
                                            {"WatermarkDoink.wav", "Doink"},
                                            {"WatermarkSynth.wav", "Synth"},
                                            {"WatermarkTing.wav", "Ting"}};
constexpr UInt32 kBuiltInSoundCount = sizeof(kBuiltInSounds) / sizeof(kBuiltInSounds[0]);

// An index of 5 or more is logged as a fatal error under the calling method's name.
const SBuiltInSound& sGetBuiltInSound(UInt32 index, const char* method)
{
    if (index >= kBuiltInSoundCount)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, method, __LINE__);
    return kBuiltInSounds[index];
}

// The file's first audio track as 16-bit interleaved PCM at its rate, at most 44100 Hz.
bool sReadWatermarkSound(const CFileX& file, CAudioTrackMediaInfo& format, CData& data)
{
    // Emptied first, so that a file that cannot be identified or opened leaves no earlier sound
    // behind.
    data = CData();
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(file, info, markup) || (info.getAudioTrackMediaInfoCount() == 0))
        return false;

    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    // A 48000 Hz file is converted down to 44100; one at 22050 keeps its rate.
    Float32 rate = std::min(track.getSampleRate(false), kHighestSoundRate);
    CMPUSupport::setAudioFormat(format, 'NONE', 16, rate, track.getChannels(), true);

    // This function deletes the reader on a failure up to and including the connection; once
    // connected, it no longer does.
    auto* reader = new CFileReaderInputUnit(&info);
    if (reader->setup(file) != kNoError) {
        delete reader;
        return false;
    }
    CAudioDataOutputUnit output(&format, &data);
    if (CProcessingServices::connectAudioMPUs(reader, 0, &output, 0, 32, format.getChannels(), rate, 0.0f, 0.0f) !=
        kNoError) {
        delete reader;
        return false;
    }
    CProcessingServices::releaseUnconnectedOutputs(reader, 0, false, 0);
    output.logPipeline();
    return output.readAll() == kNoError;
}

} // namespace

// MARK: Settings

CQFWatermarkAudioPluginSettings::CQFWatermarkAudioPluginSettings() :
    mIsUsingBuiltIn(false), mAudioTrackMediaInfo(nullptr), mInterval(kDefaultIntervalSeconds), mLevel(1.0f)
{
}

CQFWatermarkAudioPluginSettings::CQFWatermarkAudioPluginSettings(const CDictionaryX& dictionary) :
    mIsUsingBuiltIn(dictionary.getBool(kIsUsingBuiltInKey, false)), mAudioTrackMediaInfo(nullptr),
    mAudioData(dictionary.getData(kAudioDataKey)), mSoundName(dictionary.getString(kSoundNameKey, CString::mEmpty)),
    mInterval(CQFSettingsValues::readTime(dictionary, kIntervalKey, kDefaultIntervalSeconds)),
    mLevel(dictionary.getFloat32(kLevelKey, 1.0f))
{
    CDictionaryX format = dictionary.getDictionary(kAudioTrackMediaInfoKey);
    if (format.getCount() > 0)
        mAudioTrackMediaInfo = CAudioTrackMediaInfo(nullptr, format, 0);
    // A stored interval of 0 counts as absent and becomes 5 seconds; other short ones are raised
    // in storeSettings.
    if (mInterval.getSecondCount() == 0.0f)
        mInterval = CTimeInfo(kDefaultIntervalSeconds);
    // Without a name the sound counts as unset: the built-in flag turns on and the first built-in
    // sound is loaded over the data read above.
    if (mSoundName.isEmpty())
        CQFWatermarkAudioPlugin::loadBuiltInWatermarkSound(*this, CString(kBuiltInSounds[0].mFileName));
}

// Builds the defaults and then assigns, so the list of copied fields stands in operator= alone. A
// new field must be added there, or copies would keep its default.
CQFWatermarkAudioPluginSettings::CQFWatermarkAudioPluginSettings(const CQFWatermarkAudioPluginSettings& other) :
    CQFWatermarkAudioPluginSettings()
{
    *this = other;
}

CQFWatermarkAudioPluginSettings&
CQFWatermarkAudioPluginSettings::operator=(const CQFWatermarkAudioPluginSettings& other)
{
    if (this == &other)
        return *this;
    mIsUsingBuiltIn = other.mIsUsingBuiltIn;
    mAudioTrackMediaInfo = other.mAudioTrackMediaInfo;
    mAudioData = other.mAudioData;
    mSoundName = other.mSoundName;
    mInterval = other.mInterval;
    mLevel = other.mLevel;
    return *this;
}

CDictionaryX CQFWatermarkAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kIsUsingBuiltInKey, mIsUsingBuiltIn);
    dictionary.setDictionary(kAudioTrackMediaInfoKey, mAudioTrackMediaInfo.getAsDictionary(CDocumentContext()));
    dictionary.setData(kAudioDataKey, mAudioData);
    dictionary.setString(kSoundNameKey, mSoundName);
    dictionary.setDictionary(kIntervalKey, mInterval.getDictionary());
    dictionary.setFloat32(kLevelKey, mLevel);
    return dictionary;
}

// MARK: Plug-in

struct CQFWatermarkAudioPluginInternals {
    ~CQFWatermarkAudioPluginInternals() { delete mPreparedSound; }

    // Under mLock.
    void dropPreparedSound()
    {
        delete mPreparedSound;
        mPreparedSound = nullptr;
    }
    SError prepareSound(const CQFWatermarkAudioPluginSettings& settings, const CAudioTrackMediaInfo& outputFormat);
    void mix(CAudioDataArray& buffers, UInt32 frames, UInt64 position, UInt64 interval, Float32 level,
             UInt16 channels) const;

    // Null until a block needs it; mix reads it as interleaved Float32 with the output's channel
    // count.
    CData* mPreparedSound = nullptr;
    // Frames received since the reset: the stream position just after the last block.
    UInt64 mPosition = 0;
    CLock mLock;
};

// Converts the stored sound once, so that mix only has to scale and add. Call it under mLock with
// mPreparedSound null. The pointer stays set after an error, so later blocks do not try again
// until the sound is dropped.
SError CQFWatermarkAudioPluginInternals::prepareSound(const CQFWatermarkAudioPluginSettings& settings,
                                                      const CAudioTrackMediaInfo& outputFormat)
{
    mPreparedSound = new CData;
    CAudioTrackMediaInfo soundFormat(nullptr);
    soundFormat = settings.mAudioTrackMediaInfo;
    // A view with a count of references of its own: the stored sound's count belongs to the thread that stores
    // settings, and a preview pull prepares the sound on another.
    CData sound = settings.mAudioData.isEmpty()
            ? CData()
            : CData(settings.mAudioData.getBytePtr(), settings.mAudioData.getSize(), false);
    CAudioTrackMediaInfo preparedFormat(nullptr);
    preparedFormat = outputFormat;
    // mix finds a sample at soundFrame * channels + channel, which needs interleaved data even
    // though the stream's own buffers hold one channel each.
    preparedFormat.setInterleaved(true);

    auto* input = new CAudioDataInputUnit(&soundFormat, &sound);
    CAudioDataOutputUnit output(&preparedFormat, mPreparedSound);
    SError error = CProcessingServices::connectAudioMPUs(input, 0, &output, 0, 32, outputFormat.getChannels(),
                                                         outputFormat.getSampleRate(false), 0.0f, 0.0f);
    if (error != kNoError) {
        delete input;
        return error;
    }
    // The input was given the local sound and format, so all reading has to finish before this
    // method returns.
    output.logPipeline();
    return output.readAll();
}

// The position is the one just after the block, and the interval must be above 0. With an interval
// of 5000, a position of 10240 and 1024 frames, the block starts at 9216, which is 4216 into its
// interval, so the next sound begins 784 frames in, at 10000.
void CQFWatermarkAudioPluginInternals::mix(CAudioDataArray& buffers, UInt32 frames, UInt64 position,
                                           UInt64 interval, Float32 level, UInt16 channels) const
{
    UInt64 first = position - frames;
    UInt64 offset = first % interval;
    // In a block where no sound starts, the running one goes on at this offset; past its last
    // frame the loop adds nothing.
    UInt64 frame = 0, soundFrame = offset;
    // A later block that starts on an interval's start begins with the sound, however long it is.
    if ((offset + frames >= interval) && ((offset > 0) || (first == 0))) {
        frame = interval - offset;
        soundFrame = 0;
    }
    UInt16 mixed = (UInt16) std::min<UInt32>(channels, buffers.getAudioDataCount());
    // Two channels make 8 bytes a frame, so 80000 bytes are 10000 frames. No channels give 0
    // frames instead of a division by zero.
    UInt64 soundFrames = (channels > 0) ? mPreparedSound->getSize() / (sizeof(Float32) * channels) : 0;
    const auto* sound = static_cast<const Float32*>(mPreparedSound->getBytePtr());
    for (; (frame < frames) && (soundFrame < soundFrames); frame++, soundFrame++)
        for (UInt16 channel = 0; channel < mixed; channel++)
            static_cast<Float32*>(buffers.getAudioData(channel)->getBytes())[frame] +=
                    sound[soundFrame * channels + channel] * level;
}

// The base is constructed before mInternals is made; a virtual call from there cannot reach this
// class's storeSettings, which needs it.
CQFWatermarkAudioPlugin::CQFWatermarkAudioPlugin(const CDictionaryX& settings) :
    TQFAudioPlugin(settings, false), mInternals(new CQFWatermarkAudioPluginInternals)
{
}

CQFWatermarkAudioPlugin::CQFWatermarkAudioPlugin(const CQFWatermarkAudioPluginSettings& settings) :
    TQFAudioPlugin(settings, false), mInternals(new CQFWatermarkAudioPluginInternals)
{
}

CQFWatermarkAudioPlugin::~CQFWatermarkAudioPlugin()
{
    delete mInternals;
}

// Drops the prepared sound as well, so the next block prepares it again in the format kept by
// then. The lock keeps process from mixing with it meanwhile.
void CQFWatermarkAudioPlugin::reset()
{
    mInternals->mLock.lock();
    mInternals->dropPreparedSound();
    mInternals->mPosition = 0;
    mInternals->mLock.unlock();
}

UInt32 CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundCount()
{
    return kBuiltInSoundCount;
}

CString CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(UInt32 index)
{
    return CString(sGetBuiltInSound(index, __func__).mFileName);
}

CString CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundDisplayNameAtIndex(UInt32 index)
{
    return CString(sGetBuiltInSound(index, __func__).mDisplayName);
}

// The flag and the name are set even when loading fails. Without an application there is no
// resource file to ask for, and the audio data is emptied.
bool CQFWatermarkAudioPlugin::loadBuiltInWatermarkSound(CQFWatermarkAudioPluginSettings& settings,
                                                        const CString& fileName)
{
    settings.mIsUsingBuiltIn = true;
    settings.mSoundName = fileName;
    CMacOSApplication* application = CMacOSApplication::getApplication();
    if (application == nullptr) {
        settings.mAudioData = CData();
        return false;
    }
    return sReadWatermarkSound(application->getResourceFile(fileName), settings.mAudioTrackMediaInfo,
                               settings.mAudioData);
}

bool CQFWatermarkAudioPlugin::loadWatermarkSoundFromFile(CQFWatermarkAudioPluginSettings& settings,
                                                         const CFileX& file)
{
    settings.mIsUsingBuiltIn = false;
    settings.mSoundName = file.getName();
    return sReadWatermarkSound(file, settings.mAudioTrackMediaInfo, settings.mAudioData);
}

// Raises short intervals to 0.01 s, 441 frames at 44100 Hz. A new level or interval keeps the
// prepared sound, because process reads both again for each block and the conversion does not
// depend on them.
void CQFWatermarkAudioPlugin::storeSettings(const CQFWatermarkAudioPluginSettings& settings)
{
    const CQFWatermarkAudioPluginSettings& current = getPluginSettings();
    CQFWatermarkAudioPluginSettings checked(settings);
    if (checked.mInterval.getSecondCount() < kMinimumIntervalSeconds)
        checked.mInterval = CTimeInfo(kMinimumIntervalSeconds);

    mInternals->mLock.lock();
    // Compared before the base stores the new settings, while current still gives the old ones.
    bool isStale = (checked.mIsUsingBuiltIn != current.mIsUsingBuiltIn) ||
            !(checked.mAudioTrackMediaInfo == current.mAudioTrackMediaInfo) ||
            !checked.mSoundName.equals(current.mSoundName, 0);
    TQFAudioPlugin::storeSettings(checked);
    if (isStale)
        mInternals->dropPreparedSound();
    mInternals->mLock.unlock();
}

// Pulls from the source outside the lock, then holds it from the position update to the end of
// mixing, so that neither the settings nor the prepared sound can change midway.
SError CQFWatermarkAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request,
                                        SMPUReadInfo& info, ReadProc readProc, void* context)
{
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    CQFWatermarkAudioPluginInternals& internals = *mInternals;
    const CAudioTrackMediaInfo& format = getKeptFormat();
    Float32 rate = format.getSampleRate(false);
    UInt32 frames = buffers.getAudioData(0)->getFrameCount();
    internals.mLock.lock();
    // A seek sets the position to the requested time, and adding the frames moves it just past
    // this block, as mix expects. At 44100 Hz a seek to 10 s with 1024 frames gives 441000 + 1024
    // = 442024.
    if (request.mMode == SMPUReadRequest::kModeSeek)
        internals.mPosition = CMPUSupport::getSampleCount(request.mTime, rate);
    internals.mPosition += frames;
    const CQFWatermarkAudioPluginSettings& settings = getPluginSettings();
    if (internals.mPreparedSound == nullptr)
        error = internals.prepareSound(settings, format);
    // Mixing waits until the position has passed one interval, so with 5 seconds the first sound
    // starts 5 seconds into the stream.
    UInt64 interval = (rate > 0.0f) ? CMPUSupport::getSampleCount(settings.mInterval, rate) : 0;
    // A 0-sample interval would divide by zero: such an interval marks nothing.
    if ((error == kNoError) && (interval > 0) && (internals.mPosition > interval))
        internals.mix(buffers, frames, internals.mPosition, interval, settings.mLevel, format.getChannelCount());
    internals.mLock.unlock();
    return error;
}
