/*
 * Checks that getOtherForm turns composed UTF-8 into decomposed and back, and gives an empty
 * string when there is no other form.
 */
#include "CTextNormalization.h"

#include <gtest/gtest.h>

#include <string>

TEST(CTextNormalizationTests, GivesTheOtherFormOrNone)
{
    struct SCase {
        const char* mName;
        std::string mText;
        std::string mOtherForm;
    };
    // Text that mixes both forms comes back composed. A lone E9 byte is Latin-1, not valid UTF-8.
    const SCase cases[] = {
        {"composed", "/Music/Caf\xC3\xA9.wav", "/Music/Cafe\xCC\x81.wav"},
        {"decomposed", "/Music/Cafe\xCC\x81.wav", "/Music/Caf\xC3\xA9.wav"},
        {"in neither form", "e\xCC\x81\xC3\xA9", "\xC3\xA9\xC3\xA9"},
        {"plain", "/Music/plain.wav", ""},
        {"a form of its own", "\xE4\xB8\xAD", ""},
        {"no UTF-8", "Caf\xE9", ""},
        {"empty", "", ""},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(Host::CTextNormalization::getOtherForm(test.mText), test.mOtherForm) << test.mName;
}
