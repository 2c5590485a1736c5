/*
 * Supplies the value format of the DC-offset interface and binds the interface to its plug-in
 * class, while the rows and the controller come from shared templates instantiated here.
 */
#include "QFDCOffsetAudioPluginUIViewController.h"

#include "TQFAudioPluginUIUnit.h"

template class TQFChannelValueAudioPluginUIChannelView<SQFDCOffsetAudioPluginUITraits>;
template class TQFChannelValueAudioPluginUIViewController<SQFDCOffsetAudioPluginUITraits>;

namespace {

// Runs during static initialization, before any interface is asked for.
const bool sBound = TQFAudioPluginUIUnit<CQFDCOffsetAudioPlugin, QFDCOffsetAudioPluginUIViewController>::bind();

double sOffset(Float32 offset)
{
    return offset;
}

Float32 sStoredOffset(double offset)
{
    return static_cast<Float32>(offset);
}

double sSame(double value)
{
    return value;
}

CString sTwoDecimals(double offset)
{
    return CString::make("%0.2f", offset);
}

} // namespace

const SQFChannelValueFormat& SQFDCOffsetAudioPluginUITraits::format()
{
    // Built on the first call and kept until the program ends, so controls may hold a reference to
    // it. Slider, field and value share one unit: 0.256 is shown as 0.26, and a typed 1.5 is
    // bounded to 1.
    static const SQFChannelValueFormat sFormat{
            -1.0,
            1.0,
            sOffset,
            sStoredOffset,
            {{"valueTitle", "valueTitleTextField", "allChannelsValueTitleTextField", "valueTextField",
              "allChannelsValueTextField", sOffset, sSame, sTwoDecimals}}};
    return sFormat;
}
