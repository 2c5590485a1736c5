#include "CSplitAudioFileRegistry.h"

#include <gtest/gtest.h>

TEST(CSplitAudioFileRegistryTests, TheBuiltInSets)
{
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), 9u);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(2), 2u);
    bool isDefault = false;
    const CSplitAudioFileExtensionSet* stereo = CSplitAudioFileRegistry::getExtensionSetAtIndex(1, &isDefault, 2);
    ASSERT_NE(stereo, nullptr);
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionsAsString(*stereo), CString("1,2"));
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionsAsString(*CSplitAudioFileRegistry::getDefaultExtensionSet(2)),
              CString("L,R"));
    EXPECT_TRUE(CSplitAudioFileRegistry::isDefaultExtensionSet(*CSplitAudioFileRegistry::getDefaultExtensionSet(2)));
    EXPECT_FALSE(CSplitAudioFileRegistry::isDefaultExtensionSet(*stereo));
    const CSplitAudioFileExtensionSet* surround = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 8);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionsAsString(*surround), CString("L,LC,C,RC,R,LS,RS,LFE"));
    EXPECT_EQ(CSplitAudioFileRegistry::getChannelMap(*surround), 0x0608);
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetAtIndex(2, nullptr, 2), nullptr);
    EXPECT_EQ(CSplitAudioFileRegistry::getDefaultExtensionSet(3), nullptr);
}
