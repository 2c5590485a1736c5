// What the engine's users of the platform converter share: the stream description of a linear PCM track format,
// and the log of the two descriptions a converter could not be made for.

#pragma once

#include "BasicTypes.h"

class CAudioTrackMediaInfo;
namespace Host {
struct SAudioStreamBasicDescription;
}

class CCoreAudioServices {
public:
    // Packed, signed integer or float samples of the format's depth, its byte order and its channels, one buffer
    // per channel when the format is not interleaved (one channel always counts as interleaved).
    static Host::SAudioStreamBasicDescription makeLinearPCMDescription(const CAudioTrackMediaInfo& format,
                                                                       bool isFloat);
    // "Source ASBD:" and eight lines for the source, "Destination ASBD:" and eight lines for the destination.
    static void logStreamDescriptions(const Host::SAudioStreamBasicDescription& source,
                                      const Host::SAudioStreamBasicDescription& destination);
};
