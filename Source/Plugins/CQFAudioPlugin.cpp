/*
 * Handles the formats of the built-in plug-ins and guards the way into their processing. The
 * output format chosen through setAudioTrackOutFormat is kept as a copy, offered back as the input
 * format and read by members that need the rate or frame size. So the output has to be chosen
 * before the input formats are asked for.
 */
#include "CQFAudioPlugin.h"

#include "Assertions.h"
#include "CAudioPluginFamilyImages.h"
#include "CAudioTrackMediaInfo.h"
#include "CImageX.h"
#include "CMPUSupport.h"

namespace {

CAudioTrackMediaInfo* sNewOutputFormat(bool interleaved)
{
    return CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, interleaved);
}

CAudioTrackMediaInfo& sGetOutputFormat(bool interleaved)
{
    // Both formats are built once, on first use, and shared by the plug-ins of the same layout, so
    // nobody may change one through the pointer handed out.
    static CAudioTrackMediaInfo* const sFormats[2] = {sNewOutputFormat(false), sNewOutputFormat(true)};
    return *sFormats[interleaved ? 1 : 0];
}

} // namespace

struct CQFAudioPluginInternals {
    explicit CQFAudioPluginInternals(bool interleavedOutput) :
        mOutputFormat(sGetOutputFormat(interleavedOutput)), mKeptFormat(nullptr)
    {
        // Until an output format is chosen, the input offers the same general format as the
        // output.
        mKeptFormat = mOutputFormat;
    }

    CAudioTrackMediaInfo& mOutputFormat;
    CAudioTrackMediaInfo mKeptFormat;
};

CQFAudioPlugin::CQFAudioPlugin(const CDictionaryX& settings, bool interleavedOutput) :
    CAudioPlugin(settings), mInternals(new CQFAudioPluginInternals(interleavedOutput))
{
}

CQFAudioPlugin::~CQFAudioPlugin()
{
    delete mInternals;
}

CImageX CQFAudioPlugin::getFamilyIcon() const
{
    return CAudioPluginFamilyImages::getImage('QuFe');
}

void CQFAudioPlugin::getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    // The pointer leads into this plug-in: it dies with it, and a later setAudioTrackOutFormat
    // changes what it shows.
    formats.add(&mInternals->mKeptFormat);
}

void CQFAudioPlugin::getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    formats.add(&mInternals->mOutputFormat);
}

void CQFAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo& format)
{
    mInternals->mKeptFormat = format;
}

const CAudioTrackMediaInfo& CQFAudioPlugin::getKeptFormat() const
{
    return mInternals->mKeptFormat;
}

SError CQFAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                               const CAudioTrackMediaInfo& outFormat, CAudioDataArray& buffers,
                                               const SMPUReadRequest& request, SMPUReadInfo& info, ReadProc readProc,
                                               void* context)
{
    AssertFailIf(readProc == nullptr);
    // Members such as gain read the source straight into the output buffers, which leaves no step
    // where channel counts could be converted.
    AssertFailUnless(inFormat.getChannelCount() == outFormat.getChannelCount());
    return process(buffers, request, info, readProc, context);
}
