#include "CAudioCodecNames.h"

#include "CString.h"

#include <gtest/gtest.h>

// The media model alone links no codec, so every ID is unknown.
TEST(CAudioCodecNamesTests, WithoutTheCodecsEveryIDIsUnknown)
{
    for (UInt32 codecID : {(UInt32) 'NONE', (UInt32) 'fPCM', 0u})
        EXPECT_EQ(&CAudioCodecNames::getDecoderName(codecID), &CAudioCodecNames::getUnknownName());
    EXPECT_EQ(CAudioCodecNames::getUnknownName(), CString("Unknown Audio Codec"));
}
