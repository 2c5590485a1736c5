/*
 * Turns a track format into the stream description that the platform's audio converter takes, and
 * writes such descriptions to the log, one field per line. Both jobs are stateless: the
 * description is returned by value, and the log helper only reads what it is given.
 */
#include "CCoreAudioServices.h"

#include "CAudioConverter.h"
#include "CAudioTrackMediaInfo.h"
#include "CLogServices.h"
#include "CString.h"

using Host::CAudioConverter;
using Host::SAudioStreamBasicDescription;

namespace {

void sLogDescription(const SAudioStreamBasicDescription& description)
{
    // The format ID is four characters packed into one word, the first in the highest byte:
    // 0x6C70636D prints as 'lpcm'.
    UInt32 formatID = description.mFormatID;
    CString code = CString::make("'%c%c%c%c'", (char) (formatID >> 24), (char) (formatID >> 16), (char) (formatID >> 8),
                                 (char) formatID);
    CLogServices::logMessage(CString::make("\tSample Rate:        %.0f", description.mSampleRate));
    CLogServices::logMessage(CString("\tFormat ID:          ") + code);
    CLogServices::logMessage(CString::make("\tFormat Flags:       0x%X", description.mFormatFlags));
    CLogServices::logMessage(CString::make("\tBytes per Packet:   %u", description.mBytesPerPacket));
    CLogServices::logMessage(CString::make("\tFrames per Packet:  %u", description.mFramesPerPacket));
    CLogServices::logMessage(CString::make("\tBytes per Frame:    %u", description.mBytesPerFrame));
    CLogServices::logMessage(CString::make("\tChannels per Frame: %u", description.mChannelsPerFrame));
    CLogServices::logMessage(CString::make("\tBits per Channel:   %u", description.mBitsPerChannel));
}

}

SAudioStreamBasicDescription CCoreAudioServices::makeLinearPCMDescription(const CAudioTrackMediaInfo& format,
                                                                          bool isFloat)
{
    UInt32 bits = format.getBitDepth();
    UInt32 channels = format.getChannelCount();
    // With one channel both layouts are the same bytes, so mono never gets the non-interleaved
    // flag.
    bool interleaved = format.isInterleaved() || (channels == 1);
    UInt32 flags = (isFloat ? CAudioConverter::kFormatFlagIsFloat : CAudioConverter::kFormatFlagIsSignedInteger) |
                   (format.isBigEndian() ? (UInt32) CAudioConverter::kFormatFlagIsBigEndian : 0) |
                   (interleaved ? 0 : (UInt32) CAudioConverter::kFormatFlagIsNonInterleaved) |
                   CAudioConverter::kFormatFlagIsPacked;
    // A frame is counted per buffer, not over all channels: 24-bit stereo takes 3 * 2 = 6 bytes
    // interleaved, but 3 in each of two separate buffers.
    UInt32 bytesPerFrame = (bits / 8) * (interleaved ? channels : 1);
    // Linear PCM has one frame per packet, so the bytes per packet and per frame are the same
    // number. The channel count stays the full one even when each buffer holds a single channel.
    return {format.getSampleRate(false), CAudioConverter::kFormatLinearPCM, flags, bytesPerFrame, 1, bytesPerFrame,
            channels, bits, 0};
}

void CCoreAudioServices::logStreamDescriptions(const SAudioStreamBasicDescription& source,
                                               const SAudioStreamBasicDescription& destination)
{
    CLogServices::logMessage(CString("Source ASBD:"));
    sLogDescription(source);
    CLogServices::logMessage(CString("Destination ASBD:"));
    sLogDescription(destination);
}
