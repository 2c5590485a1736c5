#include "CNamingOptionsRegistry.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CMetadataMap.h"
#include "CNamingOption.h"
#include "COutputFileName.h"
#include "CData.h"
#include "CPreferences.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct SItem {
    UInt32 mTypeID;
    const char* mText;
};

CNamingOption sMakeOption(std::initializer_list<SItem> items, const char* separator = "_")
{
    TPtrArray<CNamingOptionItem*> list(true);
    for (const SItem& each : items) {
        auto* item = new CNamingOptionItem;
        item->setTypeID(each.mTypeID);
        item->setText(CString(each.mText));
        list.add(item);
    }
    CNamingOption option;
    option.setSeparator(CString(separator));
    option.setItems(list);
    return option;
}

CString sMake(const CNamingOption& option, const CString& source, const char* suffix, UInt32 maxLength,
              UInt32 index, const CMetadataValueProvider& metadata)
{
    return CNamingOptionsRegistry::makeFileName(option, source, CString(suffix), maxLength, metadata, index);
}

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// One name directly inside a folder, as the file system takes it.
void sExpectOneComponent(const CString& name)
{
    std::string text(name.getCString().getBytes());
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, ".");
    EXPECT_NE(text, "..");
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
    EXPECT_LE(name.getData(CString::kEncodingUTF8).getSize(), 255u) << text;
    for (UInt32 index = 0; index < name.getLength(); index++)
        EXPECT_NE(name.getCharacterAtIndex(index), 0u) << text;
}

CString sRepeat(const char* text, UInt32 count)
{
    CString result;
    for (UInt32 index = 0; index < count; index++)
        result += CString(text);
    return result;
}

} // namespace

TEST(CNamingOptionsRegistryTests, TheWorkedExamplesGiveTheirNames)
{
    CMetadataMap metadata{CDictionaryX()};
    CNamingOption three = sMakeOption({{1, ""}, {2, "mix"}, {3, ""}});
    EXPECT_EQ(sText(sMake(three, CString("Drums"), ".wav", 255, 7, metadata)), "Drums_mix_7.wav");

    // (20 - 5) / 4 = 3 characters per item, separators counted within the shares.
    CNamingOption four = sMakeOption({{1, ""}, {2, "mixdown"}, {3, ""}, {2, "final"}});
    EXPECT_EQ(sText(sMake(four, CString("Drumloop"), ".aiff", 20, 7, metadata)), "Dru_mi_7_fin.aiff");
}

TEST(CNamingOptionsRegistryTests, AnOptionWithoutItemsGivesTheSuffixAlone)
{
    CMetadataMap metadata{CDictionaryX()};
    CNamingOption option = sMakeOption({});
    EXPECT_EQ(option.getNamingOptionItemCount(), 0u);
    EXPECT_EQ(sText(sMake(option, CString("Drums"), ".wav", 255, 7, metadata)), "_.wav");
    EXPECT_EQ(sText(sMake(option, CString("Drums"), "", 255, 7, metadata)), "_");
}

TEST(CNamingOptionsRegistryTests, MetadataItemsGiveTheirValuesOrTheUnknownText)
{
    // The items come from the registry the start-up fills.
    sStartMediaFileRegistry();
    CDictionaryX values;
    values.setString(CMetadataMap::sGetKey('FlFC'), CString("take two"));
    CMetadataMap metadata(values);
    EXPECT_EQ(sText(sMake(sMakeOption({{'FlFC', ""}}), CString("x"), ".wav", 255, 1, metadata)), "take two.wav");
    EXPECT_EQ(sText(sMake(sMakeOption({{'Zz!?', ""}}), CString("x"), "", 255, 1, metadata)),
              "Unknown metadata item");
}

TEST(CNamingOptionsRegistryTests, NamesFromTagsAndTextStayOneFileName)
{
    sStartMediaFileRegistry();
    struct SCase {
        CString mValue;
        const char* mExpected;
    };
    const SCase cases[] = {
            {CString("a/b"), "a_b.wav"},         {CString("../x"), "_._x.wav"},
            {CString("x:y"), "x_y.wav"},         {CString("../../x"), "_._.._x.wav"},
            {CString("x\x01y"), "x_y.wav"},
            {CString(".hidden"), "_hidden.wav"}, {CString("..."), "_...wav"},
    };
    for (const SCase& each : cases) {
        CDictionaryX values;
        values.setString(CMetadataMap::sGetKey('FlFC'), each.mValue);
        CMetadataMap metadata(values);
        CString name = sMake(sMakeOption({{'FlFC', ""}}), CString("x"), ".wav", 255, 1, metadata);
        EXPECT_EQ(sText(name), each.mExpected);
        sExpectOneComponent(name);
    }

    CMetadataMap none{CDictionaryX()};
    TPtrArray<CNamingOptionItem*> items(true);
    auto* item = new CNamingOptionItem;
    item->setTypeID(CNamingOptionItem::kTypeText);
    const UInt16 units[] = {'x', 0, 'y'};
    item->setText(CString(units, 3, CString::kEncodingUTF16Native));
    items.add(item);
    CNamingOption withNul;
    withNul.setItems(items);
    EXPECT_EQ(sText(sMake(withNul, CString(), ".wav", 255, 1, none)), "x_y.wav");
    for (const char* text : {"..", ".", ""}) {
        CString name = sMake(sMakeOption({{2, text}}), CString("x"), "", 255, 1, none);
        EXPECT_EQ(sText(name), "_") << text;
    }
}

TEST(CNamingOptionsRegistryTests, LongNamesLoseWholeCodePointsBeforeTheSuffix)
{
    CMetadataMap metadata{CDictionaryX()};
    CNamingOption text = sMakeOption({{2, ""}});
    TPtrArray<CNamingOptionItem*> items(true);
    auto* item = new CNamingOptionItem;
    item->setTypeID(CNamingOptionItem::kTypeText);
    item->setText(sRepeat("\xC3\xA9", 300));
    items.add(item);
    text.setItems(items);
    CString cut = sMake(text, CString(), ".wav", 255, 1, metadata);
    sExpectOneComponent(cut);
    EXPECT_TRUE(cut.hasSuffix(CString(".wav")));
    // 125 two-byte characters and the ending fill 254 of the 255 bytes.
    EXPECT_EQ(sText(cut), sText(sRepeat("\xC3\xA9", 125) + CString(".wav")));
}

TEST(CNamingOptionsRegistryTests, CutsByCountKeepSurrogatePairsWhole)
{
    CString emoji("a\xF0\x9F\x98\x80" "b");
    ASSERT_EQ(emoji.getLength(), 4u);
    EXPECT_EQ(sText(COutputFileName::cut(emoji, 2)), "a");
    EXPECT_EQ(sText(COutputFileName::cut(emoji, 3)), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(sText(COutputFileName::cut(emoji, 9)), sText(emoji));
}

TEST(CNamingOptionsRegistryTests, SpacesBecomeUnderscoresOnlyWhenDisallowed)
{
    CMetadataMap metadata{CDictionaryX()};
    CNamingOption option = sMakeOption({{1, ""}});
    CNamingOptionsRegistry::setSpacesDisallowed(0);
    EXPECT_EQ(sText(sMake(option, CString("a b:c"), ".wav", 255, 1, metadata)), "a b_c.wav");
    CNamingOptionsRegistry::setSpacesDisallowed(1);
    EXPECT_TRUE(CNamingOptionsRegistry::isSpacesDisallowed());
    EXPECT_EQ(sText(sMake(option, CString("a b:c"), ".wav", 255, 1, metadata)), "a_b_c.wav");
    CNamingOptionsRegistry::setSpacesDisallowed(0);
}

TEST(CNamingOptionsRegistryTests, OptionsRoundTripThroughTheirDictionaries)
{
    CNamingOption fresh;
    EXPECT_EQ(sText(fresh.getName()), "New Naming Option");
    EXPECT_EQ(sText(fresh.getSeparator()), "_");
    ASSERT_EQ(fresh.getNamingOptionItemCount(), 1u);
    EXPECT_EQ(fresh.getItems()[0]->getTypeID(), 1u);

    CNamingOption option = sMakeOption({{2, "mix"}, {'FlFC', ""}}, "-");
    option.setName(CString("Mine"));
    CNamingOption back(option.getAsDictionary());
    EXPECT_EQ(sText(back.getName()), "Mine");
    EXPECT_EQ(sText(back.getSeparator()), "-");
    ASSERT_EQ(back.getNamingOptionItemCount(), 2u);
    EXPECT_EQ(sText(CNamingOptionsRegistry::getNamingOptionItemAtIndex(back, 0).getText()), "mix");
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionItemAtIndex(back, 1).getTypeID(), (UInt32) 'FlFC');

    CNamingOption empty{CDictionaryX()};
    EXPECT_EQ(sText(empty.getSeparator()), "_");
    EXPECT_EQ(empty.getNamingOptionItemCount(), 0u);
    EXPECT_FALSE(sMakeOption({}).getAsDictionary().containsKey(CString("items")));
}

TEST(CNamingOptionsRegistryTests, CommittedListsAreStoredAlsoWhenEmpty)
{
    TPtrArray<CNamingOption*> options(true);
    options.add(new CNamingOption(sMakeOption({{1, ""}})));
    options.add(new CNamingOption(sMakeOption({{2, "x"}})));
    CNamingOptionsRegistry::setNamingOptions(options);
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 2u);
    TPtrArray<CNamingOption*> copies = CNamingOptionsRegistry::copyNamingOptions();
    ASSERT_EQ(copies.getCount(), 2u);
    EXPECT_NE(copies[0], &CNamingOptionsRegistry::getNamingOptionAtIndex(0));
    for (CNamingOption* copy : copies)
        delete copy;

    CNamingOptionsRegistry::setNamingOptions(TPtrArray<CNamingOption*>());
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 0u);
    // What the next start reads: an empty list, not the old options.
    EXPECT_TRUE(CPreferences::contains(SPref("namingOptionsFactoryItems"), CString::mEmpty));
}

TEST(CNamingOptionsRegistryTests, RandomItemsAndTextsGiveOneValidComponent)
{
    std::mt19937 random(29);
    const UInt32 types[] = {1, 2, 3, 'FlFC', 'Zzzz'};
    const char* pieces[] = {"/", "..", ".", ":", "\x01", "\xC3\xA9", "\xF0\x9F\x98\x80", "a", " ", "\x7F"};
    for (int round = 0; round < 400; round++) {
        TPtrArray<CNamingOptionItem*> items(true);
        for (UInt32 count = random() % 5; count > 0; count--) {
            auto* item = new CNamingOptionItem;
            item->setTypeID(types[random() % 5]);
            CString text;
            for (UInt32 length = random() % 90; length > 0; length--)
                text += CString(pieces[random() % 10]);
            item->setText(text);
            items.add(item);
        }
        CNamingOption option;
        option.setSeparator(CString(pieces[random() % 10]));
        option.setItems(items);
        CString source;
        for (UInt32 length = random() % 200; length > 0; length--)
            source += CString(pieces[random() % 10]);
        CDictionaryX values;
        values.setString(CMetadataMap::sGetKey('FlFC'), source);
        CMetadataMap metadata(values);
        const char* suffix = (random() % 2) ? ".wav" : "";
        sExpectOneComponent(sMake(option, source, suffix, (random() % 2) ? 255 : random() % 40, round, metadata));
    }
}
