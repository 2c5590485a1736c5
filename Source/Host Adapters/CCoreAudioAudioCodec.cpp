/*
 * Decodes and encodes compressed audio through a CAudioConverter, with a static table that
 * registers the codec IDs served and picks a packet reader for each. When decoding, the converter
 * calls back for input, a reader takes whole packets from the stream into a staging block, and
 * float PCM comes out. When encoding, the caller's PCM block is staged, the converter pulls it
 * through a second callback, and a writer sends the resulting packets to the stream. Both
 * directions share one internals object, whose converter is made on first use. Encoding has to end
 * with performFinishEncode, which flushes the converter and fetches the magic cookie.
 */
#include "CCoreAudioAudioCodec.h"

#include "CAACAudioCodecEncodingSettings.h"
#include "CAVAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAudioConverter.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CCoreAudioServices.h"
#include "CData.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMPEGAudioStreamScanner.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

using Host::CAudioConverter;
using Host::SAudioBufferList;
using Host::SAudioStreamBasicDescription;
using Host::SAudioStreamPacketDescription;

class CCoreAudioCodecDecoder;
class CCoreAudioCodecEncoder;

namespace {

// Starting capacity of the staging block, and the smallest output buffer used when an encode is
// finished.
constexpr UInt32 kStagingSize = 16384;
// Packets that lie end to end in the file are read together, this many at most.
constexpr UInt32 kPacketsPerRead = 8;
// Status sEncodeInputProc returns when the staged block is used up but more will follow.
// pullAndWrite takes it as a pause, where any other nonzero status ends the encode with an error.
constexpr UInt32 kNoInputNow = 'depl';

// Picks the reader class in CCoreAudioAudioCodecInternals::setupForDecode. The VBR and MPEG kinds
// also make the input callback hand packet descriptions to the converter.
enum EPacketReader : UInt8 { kReaderVBR, kReaderCBR, kReaderCBRWithMagicCookie, kReaderMPEG };

// The WAVE format tag of MPEG Layer 3 after 'ms'.
constexpr UInt32 kMP3CBRCodecID = 0x6D730055;
// libavcodec's MPEG audio decoder puts this many frames before the first frame's own.
constexpr UInt32 kMPEGDecoderDelay = 529;

// One row serves two purposes: registration at start-up, and the later lookup that turns a codec
// ID into a converter format and a reader.
struct SCodecEntry {
    UInt32 mCodecID;
    const char* mName;
    // Encoders register with their settings initialiser; the others are decoders only.
    CAudioCodecEncodingSettings::InitializeProc mInitializeProc;
    // The converter's name for the format, which can differ from the codec ID: 'mp4a' becomes 'aac
    // ', and both MP3 rows share '.mp3'.
    UInt32 mFormatID;
    EPacketReader mReader;
};

// Declared ahead because the table below takes its address, while its body comes after sFindCodec.
void sInitializeLinuxAppleLosslessEncodingSettings(CAudioCodecEncodingSettings* settings);

// libavcodec encodes no AAC Low Delay, so 'aacl' is a decoder here.
const SCodecEntry kCodecs[] = {
        {'mp4a', "AAC Low Complexity", sInitAACAudioCodecEncodingSettings, 'aac ', kReaderVBR},
        {'aacl', "AAC Low Delay", nullptr, 'aacl', kReaderVBR},
        {'alaw', "ALaw 2:1", sInitializeALawMuLawEncodingSettings, 'alaw', kReaderCBR},
        {'ima4', "Apple IMA ADPCM 4:1", sInitializeIMAADPCMEncodingSettings, 'ima4', kReaderCBR},
        {'alac', "Apple Lossless", sInitializeLinuxAppleLosslessEncodingSettings, 'alac', kReaderVBR},
        {kMP3CBRCodecID, "MP3 CBR", nullptr, '.mp3', kReaderMPEG},
        {'.mp3', "MP3 VBR", nullptr, '.mp3', kReaderMPEG},
        {'QDM2', "QDesign Music 2", nullptr, 'QDM2', kReaderCBRWithMagicCookie},
        {'Qclp', "Qualcomm PureVoice\u2122", nullptr, 'Qclp', kReaderCBR},
        {'ulaw', "\u00B5Law 2:1", sInitializeALawMuLawEncodingSettings, 'ulaw', kReaderCBR},
};

// Returns null for an ID that has no row; both set-up methods answer that with kParameterError.
const SCodecEntry* sFindCodec(UInt32 codecID)
{
    for (const SCodecEntry& entry : kCodecs)
        if (entry.mCodecID == codecID)
            return &entry;

    return nullptr;
}

// libavcodec's lossless encoder stores at most 24 bits and 8 channels: the menus offer nothing it refuses, and
// repair turns 32 bits into 24.
void sInitializeLinuxAppleLosslessEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    // The general initialiser fills this scratch object, and the entries that pass the limits are
    // then copied across. The flags are copied as they are.
    CAudioCodecEncodingSettings all;
    all.mCodecID = settings->mCodecID;
    sInitializeAppleLosslessEncodingSettings(&all);
    settings->mAllowsUnchangedSampleRate = all.mAllowsUnchangedSampleRate;
    settings->mAllowsOtherSampleRate = all.mAllowsOtherSampleRate;
    settings->mAllowsPullUpPullDownSampleRates = all.mAllowsPullUpPullDownSampleRates;
    settings->mAllowsHighSampleRates = all.mAllowsHighSampleRates;
    settings->mAllowsUnchangedBits = all.mAllowsUnchangedBits;
    settings->mAllowsUnchangedChannels = all.mAllowsUnchangedChannels;
    CString name;
    for (UInt32 index = 0; index < CAudioCodec::getBitsCount(all); index++) {
        // The same name object is refilled for each entry, so it has to be passed on before the
        // next one is read.
        UInt8 bits = CAudioCodec::getBitsAtIndex(all, index, &name);
        if (bits <= 24)
            CAudioCodec::addBits(*settings, bits, name);
    }
    for (UInt32 index = 0; index < CAudioCodec::getChannelMapCount(all); index++) {
        UInt16 channelMap = CAudioCodec::getChannelMapAtIndex(all, index, &name);
        // The test is on the number of channels, not on the map's value: a map of 8 channels stays
        // and one of 9 is left out.
        if (CAudioTrackMediaInfo::sGetChannelCount(channelMap) <= 8)
            CAudioCodec::addChannelMap(*settings, channelMap, name);
    }
    // Sample rates are carried over without a filter.
    for (UInt32 index = 0; index < CAudioCodec::getSampleRateCount(all); index++) {
        Float32 sampleRate = CAudioCodec::getSampleRateAtIndex(all, index, &name);
        CAudioCodec::addSampleRate(*settings, sampleRate, name);
    }
}

// The speakers of a channel map, read from its layout name ("5.1 - C L R Ls Rs LFE"); empty when the map has no
// particular order or names a speaker the converter does not place.
std::vector<UInt8> sGetSpeakers(UInt16 channelMap)
{
    // Tokens are compared whole with these names, so "L" does not match "Ls" or "Lw".
    static const struct {
        const char* mName;
        Host::CAVAudioCodec::ESpeaker mSpeaker;
    } kSpeakers[] = {
            {"L", Host::CAVAudioCodec::kSpeakerL},     {"R", Host::CAVAudioCodec::kSpeakerR},
            {"C", Host::CAVAudioCodec::kSpeakerC},     {"LFE", Host::CAVAudioCodec::kSpeakerLFE},
            {"Ls", Host::CAVAudioCodec::kSpeakerLs},   {"Rs", Host::CAVAudioCodec::kSpeakerRs},
            {"Lc", Host::CAVAudioCodec::kSpeakerLc},   {"Rc", Host::CAVAudioCodec::kSpeakerRc},
            {"Cs", Host::CAVAudioCodec::kSpeakerCs},   {"Rls", Host::CAVAudioCodec::kSpeakerRls},
            {"Rrs", Host::CAVAudioCodec::kSpeakerRrs}, {"Lw", Host::CAVAudioCodec::kSpeakerLw},
            {"Rw", Host::CAVAudioCodec::kSpeakerRw},
    };
    // A map with a zero high byte, such as 0x0002, gives an empty list without its name being
    // looked at.
    if ((channelMap >> 8) == 0)
        return {};

    // The text is copied into a std::string so that it outlives the temporaries of this
    // expression.
    std::string name = CAudioTrackMediaInfo::sGetChannelMapName(channelMap).getCString().getBytes();
    size_t start = name.find(" - ");
    if (start == std::string::npos)
        return {};

    std::vector<UInt8> speakers;
    // Steps over the three characters of " - ". In "5.1 - C L R Ls Rs LFE" the separator is at 3,
    // so the first token starts at 6.
    size_t position = start + 3;
    while (position < name.size()) {
        size_t end = name.find(' ', position);
        std::string token = name.substr(position, (end == std::string::npos) ? std::string::npos : end - position);
        // An empty token, as two spaces in a row would give, or one that opens a parenthesis ends
        // the list. What was gathered so far still has to pass the count check below.
        if (token.empty() || (token[0] == '('))
            break;
        auto found = std::find_if(std::begin(kSpeakers), std::end(kSpeakers),
                                  [&](const auto& speaker) { return token == speaker.mName; });
        // One unknown speaker rejects the whole map, since a list with a hole would shift the
        // channels after it.
        if (found == std::end(kSpeakers))
            return {};
        speakers.push_back(found->mSpeaker);
        // Moves past the space, or to the end of the name after the last token, which stops the
        // loop.
        position = (end == std::string::npos) ? name.size() : end + 1;
    }
    // The list must name as many speakers as the map has channels, because the converter receives
    // a bare pointer with no length. The 5.1 example yields six entries for six channels.
    return (speakers.size() == CAudioTrackMediaInfo::sGetChannelCount(channelMap)) ? speakers : std::vector<UInt8>();
}

// Gives one reusable description per thread and direction. The codec returns pointers to it, so
// callers free nothing, but the next request for the same direction on that thread overwrites what
// they point to. Keeping the two directions apart lets a decoding and an encoding answer be held
// together.
CAudioTrackMediaInfo& sGetSharedInfo(bool decoding)
{
    static thread_local CAudioTrackMediaInfo sDecoding(nullptr);
    static thread_local CAudioTrackMediaInfo sEncoding(nullptr);
    return decoding ? sDecoding : sEncoding;
}

// Shared by all rows of the table. The ID passed here is kept by the internals and looked up again
// when a converter is set up.
CAudioCodec* sCreateCoreAudioAudioCodec(UInt32 codecID)
{
    return new CCoreAudioAudioCodec(codecID);
}

bool sRegisterCoreAudioCodecs()
{
    // The initialiser decides how a row is registered: with one, the codec is offered for encoding
    // too; without one, for decoding only.
    for (const SCodecEntry& entry : kCodecs) {
        if (entry.mInitializeProc != nullptr)
            CAudioCodecRegistry::registerAudioCodec(entry.mCodecID, CString(entry.mName), sCreateCoreAudioAudioCodec,
                                                    nullptr, entry.mInitializeProc);
        else
            CAudioCodecRegistry::registerAudioDecoder(entry.mCodecID, CString(entry.mName),
                                                      sCreateCoreAudioAudioCodec, nullptr);
    }
    // The value carries no information; it gives the constant below something to be initialised
    // with.
    return true;
}

// Registration happens as a side effect of initialising this constant. The table holds nothing but
// compile-time constants, so it is ready by then whatever the order of other static objects; the
// registry must accept calls at that stage too.
const bool sIsRegistered = sRegisterCoreAudioCodecs();

}

// MARK: Packet readers

// Reads whole packets of the stream for the converter.
class CCoreAudioCodecDecoder {
public:
    // Both arguments are kept by reference, so the codec and the stream description must outlive
    // the reader.
    CCoreAudioCodecDecoder(CAudioCodec& codec, const SAudioStreamBasicDescription& source) :
        mCodec(codec), mSource(source)
    {
    }
    virtual ~CCoreAudioCodecDecoder() = default;

    // Zero means that the reader does not recognise the stream by itself.
    virtual UInt32 canIDStream() { return 0; }
    // kUnimplementedError tells the codec's setupForDecode to work out the track's details from
    // the stream description instead.
    virtual SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags) { return kUnimplementedError; }
    // An empty cookie makes the set-up skip the 'dmgc' property.
    virtual CData getMagicCookie() { return CData(); }
    // Moves to the packet nearest the frame and sets the frame to that packet's first.
    virtual SError seekToFrame(UInt64& frame) = 0;
    // Must leave both the used byte count and the packet count set, since the input callback
    // passes them on to the converter. The end of the stream is reported as kEndOfDataError, not
    // as a failure.
    virtual SError readPackets(CAudioData& audioData) = 0;
    // Where each packet of the last read lies in it, or null when they are all of one size.
    virtual SAudioStreamPacketDescription* getPacketDescriptions() { return nullptr; }
    // The frames the stream holds, when its packets say so.
    virtual TOptional<UInt64> getFrameCount() { return TOptional<UInt64>(); }
    // Frames the decoder makes before the stream's first, dropped when decoding from the start; none said leaves
    // the converter's own.
    virtual TOptional<UInt32> getLeadingFrames() { return TOptional<UInt32>(); }

protected:
    // Rounds to the nearest packet boundary and moves the frame there. With 1024 frames per
    // packet, frame 1500 gives (1500 + 512) / 1024 = 1 and becomes 1024, while frame 1536 gives 2
    // and becomes 2048.
    UInt32 seekIndex(UInt64& frame) const
    {
        // Frames per packet may still be zero in the description; at least 1 keeps the division
        // valid.
        UInt32 framesPerPacket = std::max<UInt32>(mSource.mFramesPerPacket, 1);
        UInt64 index = (frame + (framesPerPacket / 2)) / framesPerPacket;
        frame = index * framesPerPacket;
        return (UInt32) std::min<UInt64>(index, UINT32_MAX);
    }

    CAudioCodec& mCodec;
    // Refers to the description held by the internals, not to a copy. The set-up refreshes that
    // description from the converter after the reader is made, and the reader then sees the real
    // packet sizes.
    const SAudioStreamBasicDescription& mSource;
};

class CCoreAudioCodecVBRDecoder : public CCoreAudioCodecDecoder {
public:
    using CCoreAudioCodecDecoder::CCoreAudioCodecDecoder;

    CData getMagicCookie() override { return mCodec.getMagicCookie(); }

    // From the start the dropped frames go through the converter; elsewhere the seek passes over them.
    SError seekToFrame(UInt64& frame) override
    {
        // The packet table counts the leading frames, the caller does not. With 2112 leading
        // frames and 1024 per packet, frame 5000 is media frame 7112, which rounds to packet 7 at
        // 7168, and the caller is told 7168 - 2112 = 5056.
        UInt64 leading = (frame == 0) ? 0 : getLeadingFrames().getValue(0);
        UInt64 media = frame + leading;
        mNextPacketIndex = seekIndex(media);
        frame = media - std::min(media, leading);
        return kNoError;
    }

    // One seek and one read for a run of packets, where each packet would cost a system call of each. The data
    // ends at a packet that starts past its last byte (a file cut between packets); a packet that starts inside
    // and runs past it is a read error, found before any buffer is sized from the table.
    SError readPackets(CAudioData& audioData) override
    {
        const TPtrArray<SAudioPacketInfo*>& table = getTable();
        UInt64 dataSize = mCodec.getDataSize();
        if ((mNextPacketIndex >= table.getCount()) || (table[mNextPacketIndex]->mByteOffset >= dataSize))
            return kEndOfDataError;

        // The run is anchored here: later packets join it while they follow on without a gap.
        const SAudioPacketInfo& first = *table[mNextPacketIndex];
        // Cannot wrap, because the test above has ended the read when the packet starts at or past
        // the end of the data.
        UInt64 left = dataSize - first.mByteOffset;
        if (first.mByteCount > left) {
            LogErrorCode(kFileXUnableToReadError,
                         CString("reading a packet of ") + CString(first.mByteCount) + CString(" bytes at ") +
                                 CString(first.mByteOffset) + CString(", of a stream of ") + CString(dataSize) +
                                 CString(" bytes"));
            return kFileXUnableToReadError;
        }
        UInt64 size = 0;
        mDescriptions.clear();
        // Packets at 1000, 1300 and 1500 of 300, 200 and 250 bytes become one run of 750 bytes
        // with start offsets 0, 300 and 500. If the next one starts at 1800 instead of 1750, the
        // run ends before it.
        for (UInt32 index = mNextPacketIndex; (index < table.getCount()) && (mDescriptions.size() < kPacketsPerRead);
             index++) {
            const SAudioPacketInfo& packet = *table[index];
            // The first packet passes all three tests, so the run holds at least one description;
            // the code below relies on that when it uses element 0. Subtracting from what is left,
            // instead of adding to offsets, keeps a huge size in the table from wrapping the
            // comparison.
            if ((packet.mByteOffset != first.mByteOffset + size) || (packet.mByteCount > left - size) ||
                (size + packet.mByteCount > UINT32_MAX))
                break;
            // Offsets count from the start of the run, as the converter sees the block and not the
            // file.
            mDescriptions.push_back({(SInt64) size, packet.mFrameCount, packet.mByteCount});
            size += packet.mByteCount;
        }
        // Into a view of exactly the run's size (a file reads a block's capacity), over a buffer that only grows.
        // A buffer the process cannot have fails the read, not the process.
        auto read = [&](UInt64 byteCount) {
            try {
                // Has to come before getBytes below, since making room may move the buffer.
                audioData.setByteCapacity((UInt32) byteCount, false);
            } catch (const std::bad_alloc&) {
                LogErrorCode(makePOSIXError(ENOMEM), CString("making room for ") + CString(byteCount) +
                                                             CString(" bytes of packets"));
                return makePOSIXError(ENOMEM);
            }
            CAudioData run(audioData.getBytes(), (UInt32) byteCount, 0, 0, 0);
            // The seek is part of the read, so a second attempt starts from the same place
            // whatever the first one did to the position.
            SError error = mCodec.seek(0, (SInt64) first.mByteOffset);
            if (error == kNoError)
                error = mCodec.read(run);
            // The read recorded its length in the view; the input callback looks at the staging
            // block, so the count is copied back.
            audioData.setUsedByteCount(run.getUsedByteCount());
            return error;
        };
        SError error = read(size);
        // A damaged table may place later packets past the end of the file: those before them still decode.
        if ((error != kNoError) && (mDescriptions.size() > 1)) {
            // Second attempt with the first packet alone. The dropped packets are not lost, as the
            // index has not moved yet and they are tried again on the next call.
            mDescriptions.erase(mDescriptions.begin() + 1, mDescriptions.end());
            error = read(first.mByteCount);
        }
        if (error != kNoError)
            return error;

        // A short read keeps the packets it holds whole, or the first one cut, as a read of it alone would.
        UInt32 used = audioData.getUsedByteCount();
        // For packets that end at 300, 500 and 750, a read of 600 bytes drops the last one and
        // keeps two.
        while ((mDescriptions.size() > 1) &&
               ((UInt64) mDescriptions.back().mStartOffset + mDescriptions.back().mDataByteSize > used))
            mDescriptions.pop_back();
        // With one packet left its size may still exceed what arrived: 200 bytes of a 300-byte
        // packet are described as 200.
        mDescriptions[0].mDataByteSize = std::min(mDescriptions[0].mDataByteSize, used);
        UInt32 frames = 0;
        for (const SAudioStreamPacketDescription& description : mDescriptions)
            frames += description.mVariableFramesInPacket;
        audioData.setFrameCount(frames);
        audioData.setPacketCount((UInt32) mDescriptions.size());
        // Advances by the packets kept and not by those asked for, so the next call begins with
        // the first one that was dropped.
        mNextPacketIndex += (UInt32) mDescriptions.size();
        return kNoError;
    }

    // Points into the vector that the next readPackets clears, so it is good for the current block
    // alone.
    SAudioStreamPacketDescription* getPacketDescriptions() override { return mDescriptions.data(); }

    // What the file says precedes the track, in place of the converter's own delay.
    TOptional<UInt32> getLeadingFrames() override { return mCodec.getFramesToDrop(); }

    // Adds up the packets' own frame counts, which allows for a short last packet. An empty table
    // yields a count of 0, not an absent one, and decode then reports the end of the data at once.
    TOptional<UInt64> getFrameCount() override
    {
        UInt64 frames = 0;
        for (const SAudioPacketInfo* packet : getTable())
            frames += packet->mFrameCount;
        return TOptional<UInt64>(frames);
    }

private:
    // The table does not change while the track is read, so it is asked for once.
    const TPtrArray<SAudioPacketInfo*>& getTable()
    {
        if (!mTable.hasValue())
            mTable = mCodec.getPacketTable();
        return *mTable;
    }

    // Table index of the next packet to read, set by seekToFrame and advanced by readPackets.
    UInt32 mNextPacketIndex = 0;
    // Optional, so that a table that is empty can be told from one not yet asked for.
    TOptional<TPtrArray<SAudioPacketInfo*>> mTable;
    std::vector<SAudioStreamPacketDescription> mDescriptions;
};

// Needs no packet table: positions follow from the packet size in the stream description, so both
// methods depend on the converter having filled that in. With no descriptions given, the converter
// takes the packets as equal in size.
class CCoreAudioCodecCBRDecoder : public CCoreAudioCodecDecoder {
public:
    using CCoreAudioCodecDecoder::CCoreAudioCodecDecoder;

    SError seekToFrame(UInt64& frame) override
    {
        // Held in 64 bits so that the product below does not overflow in long streams. With
        // packets of 34 bytes and 64 frames, frame 1000 rounds to packet 16, so the frame becomes
        // 1024 and the seek goes to byte 544.
        UInt64 index = seekIndex(frame);
        return mCodec.seek(0, (SInt64) (index * mSource.mBytesPerPacket));
    }

    SError readPackets(CAudioData& audioData) override
    {
        // Zero here means that no fixed packet size is known; the test comes before the divisions
        // by it.
        UInt32 packetSize = mSource.mBytesPerPacket;
        if (packetSize == 0)
            return kUnimplementedError;

        // Cuts the capacity down to whole packets so that a read does not end inside one: 16384
        // bytes with 34-byte packets become 481 * 34 = 16354.
        audioData.setByteCapacity((audioData.getByteCapacity() / packetSize) * packetSize, true);
        SError error = mCodec.read(audioData);
        if (error != kNoError)
            return error;

        // The division leaves a partial packet at the end of the stream out of the count.
        audioData.setPacketCount(audioData.getUsedByteCount() / packetSize);
        return kNoError;
    }
};

// Reads like its base and adds the cookie, which is set on the converter before it is asked for
// the packet size the base class needs.
class CCoreAudioCodecCBRWithMagicCookieDecoder : public CCoreAudioCodecCBRDecoder {
public:
    using CCoreAudioCodecCBRDecoder::CCoreAudioCodecCBRDecoder;

    CData getMagicCookie() override { return mCodec.getMagicCookie(); }
};

// Whole MPEG audio frames, found by the stream scanner, one per packet.
class CCoreAudioCodecMPEGDecoder : public CCoreAudioCodecDecoder {
public:
    // The scanner reaches the stream through the static callbacks below, with the codec's address
    // as their user data.
    CCoreAudioCodecMPEGDecoder(CAudioCodec& codec, const SAudioStreamBasicDescription& source) :
        CCoreAudioCodecDecoder(codec, source), mScanner({sGetSize, sSeek, sGetPosition, sRead, &codec})
    {
    }

    // A stream with a seek table is taken as the VBR codec and a valid one without as the CBR
    // codec; 0 means that the scanner found no MPEG audio.
    UInt32 canIDStream() override
    {
        return mScanner.hasSeekTable() ? '.mp3' : mScanner.isValid() ? kMP3CBRCodecID : 0;
    }

    // Describes the track from the scanner's findings, without a converter, and touches just the
    // fields asked for.
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags) override
    {
        if (infoFlags & CAudioCodec::kInfoBitDepth)
            track.setBitDepth(16);
        if (infoFlags & CAudioCodec::kInfoSampleRate)
            track.setSampleRate(mScanner.getSampleRate());
        // Channel mode 3 in an MPEG audio header is single channel; the other modes carry two.
        if (infoFlags & CAudioCodec::kInfoChannels)
            track.setChannels((mScanner.getChannelMode() == 3) ? 1 : 2);
        // Comes after the sample rate step, because the duration is expressed in the rate the
        // track holds at this point.
        if (infoFlags & CAudioCodec::kInfoDuration)
            track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, *getFrameCount(), track.getSampleRate(false));
        if (infoFlags & CAudioCodec::kInfoBitRate)
            track.setBitRate(mScanner.getBitRate());
        return kNoError;
    }

    // From the start the decoder's delay is dropped; elsewhere the seek passes over it instead.
    SError seekToFrame(UInt64& frame) override
    {
        // The caller's frames start after the delay, the scanner's samples before it. With an
        // encoder delay of 576 the offset is 576 + 529 = 1105, so frame 44100 is sought as sample
        // 45205.
        UInt64 sample = (frame == 0) ? 0 : frame + getLeadingFrames().getValue(0);
        return mScanner.seekToSample(sample);
    }

    SError readPackets(CAudioData& audioData) override { return mScanner.readFrame(audioData); }

    // The encoder's delay and padding are not the track's.
    TOptional<UInt64> getFrameCount() override
    {
        // For 115200 samples with a delay of 576 and a padding of 1000, the track has 113624
        // frames. Taking the smaller value below stops the subtraction from wrapping when the tag
        // claims more than the stream holds.
        UInt64 total = mScanner.getTotalSamples();
        UInt64 added = mScanner.hasEncoderDelay()
                               ? (UInt64) mScanner.getEncoderDelay() + mScanner.getEncoderPadding()
                               : 0;
        return TOptional<UInt64>(total - std::min(total, added));
    }

    TOptional<UInt32> getLeadingFrames() override
    {
        // Without a recorded delay this says 0 and not "none", so the converter's own default is
        // replaced and nothing is dropped.
        return TOptional<UInt32>(mScanner.hasEncoderDelay() ? mScanner.getEncoderDelay() + kMPEGDecoderDelay : 0);
    }

private:
    // The user data is the codec pointer the constructor gave to the scanner; the four callbacks
    // forward to it.
    static CAudioCodec& sCodec(void* userData) { return *static_cast<CAudioCodec*>(userData); }
    static UInt64 sGetSize(void* userData) { return sCodec(userData).getDataSize(); }
    static SError sSeek(void* userData, SInt32 whence, SInt64 offset) { return sCodec(userData).seek(whence, offset); }
    static UInt64 sGetPosition(void* userData) { return sCodec(userData).getPosition(); }
    static SError sRead(void* userData, CAudioData& audioData) { return sCodec(userData).read(audioData); }

    CMPEGAudioStreamScanner mScanner;
};

// MARK: Packet writers

// Takes the converter's output packets to the stream.
class CCoreAudioCodecEncoder {
public:
    virtual ~CCoreAudioCodecEncoder() = default;

    // Decides two things: how many packets performEncode asks for per pull, and whether
    // writePackets limits the frames it counts.
    virtual bool isVBR() const = 0;
    SError writePackets(CAudioCodec& codec, const SAudioStreamBasicDescription& destination,
                        const SAudioBufferList& buffers, UInt32 packetCount, CTimeInfo& position,
                        CTimeInfo& trackDuration)
    {
        // For variable packets the frames counted stop at the position's sample count. With 1024
        // per packet and a position of 2500, the third packet adds 2500 - 2048 = 452 and later
        // ones add 0, though their bytes are still written. The position must therefore cover the
        // input before its packets arrive.
        UInt64 frames = (UInt64) packetCount * destination.mFramesPerPacket;
        // Frames an encoder adds at the end are not the track's.
        if (isVBR() && (mFramesWritten + frames > position.getSampleCount()))
            frames = position.getSampleCount() - std::min(mFramesWritten, position.getSampleCount());
        // The output is interleaved in a single buffer, as pullAndWrite sets it up.
        const auto& buffer = buffers.mBuffers[0];
        CAudioData block(buffer.mData, buffer.mDataByteSize, buffer.mDataByteSize, packetCount, (UInt32) frames);
        SError error = codec.write(block);
        if (error != kNoError)
            return error;

        // The totals move on after a successful write, so a failed one leaves them matching what
        // reached the stream.
        trackDuration.addSampleCount((SInt64) frames);
        mPacketsWritten += packetCount;
        mFramesWritten += frames;
        return kNoError;
    }
    // Called once the last packet has been written, while the converter still exists.
    virtual SError finishEncode(CAudioConverter& converter) = 0;

    // Answered by getEncodingParameter.
    UInt32 mPacketsWritten = 0;
    // Empty until finishEncode has succeeded, and for fixed-size codecs throughout;
    // getEncodingSettings returns it.
    CData mMagicCookie;

private:
    UInt64 mFramesWritten = 0;
};

class CCoreAudioCodecVBREncoder : public CCoreAudioCodecEncoder {
public:
    bool isVBR() const override { return true; }

    // Asks for the cookie's size first and then its bytes. A failure of either query is logged but
    // not returned: the encode still succeeds, with mMagicCookie left empty.
    SError finishEncode(CAudioConverter& converter) override
    {
        UInt32 size = 0;
        SInt32 status = converter.getPropertyInfo('cmgc', &size, nullptr);
        if (status != 0) {
            LogErrorCode(makeOSStatusError(status), CString("getting magic cookie size"));
            return kNoError;
        }
        std::vector<UInt8> bytes(size);
        // The size goes in as the room available and comes back as the bytes filled, and the
        // cookie is made with that second value.
        status = converter.getProperty('cmgc', &size, bytes.data());
        if (status != 0)
            LogErrorCode(makeOSStatusError(status), CString("getting magic cookie"));
        else
            mMagicCookie = CData(bytes.data(), size);
        return kNoError;
    }
};

// Packets of one size need no cookie, so finishing has nothing to fetch.
class CCoreAudioCodecCBREncoder : public CCoreAudioCodecEncoder {
public:
    bool isVBR() const override { return false; }
    SError finishEncode(CAudioConverter& converter) override { return kNoError; }
};

// MARK: Codec

struct CCoreAudioAudioCodecInternals {
    explicit CCoreAudioAudioCodecInternals(CCoreAudioAudioCodec& codec, UInt32 codecID) :
        mCodec(codec), mCodecID(codecID)
    {
    }
    // The converter is owned through a plain pointer. Deleting it in the body means that it goes
    // before the reader, writer and buffers its callbacks use, which are destroyed as members
    // afterwards.
    ~CCoreAudioAudioCodecInternals() { delete mConverter; }

    // An empty speaker list is passed as null, meaning that no order is given. On failure both
    // stream descriptions are logged, since the status alone does not show which format was
    // refused.
    SError createConverter(const std::vector<UInt8>& speakers)
    {
        SInt32 status = CAudioConverter::create(mSource, mDestination, speakers.empty() ? nullptr : speakers.data(),
                                                &mConverter);
        if (status == 0)
            return kNoError;

        CCoreAudioServices::logStreamDescriptions(mSource, mDestination);
        return makeOSStatusError(status);
    }

    SError setupForDecode(const CAudioTrackMediaInfo& format);
    // The decoder's own leading frames are dropped only when decoding from the start.
    SError setLeadingFrames(UInt64 position);
    SError setupForEncode();
    // Pulls packets into a buffer of the size and writes them until a pull delivers none; 'depl' is no failure.
    SError pullAndWrite(UInt32 bufferSize, UInt32 packetsPerPull, CTimeInfo& position, CTimeInfo& trackDuration,
                        bool& delivered)
    {
        // Kept from block to block: a new buffer for every block would be allocated and cleared each time.
        if (mPullBuffer.size() < bufferSize)
            mPullBuffer.resize(bufferSize);
        if (mPullDescriptions.size() < packetsPerPull)
            mPullDescriptions.resize(packetsPerPull);
        while (true) {
            // The count and the buffer list are set up anew on each turn, because fill takes the
            // room available in them and leaves there what it produced.
            UInt32 packets = packetsPerPull;
            SAudioBufferList buffers{1, {{mDestination.mChannelsPerFrame, bufferSize, mPullBuffer.data()}}};
            SInt32 status = mConverter->fill(sEncodeInputProc, this, &packets, &buffers, mPullDescriptions.data());
            // 'depl' can arrive together with finished packets. Those are written and the loop
            // goes on until a pull brings none.
            if ((status != 0) && (status != (SInt32) kNoInputNow))
                return makeOSStatusError(status);
            if (packets == 0)
                return kNoError;

            // Set, but not cleared, here: the caller starts it as false.
            delivered = true;
            SError error = mWriter->writePackets(mCodec, mDestination, buffers, packets, position, trackDuration);
            if (error != kNoError)
                return error;
        }
    }

    static SInt32 sDecodeInputProc(CAudioConverter* converter, UInt32* packetCount, SAudioBufferList* data,
                                   SAudioStreamPacketDescription** descriptions, void* userData);
    static SInt32 sEncodeInputProc(CAudioConverter* converter, UInt32* packetCount, SAudioBufferList* data,
                                   SAudioStreamPacketDescription** descriptions, void* userData);

    CCoreAudioAudioCodec& mCodec;
    UInt32 mCodecID;
    // Null until a set-up has run. Decoding and encoding both test it to decide whether to set up,
    // so one codec object serves the direction that came first.
    CAudioConverter* mConverter = nullptr;
    // The input side of the converter: compressed when decoding, PCM when encoding. mDestination
    // is the reverse.
    SAudioStreamBasicDescription mSource{};
    SAudioStreamBasicDescription mDestination{};
    // Holds packets from the stream when decoding and the caller's PCM block when encoding. The
    // converter is given pointers into it.
    CAudioData mStaging{kStagingSize};
    // Descriptions made up by the input callback for a reader that has none of its own. Being
    // empty also marks a format that needs no descriptions.
    std::vector<SAudioStreamPacketDescription> mPacketDescriptions;
    std::vector<UInt8> mPullBuffer;
    std::vector<SAudioStreamPacketDescription> mPullDescriptions;
    std::unique_ptr<CCoreAudioCodecDecoder> mReader;
    // Track frame at which the next decoded block starts.
    UInt64 mDecodePosition = 0;
    // Without a value, decode does not limit its output and stops when the stream runs out.
    TOptional<UInt64> mTrackFrames;
    // Tells the encoding callback what an empty staging block means: true for a wait between
    // blocks, false for the end of the input.
    bool mMoreInput = false;
    // A failure of the encoding set-up's queries, answered when the first pull delivers nothing.
    SError mSetupError = kNoError;
    SError mStreamError = kNoError;
    // Read when the converter is set up, so settings that arrive after the first block have no
    // effect on it.
    CData mEncodingSettings;
    // Made by setupForEncode and null before that or when decoding, which is why the public
    // getters test it.
    std::unique_ptr<CCoreAudioCodecEncoder> mWriter;
};

// Sets up in a fixed order: reader, converter, cookie, then the refreshed input description. The
// frame count and the leading frames come last, since they are asked of the finished reader.
SError CCoreAudioAudioCodecInternals::setupForDecode(const CAudioTrackMediaInfo& format)
{
    const SCodecEntry* entry = sFindCodec(mCodecID);
    if (entry == nullptr)
        return kParameterError;

    // The zero sizes are left for the converter to fill in through 'acid' below. Lossless starts
    // with 4096 frames per packet.
    mSource = {format.getSampleRate(false), entry->mFormatID, 0, 0, (mCodecID == 'alac') ? 4096u : 0u, 0,
               format.getChannelCount(), 0, 0};
    // Replaces a reader that canIDStream may have left behind.
    switch (entry->mReader) {
        case kReaderVBR: mReader = std::make_unique<CCoreAudioCodecVBRDecoder>(mCodec, mSource); break;
        case kReaderCBR: mReader = std::make_unique<CCoreAudioCodecCBRDecoder>(mCodec, mSource); break;
        case kReaderCBRWithMagicCookie:
            mReader = std::make_unique<CCoreAudioCodecCBRWithMagicCookieDecoder>(mCodec, mSource);
            break;
        case kReaderMPEG: mReader = std::make_unique<CCoreAudioCodecMPEGDecoder>(mCodec, mSource); break;
    }
    bool describesPackets = (entry->mReader == kReaderVBR) || (entry->mReader == kReaderMPEG);
    // One element marks a format with described packets and none marks a fixed-size one; the
    // callback enlarges the list when it needs more.
    mPacketDescriptions.assign(describesPackets ? 1 : 0, SAudioStreamPacketDescription{});
    // The output keeps the track's sample rate and channels, so the converter decodes without
    // resampling or mixing.
    CAudioTrackMediaInfo pcm(nullptr);
    pcm.setCodecTypeID('fPCM');
    pcm.setBitDepth(32);
    pcm.setSampleRate(format.getSampleRate(false));
    pcm.setChannels(format.getChannels());
    pcm.setBigEndian(format.isBigEndian());
    mDestination = CCoreAudioServices::makeLinearPCMDescription(pcm, true);
    SError error = createConverter(sGetSpeakers(format.getChannels()));
    if (error != kNoError)
        return error;

    // The cookie goes in before the description is queried, so that the converter can answer with
    // what the cookie tells it.
    CData cookie = mReader->getMagicCookie();
    if (!cookie.isEmpty()) {
        SInt32 status = mConverter->setProperty('dmgc', cookie.getSize(), cookie.getBytePtr());
        if (status != 0) {
            LogErrorCode(makeOSStatusError(status), CString("setting decompression magic cookie"));
            return makeOSStatusError(status);
        }
    }
    // Overwrites mSource in place, which the reader refers to. Without this step fixed-size
    // readers would have a packet size of 0, and seeking would lack the frames per packet.
    UInt32 size = sizeof(mSource);
    SInt32 status = mConverter->getProperty('acid', &size, &mSource);
    if (status != 0) {
        LogErrorCode(makeOSStatusError(status), CString("getting updated input stream description"));
        return makeOSStatusError(status);
    }
    mTrackFrames = mReader->getFrameCount();
    // Decoding may begin without a seek, so the state for the start of the track is set here.
    return setLeadingFrames(0);
}

// Does nothing when the reader names no count. After a seek away from the start it sets 0, as the
// reader has already moved past the leading frames and dropping them again would lose audio.
SError CCoreAudioAudioCodecInternals::setLeadingFrames(UInt64 position)
{
    TOptional<UInt32> leading = mReader->getLeadingFrames();
    if (!leading.hasValue())
        return kNoError;

    // 'prim' takes a pair: leading frames, then trailing frames.
    UInt32 frames[2] = {(position == 0) ? *leading : 0, 0};
    SInt32 status = mConverter->setProperty('prim', sizeof(frames), frames);
    return (status == 0) ? kNoError : makeOSStatusError(status);
}

// Called by the converter when it needs input. It reads one batch of packets into the staging
// block and lends the converter pointers to it, which hold until the next call clears the block.
SInt32 CCoreAudioAudioCodecInternals::sDecodeInputProc(CAudioConverter* converter, UInt32* packetCount,
                                                       SAudioBufferList* data,
                                                       SAudioStreamPacketDescription** descriptions, void* userData)
{
    auto& internals = *static_cast<CCoreAudioAudioCodecInternals*>(userData);
    CAudioData& staging = internals.mStaging;
    staging.clear();
    SError error = internals.mReader->readPackets(staging);
    // The end of the data goes to the converter as zero packets with status 0, so that it can
    // drain what it still holds.
    if (error == kEndOfDataError)
        staging.clear();
    UInt32 packets = staging.getPacketCount();
    *packetCount = packets;
    data->mBuffers[0].mData = staging.getBytes();
    data->mBuffers[0].mDataByteSize = staging.getUsedByteCount();
    if (descriptions != nullptr) {
        *descriptions = nullptr;
        // Asked for after the read, as the reader's descriptions belong to its latest batch.
        SAudioStreamPacketDescription* described = internals.mReader->getPacketDescriptions();
        if (!internals.mPacketDescriptions.empty() && (packets != 0) && (described != nullptr))
            *descriptions = described;
        else if (!internals.mPacketDescriptions.empty() && (packets != 0)) {
            if (internals.mPacketDescriptions.size() < packets)
                internals.mPacketDescriptions.resize(packets);
            // The bytes are shared equally among the packets. The MPEG reader delivers one frame
            // per read, so its packet takes the whole block.
            UInt32 size = staging.getUsedByteCount() / packets;
            for (UInt32 index = 0; index < packets; index++)
                internals.mPacketDescriptions[index] = {(SInt64) index * size, 0, size};
            *descriptions = internals.mPacketDescriptions.data();
        }
    }
    if ((error == kNoError) || (error == kEndOfDataError))
        return 0;

    // The converter passes the status back; the stream's own error is kept whole for the caller.
    internals.mStreamError = error;
    // The converter's callback status has room for a plain code only; decode looks at mStreamError
    // before the converter's status.
    return (SInt32) getErrorCode(error);
}

// Sets up the converter and writer from the codec's current PCM format. Failures of the two
// queries near the end do not stop it: they are kept in mSetupError and come out if the first
// blocks yield no packets.
SError CCoreAudioAudioCodecInternals::setupForEncode()
{
    const CAudioTrackMediaInfo& format = mCodec.getAudioTrackMediaInfo();
    UInt32 typeID = format.getCodecTypeID();
    // The second argument is true for the two floating-point types, so other PCM is described as
    // integer.
    mSource = CCoreAudioServices::makeLinearPCMDescription(format, (typeID == 'fPCM') || (typeID == 'fl32'));
    const SCodecEntry* entry = sFindCodec(mCodecID);
    if (entry == nullptr)
        return kParameterError;

    // Sizes stay 0 until the converter reports them through 'acod'.
    mDestination = {format.getSampleRate(false), entry->mFormatID, 0, 0, 0, 0, format.getChannelCount(), 0, 0};
    if ((mCodecID == 'mp4a') || (mCodecID == 'aacl') || (mCodecID == 'alac'))
        mWriter = std::make_unique<CCoreAudioCodecVBREncoder>();
    else if ((mCodecID == 'alaw') || (mCodecID == 'ima4') || (mCodecID == 'ulaw'))
        mWriter = std::make_unique<CCoreAudioCodecCBREncoder>();
    else
        return kParameterError;

    SError error = createConverter(sGetSpeakers(format.getChannels()));
    if (error != kNoError)
        return error;

    // A refused setting is logged and otherwise ignored, so encoding continues without it.
    auto setProperty = [this](UInt32 propertyID, UInt32 value, const char* when) {
        SInt32 status = mConverter->setProperty(propertyID, sizeof(value), &value);
        if (status != 0)
            LogErrorCode(makeOSStatusError(status), CString(when));
    };
    if ((mCodecID == 'mp4a') || (mCodecID == 'aacl')) {
        CAACLCAudioCodecEncodingSettings settings;
        sGetAACLCAudioCodecEncodingSettings(settings, mEncodingSettings);
        setProperty('acbf', (UInt32) settings.mBitRateControlMode, "setting compression bit rate method");
        setProperty('brat', (UInt32) settings.mBitRate, "setting compression target bit rate");
        setProperty('cdqu', settings.mQuality, "setting compression quality");
    }
    mSetupError = kNoError;
    UInt32 size = sizeof(mDestination);
    // Supplies the frames per packet that writePackets multiplies by, and the packet size that
    // sets the buffer for fixed-size codecs.
    SInt32 status = mConverter->getProperty('acod', &size, &mDestination);
    if (status != 0) {
        mSetupError = makeOSStatusError(status);
        LogErrorCode(mSetupError, CString("getting updated output description"));
    }
    // Variable packets have no single size, so mBytesPerPacket takes the largest output packet
    // instead. performEncode and performFinishEncode use it as the buffer size.
    if (mWriter->isVBR()) {
        size = sizeof(UInt32);
        status = mConverter->getProperty('xops', &size, &mDestination.mBytesPerPacket);
        if (status != 0) {
            mSetupError = makeOSStatusError(status);
            LogErrorCode(mSetupError, CString("getting max bytes per packet"));
        }
    }
    mMoreInput = true;
    return kNoError;
}

// Offers the staged block once. The first call hands over its frames, one PCM packet per frame,
// and clears the block, so the next call finds it empty.
SInt32 CCoreAudioAudioCodecInternals::sEncodeInputProc(CAudioConverter* converter, UInt32* packetCount,
                                                       SAudioBufferList* data,
                                                       SAudioStreamPacketDescription** descriptions, void* userData)
{
    auto& internals = *static_cast<CCoreAudioAudioCodecInternals*>(userData);
    CAudioData& staging = internals.mStaging;
    *packetCount = staging.getFrameCount();
    data->mBuffers[0].mData = staging.getBytes();
    data->mBuffers[0].mDataByteSize = staging.getUsedByteCount();
    // Noted before clear() below resets the count.
    bool empty = staging.getFrameCount() == 0;
    staging.clear();
    // With more blocks to come, an empty one gives 'depl' and the converter keeps its partial
    // packet. After performFinishEncode has started it gives 0 with no packets, which the
    // converter takes as the end.
    return (empty && internals.mMoreInput) ? (SInt32) kNoInputNow : 0;
}

CCoreAudioAudioCodec::CCoreAudioAudioCodec(UInt32 codecID) :
    mInternals(new CCoreAudioAudioCodecInternals(*this, codecID))
{
}

CCoreAudioAudioCodec::~CCoreAudioAudioCodec()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CCoreAudioAudioCodec::getDecodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    // The shared object may hold an earlier answer, so it is reset before the fields are set.
    CAudioTrackMediaInfo& info = sGetSharedInfo(true);
    info = CAudioTrackMediaInfo(nullptr);
    info.setCodecTypeID('fPCM');
    info.setBitDepth(32);
    info.setSampleRate(track.getSampleRate(false));
    info.setChannels(track.getChannels());
    return TPtrArray<CAudioTrackMediaInfo*>(&info);
}

// An existing converter is kept, so a later call does not rebuild the set-up for a new format.
void CCoreAudioAudioCodec::setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    setEncodingAudioTrackMediaInfo(info);
    // A failure here shows again when decode retries the set-up.
    if (mInternals->mConverter == nullptr)
        mInternals->setupForDecode(info);
}

UInt32 CCoreAudioAudioCodec::canIDStream()
{
    // Scans the stream as MPEG audio, whatever codec ID this object was made with.
    auto reader = std::make_unique<CCoreAudioCodecMPEGDecoder>(*this, mInternals->mSource);
    UInt32 codecID = reader->canIDStream();
    // Keeping the successful reader lets setupForDecode describe the track from the same scan.
    if (codecID != 0)
        mInternals->mReader = std::move(reader);
    return codecID;
}

SError CCoreAudioAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags,
                                            CMetadataValueStorage* metadata)
{
    // A reader that knows its stream (made by canIDStream) describes the track itself.
    if (mInternals->mReader != nullptr) {
        // A reader that answers here ends the call before any converter is made; decode makes it
        // later, along with a fresh reader.
        SError answer = mInternals->mReader->setupForDecode(track, infoFlags);
        if (answer != kUnimplementedError)
            return answer;
    }
    SError error = mInternals->setupForDecode(track);
    if (error != kNoError)
        return error;

    // Asked again because the set-up has just made a new reader, which may know its stream.
    SError answer = mInternals->mReader->setupForDecode(track, infoFlags);
    if (answer != kUnimplementedError)
        return answer;

    const SAudioStreamBasicDescription& source = mInternals->mSource;
    // Without a fixed packet size the length cannot be worked out from the byte count, so the
    // track is left as it is.
    if (source.mBytesPerPacket == 0)
        return kNoError;

    // Dividing first drops a partial last packet: 3410 bytes in packets of 34 bytes and 64 frames
    // are 100 packets, or 6400 frames.
    UInt64 frames = (getDataSize() / source.mBytesPerPacket) * source.mFramesPerPacket;
    Float32 sampleRate = track.getSampleRate(false);
    if (infoFlags & kInfoDuration)
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, frames, sampleRate);
    // Bits divided by seconds, computed in double so that the product does not overflow. One byte
    // per frame at 8000 Hz comes to 64000. An empty stream is skipped to avoid dividing by zero.
    if ((infoFlags & kInfoBitRate) && (frames != 0))
        track.setBitRate((UInt32) (((double) sampleRate * (double) getDataSize() * 8.0) / (double) frames));
    return kNoError;
}

// Fills the caller's block with float PCM from the current position, after setting up and seeking
// where needed. The block's time, frame count and used bytes describe what was actually produced.
SError CCoreAudioAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    CCoreAudioAudioCodecInternals& internals = *mInternals;
    if (internals.mConverter == nullptr) {
        SError error = internals.setupForDecode(getAudioTrackMediaInfo());
        if (error != kNoError)
            return error;
    }
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        // Discards what the converter buffered from the old position before packets from the new
        // one reach it.
        internals.mConverter->reset();
        internals.mDecodePosition = request.mTime.getSampleCount();
        // May move the position to a packet boundary, so the leading frames are set afterwards,
        // from the result and not from the requested time.
        SError error = internals.mReader->seekToFrame(internals.mDecodePosition);
        if (error == kNoError)
            error = internals.setLeadingFrames(internals.mDecodePosition);
        if (error != kNoError)
            return error;
    }

    Float32 sampleRate = getAudioTrackMediaInfo().getSampleRate(false);
    // Taken before the position advances, so the block carries the time of its first frame,
    // including any shift the seek made.
    audioData.getTimeInfo() = CTimeInfo(CTimeInfo::kFormatSamples, internals.mDecodePosition, sampleRate);
    UInt32 frameSize = std::max<UInt32>(internals.mDestination.mBytesPerPacket, 1);
    // For stereo float a frame is 8 bytes, so 32768 bytes have room for 4096 frames. In a track of
    // 10000 frames at position 8192, the limit below lowers that to 1808.
    UInt32 packets = audioData.getByteCapacity() / frameSize;
    // Nothing past the track's duration, which ends inside the last packet.
    if (internals.mTrackFrames.hasValue())
        packets = (UInt32) std::min<UInt64>(packets, *internals.mTrackFrames -
                                                             std::min(*internals.mTrackFrames,
                                                                      internals.mDecodePosition));
    SAudioBufferList buffers{1, {{internals.mDestination.mChannelsPerFrame, audioData.getByteCapacity(),
                                  audioData.getBytes()}}};
    // Cleared so that an error from an earlier block is not reported again for this one.
    internals.mStreamError = kNoError;
    // At the end of the track the converter is not called, and the zero count leads to
    // kEndOfDataError below.
    SInt32 status = (packets == 0) ? 0
                                   : internals.mConverter->fill(CCoreAudioAudioCodecInternals::sDecodeInputProc,
                                                                &internals, &packets, &buffers, nullptr);
    // fill has replaced the requested count with the one delivered.
    UInt32 frames = packets * internals.mDestination.mFramesPerPacket;
    audioData.setUsedByteCount(frames * frameSize);
    audioData.setFrameCount(frames);
    audioData.setPacketCount(frames);
    internals.mDecodePosition += frames;
    // Comes first because the converter's status holds just the code of the same failure.
    if (internals.mStreamError != kNoError)
        return internals.mStreamError;
    if (frames == 0)
        return kEndOfDataError;

    return (status == 0) ? kNoError : makeOSStatusError(status);
}

TPtrArray<CAudioTrackMediaInfo*> CCoreAudioAudioCodec::getEncodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    CAudioTrackMediaInfo& info = sGetSharedInfo(false);
    info = CAudioTrackMediaInfo(nullptr);
    bool lossless = track.getCodecTypeID() == 'alac';
    // The lossless encoder is offered integer samples at the track's own bit depth, and the others
    // 32-bit float.
    info.setCodecTypeID(lossless ? 'NONE' : 'fPCM');
    info.setBitDepth(lossless ? track.getBitDepth() : 32);
    info.setSampleRate(track.getSampleRate(false));
    info.setChannels(track.getChannels());
    return TPtrArray<CAudioTrackMediaInfo*>(&info);
}

void CCoreAudioAudioCodec::setEncodingSettings(const CData& settings)
{
    mInternals->mEncodingSettings = settings;
}

UInt32 CCoreAudioAudioCodec::getEncodingParameter()
{
    return (mInternals->mWriter != nullptr) ? mInternals->mWriter->mPacketsWritten : 0;
}

// Reports the leading frames of the converter's 'prim' pair. The answer is 0 when nothing has been
// set up for encoding or the query fails.
UInt32 CCoreAudioAudioCodec::getEncoderDelay()
{
    UInt32 frames[2] = {0, 0};
    UInt32 size = sizeof(frames);
    if ((mInternals->mWriter == nullptr) || (mInternals->mConverter == nullptr) ||
        (mInternals->mConverter->getProperty('prim', &size, frames) != 0))
        return 0;

    return frames[0];
}

// The cookie is fetched at the end of the encode, so before performFinishEncode this is empty.
CData CCoreAudioAudioCodec::getEncodingSettings()
{
    return (mInternals->mWriter != nullptr) ? mInternals->mWriter->mMagicCookie : CData();
}

SError CCoreAudioAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                           CTimeInfo& trackDuration)
{
    CCoreAudioAudioCodecInternals& internals = *mInternals;
    if (internals.mConverter == nullptr) {
        SError error = internals.setupForEncode();
        if (error != kNoError)
            return error;
    }
    // The block waits here until the converter asks for it through sEncodeInputProc during the
    // pulls below.
    internals.mStaging = audioData;

    // Whole blocks at once for fixed-size packets; one packet per pull for variable ones.
    const SAudioStreamBasicDescription& source = internals.mSource;
    bool isVBR = internals.mWriter->isVBR();
    // Counts the PCM frames the block has room for: 32768 bytes at 4 bytes per frame make 8192. An
    // output packet covers at least one frame, so this many output packets is room enough for the
    // block.
    UInt32 sourcePackets = audioData.getByteCapacity() / std::max<UInt32>(source.mBytesPerPacket, 1);
    UInt32 packetSize = internals.mDestination.mBytesPerPacket;
    bool delivered = false;
    SError error = isVBR ? internals.pullAndWrite(packetSize, 1, encodedDuration, trackDuration, delivered)
                         : internals.pullAndWrite(sourcePackets * packetSize, sourcePackets, encodedDuration,
                                                  trackDuration, delivered);
    if (error != kNoError)
        return error;

    // No packet is normal while the encoder is still gathering input, and mSetupError is then
    // kNoError. If a set-up query failed, this is where its error comes out.
    return delivered ? kNoError : internals.mSetupError;
}

SError CCoreAudioAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    CCoreAudioAudioCodecInternals& internals = *mInternals;
    // An encoder that never had a block still makes its (empty) stream and its cookie.
    if (internals.mConverter == nullptr) {
        SError error = internals.setupForEncode();
        if (error != kNoError)
            return error;
    }
    // Must change before the pull: with it still true the empty block would answer 'depl', and the
    // converter would hold back its last packets.
    internals.mMoreInput = false;
    internals.mStaging.clear();

    // A lossless packet can be larger than 16384 bytes; the buffer takes the largest the converter makes.
    UInt32 bufferSize = std::max<UInt32>(kStagingSize, internals.mDestination.mBytesPerPacket);
    bool delivered = false;
    // Flushes the converter one packet at a time until it has nothing left.
    SError error = internals.pullAndWrite(bufferSize, 1, encodedDuration, trackDuration, delivered);
    if (error != kNoError)
        return error;

    // Comes after the flush, so the cookie is read when the encoder has taken in the whole input.
    return internals.mWriter->finishEncode(*internals.mConverter);
}
