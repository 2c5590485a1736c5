/*
 * Converts the stored linear gain factor to the slider's decibels and to the two text rows, and
 * back. Each row pairs a conversion for showing with one for typing, and the one for typing ends
 * in decibels, so that sFactor is the single way from the interface back to the stored factor.
 */
#include "QFGainAudioPluginUIViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "TQFAudioPluginUIUnit.h"

template class TQFChannelValueAudioPluginUIChannelView<SQFGainAudioPluginUITraits>;
template class TQFChannelValueAudioPluginUIViewController<SQFGainAudioPluginUITraits>;

namespace {

constexpr Float32 kReferenceLevel = 1.0F;

// The initializer is there for its call: bind() runs with this unit's static initialization.
const bool sBound = TQFAudioPluginUIUnit<CQFGainAudioPlugin, QFGainAudioPluginUIViewController>::bind();

double sDecibels(Float32 factor)
{
    return CAudioTrackMediaInfo::sLevelToDecibels(factor, kReferenceLevel);
}

Float32 sFactor(double decibels)
{
    return CAudioTrackMediaInfo::sDecibelsToLevel(static_cast<Float32>(decibels), kReferenceLevel);
}

double sPercent(Float32 factor)
{
    return CAudioTrackMediaInfo::sLevelToPercent(factor, kReferenceLevel);
}

// Zero percent and less have no decibels: minus infinity or not a number, which the slider bounds to its minimum.
double sDecibelsFromPercent(double percent)
{
    return sDecibels(CAudioTrackMediaInfo::sPercentToLevel(static_cast<Float32>(percent), kReferenceLevel));
}

// Typed decibels are already in the slider's unit.
double sSame(double value)
{
    return value;
}

CString sOneDecimal(double value)
{
    return CString(static_cast<Float32>(value), 0, 1);
}

} // namespace

const SQFChannelValueFormat& SQFGainAudioPluginUITraits::format()
{
    // Built on the first call and kept, so the reference stays valid. A typed 50 percent becomes
    // the level 0.5, about -6.0 dB on the slider, and sFactor gives 0.5 again.
    static const SQFChannelValueFormat sFormat{
            -60.0,
            12.0,
            sDecibels,
            sFactor,
            {{"dbValueTitle", "dbValueTitleTextField", "allChannelsDBValueTitleTextField", "dbValueTextField",
              "allChannelsDBValueTextField", sDecibels, sSame, sOneDecimal},
             {"percentValueTitle", "percentValueTitleTextField", "allChannelsPercentValueTitleTextField",
              "percentValueTextField", "allChannelsPercentValueTextField", sPercent, sDecibelsFromPercent,
              sOneDecimal}}};
    return sFormat;
}
