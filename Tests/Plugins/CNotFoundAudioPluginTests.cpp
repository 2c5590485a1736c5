/*
 * Checks the placeholder that stands in for a plug-in the registry cannot provide: it keeps the
 * family, name and settings asked for but reports itself unavailable and refuses to process. The
 * first test gets it through the registry, the second builds it directly.
 */
#include "CNotFoundAudioPlugin.h"

#include "CAudioDataArray.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPU.h"
#include "CDictionaryX.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CNotFoundAudioPluginTests, ThePlaceholderKeepsWhatWasAskedFor)
{
    CDictionaryX settings;
    settings.setFloat32(CString("wet"), 0.5f);
    std::unique_ptr<CAudioPlugin> plugin(
            CAudioPluginRegistry::createAudioPluginInstance('VST ', CString("Reverb"), settings));
    EXPECT_EQ(plugin->getFamilyID(), (OSType) 'VST ');
    EXPECT_EQ(plugin->getName(), CString("Reverb"));
    EXPECT_FALSE(plugin->isAvailable());
    EXPECT_FALSE(plugin->canProcess());
    EXPECT_EQ(plugin->getMaximumSampleRate(), 0.0f);
    // Saving a chain whose plug-in is missing must store its settings back unchanged.
    EXPECT_EQ(plugin->getSettings(), settings);
    // Opening must succeed and leave the settings alone, as the next check shows.
    EXPECT_EQ(plugin->open(), kNoError);
    EXPECT_EQ(plugin->getSettings(), settings);

    // A copy must carry the settings too, or duplicating would lose them.
    std::unique_ptr<CPlugin> copy(plugin->duplicate());
    EXPECT_EQ(copy->getName(), CString("Reverb"));
    EXPECT_EQ(copy->getSettings(), settings);
}

TEST(CNotFoundAudioPluginTests, ThePlaceholderProcessesNothing)
{
    CNotFoundAudioPlugin plugin('AuUn', CString("Gone"), CDictionaryX());
    TPtrArray<CAudioTrackMediaInfo*> formats;
    plugin.getAudioTrackInFormats(formats);
    plugin.getAudioTrackOutFormats(formats);
    // Neither call may add a format: the placeholder offers no input or output.
    EXPECT_EQ(formats.getCount(), 0u);
    CAudioDataArray buffers(1, 64);
    SMPUReadInfo info;
    CAudioTrackMediaInfo format(nullptr);
    EXPECT_EQ(plugin.processAudioData(format, format, buffers, SMPUReadRequest::getDefault(), info, nullptr, nullptr),
              kUnimplementedError);
}
