/*
 * Checks the metadata item classes, which describe one value by ID, names and flags and move it
 * between a storage and its text. CMetadataObject serves as the storage: a test sets or parses a
 * value through an item, then reads it back from the object under the item's ID. The first test
 * runs a table with a factory for each item class and compares every item with its copy. The later
 * tests cover what differs between the classes, above all how they treat missing values, empty
 * text and text they cannot read. Items that show sample counts or times also depend on an
 * app-wide display unit, which CHUnitsScope sets and restores.
 */
#include "CAudioDisplaySettings.h"
#include "CArray.h"
#include "CData.h"
#include "CMetadataObject.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "CStringSpecialFormattingMetadataItem.h"
#include "CTimeInfo.h"
#include "CTimeInfoMetadataItem.h"
#include "CUniversalTimeMetadataItem.h"
#include "CDataMetadataItem.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const CString sName("Title");
const CString sNameWithFamily("Title (ID3 Tag)");

// Supplies the value type and the copy() that the tests need from a data item. The copy is built
// from both current names, so a name changed by setName() is carried over.
class CTestDataMetadataItem : public CDataMetadataItem {
public:
    using CDataMetadataItem::CDataMetadataItem;

    UInt32 getValueTypeID() const override { return 'APIC'; }
    CMetadataItem* copy() const override
    {
        return new CTestDataMetadataItem(getItemID(), getName(0), getName(1), getFlags());
    }
};

// A duration read from the provider's 'DURA' seconds.
class CTestTimeInfoMetadataItem : public CTimeInfoMetadataItem {
public:
    using CTimeInfoMetadataItem::CTimeInfoMetadataItem;

    CMetadataItem* copy() const override
    {
        return new CTestTimeInfoMetadataItem(getItemID(), getName(0), getName(1), getFlags());
    }
    CTimeInfo getValue(const CMetadataValueProvider& provider) const override
    {
        // The item's own ID plays no part here: an item made with the ID 'TInf' still reads its
        // seconds from 'DURA'.
        return CTimeInfo(provider.getFloat32('DURA'));
    }
};

// One instance of every item class, and what its own settings are.
struct SItemCase {
    const char* mClass;
    // Returns a new item that the caller has to delete.
    std::function<CMetadataItem*()> mMake;
    // Reads the settings that only this class has, as plain numbers, so that one loop can compare
    // them for an item and its copy.
    std::function<std::vector<UInt32>(const CMetadataItem&)> mSettings;
};

std::vector<UInt32> sNoSettings(const CMetadataItem&)
{
    return {};
}

template <typename T> SItemCase sIntegerCase(const char* className, UInt32 valueTypeID)
{
    // The factory needs no capture because its arguments are constants of this file. The settings
    // function captures valueTypeID by value, since it is called after this function has returned.
    return {className, [] { return new TIntegerMetadataItem<T>('TEST', sName, sNameWithFamily, 6); },
            [valueTypeID](const CMetadataItem& item) { return std::vector<UInt32>{item.getValueTypeID() == valueTypeID}; }};
}

std::vector<SItemCase> sItemCases()
{
    // The static casts in the settings functions hold because a function is given only items from
    // the factory in its own entry, or copies of them with the same dynamic type. An entry that
    // pairs a factory with another class's function would break this.
    return {
        {"string", [] { return new CStringMetadataItem('TEST', sName, sNameWithFamily, 6); }, sNoSettings},
        {"data", [] { return new CTestDataMetadataItem('TEST', sName, sNameWithFamily, 10); }, sNoSettings},
        sIntegerCase<UInt8>("UInt8", 'UI08'),
        sIntegerCase<UInt16>("UInt16", 'UI16'),
        sIntegerCase<SInt32>("SInt32", 'SI32'),
        sIntegerCase<UInt32>("UInt32", 'UI32'),
        sIntegerCase<UInt64>("UInt64", 'UI64'),
        {"Float32", [] { return new TFloatMetadataItem<Float32>('TEST', sName, sNameWithFamily, 6, 7, 2); },
                [](const CMetadataItem& item) {
                    const auto& floatItem = static_cast<const TFloatMetadataItem<Float32>&>(item);
                    return std::vector<UInt32>{floatItem.getFieldWidth(), floatItem.getDigits()};
                }},
        {"time info", [] { return new CTestTimeInfoMetadataItem('TEST', sName, sNameWithFamily, 3); }, sNoSettings},
        {"date", [] { return new CUniversalTimeMetadataItem('TEST', sName, sNameWithFamily, 6, 2, 1); },
                [](const CMetadataItem& item) {
                    const auto& dateItem = static_cast<const CUniversalTimeMetadataItem&>(item);
                    return std::vector<UInt32>{dateItem.getDateStyle(), dateItem.getTimeStyle()};
                }},
        {"interval", [] { return new CUniversalTimeIntervalMetadataItem('TEST', sName, sNameWithFamily, 6, 10); },
                [](const CMetadataItem& item) {
                    return std::vector<UInt32>{
                            static_cast<const CUniversalTimeIntervalMetadataItem&>(item).getTimeFormat()};
                }},
        {"interval pair", [] { return new CQFUniversalTimeIntervalMetadataItem('TEST', 'TESt', sName, sNameWithFamily, 6); },
                [](const CMetadataItem& item) {
                    const auto& pairItem = static_cast<const CQFUniversalTimeIntervalMetadataItem&>(item);
                    return std::vector<UInt32>{pairItem.getTimeFormat(), pairItem.getSampleCountItemID()};
                }},
        {"byte count", [] { return new CStringSpecialFormattingMetadataItem('TEST', sName, sNameWithFamily, 3, 96); },
                [](const CMetadataItem& item) {
                    return std::vector<UInt32>{
                            static_cast<const CStringSpecialFormattingMetadataItem&>(item).getFormatCode()};
                }},
    };
}

// Sets the app-wide horizontal time unit while it lives.
class CHUnitsScope {
public:
    // The old unit is read in the initializer list, which runs before the body sets the new one.
    explicit CHUnitsScope(UInt32 units) : mSaved(CAudioDisplaySettings::getDefaultHUnits())
            { CAudioDisplaySettings::setDefaultHUnits(units); }
    ~CHUnitsScope() { CAudioDisplaySettings::setDefaultHUnits(mSaved); }

private:
    UInt32 mSaved;
};

} // namespace

TEST(CMetadataItemTests, NamesFlagsAndCopiesOfEveryClass)
{
    for (const SItemCase& testCase : sItemCases()) {
        SCOPED_TRACE(testCase.mClass);
        std::unique_ptr<CMetadataItem> item(testCase.mMake());
        EXPECT_EQ(item->getItemID(), (UInt32) 'TEST');
        EXPECT_EQ(item->getName(0), sName);
        EXPECT_EQ(item->getName(1), sNameWithFamily);
        // There are two names, at 0 and 1. An index beyond them gives an empty text.
        EXPECT_TRUE(item->getName(2).isEmpty());

        // setName() replaces both names. Copying after the rename shows that copy() takes the
        // current names and not those given to the constructor.
        item->setName(CString("Renamed"));
        std::unique_ptr<CMetadataItem> copy(item->copy());
        // typeid on the dereferenced pointers compares the dynamic types, so a subclass that
        // merely inherited its parent's copy() would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*item));
        EXPECT_EQ(copy->getItemID(), item->getItemID());
        EXPECT_EQ(copy->getName(0), CString("Renamed"));
        EXPECT_EQ(copy->getName(1), CString("Renamed"));
        EXPECT_EQ(copy->getFlags(), item->getFlags());
        EXPECT_EQ(copy->getValueTypeID(), item->getValueTypeID());
        EXPECT_EQ(testCase.mSettings(*copy), testCase.mSettings(*item));
    }
}

TEST(CMetadataItemTests, FlagsAndValueTypes)
{
    struct SCase {
        UInt32 mFlags;
        bool mReadOnly, mDisplayable, mEditable, mCustomEditor;
    };
    // The flags are single bits: 1 read-only, 2 displayable, 4 editable, 8 custom editor. The 6
    // used by many items in these tests therefore means displayable and editable (2 + 4), and 10
    // means displayable with a custom editor (2 + 8).
    for (const SCase& testCase : std::vector<SCase>{{1, true, false, false, false}, {2, false, true, false, false},
                 {4, false, false, true, false}, {8, false, false, false, true}, {15, true, true, true, true}}) {
        SCOPED_TRACE(testCase.mFlags);
        CStringMetadataItem item('TEST', sName, sNameWithFamily, testCase.mFlags);
        EXPECT_EQ(item.isReadOnly(), testCase.mReadOnly);
        EXPECT_EQ(item.isDisplayable(), testCase.mDisplayable);
        EXPECT_EQ(item.isEditable(), testCase.mEditable);
        EXPECT_EQ(item.hasCustomEditor(), testCase.mCustomEditor);
    }

    EXPECT_EQ(CStringMetadataItem('TEST', sName, sName, 0).getValueTypeID(), (UInt32) 'Strn');
    EXPECT_EQ(TFloatMetadataItem<Float32>('TEST', sName, sName, 0, 0, 0).getValueTypeID(), (UInt32) 'Fl32');
    // The type of a date, 'UnTi', and that of an interval, 'UnTI', differ only in the case of the
    // last letter, yet they are different numbers.
    EXPECT_EQ(CUniversalTimeMetadataItem('TEST', sName, sName, 0, 2, 1).getValueTypeID(), (UInt32) 'UnTi');
    EXPECT_EQ(CUniversalTimeIntervalMetadataItem('TEST', sName, sName, 0, 6).getValueTypeID(), (UInt32) 'UnTI');
    EXPECT_EQ(CQFUniversalTimeIntervalMetadataItem('TEST', 'TESt', sName, sName, 0).getValueTypeID(),
            (UInt32) 'UnTI');
    EXPECT_EQ(CStringSpecialFormattingMetadataItem('TEST', sName, sName, 0, 96).getValueTypeID(), (UInt32) 'StSF');
    EXPECT_EQ(CTestTimeInfoMetadataItem('TEST', sName, sName, 0).getValueTypeID(), (UInt32) 'TInf');
}

TEST(CMetadataItemTests, IntegerItemsShowCopyAndParse)
{
    TIntegerMetadataItem<UInt32> item('TRCK', sName, sNameWithFamily, 6);
    CMetadataObject source;
    CMetadataObject destination;
    // With no value stored the text is empty, unless the second argument is true, which shows the
    // missing number as 0.
    EXPECT_FALSE(item.hasValue(source));
    EXPECT_TRUE(item.getValueAsString(source, false).isEmpty());
    EXPECT_EQ(item.getValueAsString(source, true), CString("0"));
    // Copying a missing number is not a no-op: it stores a 0, so the destination has a value
    // afterwards although the source has none.
    item.copyValue(source, destination);
    EXPECT_TRUE(destination.hasValue('TRCK'));
    EXPECT_EQ(destination.getUInt32('TRCK'), 0u);

    // Parsing stops at the first character that does not belong to the number, so " of 50" is
    // ignored.
    item.setValueFromString(CString("42 of 50"), source);
    EXPECT_TRUE(item.hasValue(source));
    EXPECT_EQ(item.getValue(source), 42u);
    EXPECT_EQ(item.getValueAsString(source, false), CString("42"));
    // Empty text removes a number from the storage instead of setting it to 0.
    item.setValueFromString(CString(), source);
    EXPECT_FALSE(source.hasValue('TRCK'));

    TIntegerMetadataItem<SInt32> signedItem('SIGN', sName, sName, 6);
    signedItem.setValueFromString(CString("-12"), source);
    EXPECT_EQ(signedItem.getValueAsString(source, false), CString("-12"));
    TIntegerMetadataItem<UInt8> byteItem('BYTE', sName, sName, 6);
    // 300 does not fit into eight bits and wraps: 300 - 256 = 44.
    byteItem.setValueFromString(CString("300"), source);
    EXPECT_EQ(byteItem.getValue(source), (UInt8) 44);
    TIntegerMetadataItem<UInt64> wideItem('WIDE', sName, sName, 6);
    // 8589934592 is 2^33, so a parser that went through 32 bits would lose it.
    wideItem.setValueFromString(CString("8589934592"), source);
    EXPECT_EQ(wideItem.getValueAsString(source, false), CString("8589934592"));

    TFloatMetadataItem<Float32> floatItem('FLOT', sName, sName, 6, 0, 2);
    floatItem.setValueFromString(CString("2.5dB"), source);
    EXPECT_EQ(floatItem.getValue(source), 2.5f);
    EXPECT_EQ(floatItem.getValueAsString(source, false), CString("2.50"));
}

TEST(CMetadataItemTests, StringAndDataItems)
{
    CStringMetadataItem item('TIT2', sName, sNameWithFamily, 6);
    CMetadataObject source;
    CMetadataObject destination;
    // For a string, unlike a number, empty text is a value of its own and is stored.
    item.setValueFromString(CString(), source);
    EXPECT_TRUE(source.hasValue('TIT2'));
    EXPECT_TRUE(item.getValueAsString(source, true).isEmpty());
    item.setValueFromString(CString("Song"), source);
    item.copyValue(source, destination);
    EXPECT_EQ(item.getValueAsString(destination, false), CString("Song"));

    CTestDataMetadataItem dataItem('APIC', sName, sNameWithFamily, 10);
    source.setData('APIC', CData("\x01\x02\x03", 3));
    dataItem.copyValue(source, destination);
    EXPECT_EQ(destination.getData('APIC').getSize(), 3u);
    // Data has no text form: reading gives an empty text, and setting it from text leaves the
    // three stored bytes alone.
    EXPECT_TRUE(dataItem.getValueAsString(destination, false).isEmpty());
    dataItem.setValueFromString(CString("text"), destination);
    EXPECT_EQ(destination.getData('APIC').getSize(), 3u);
}

TEST(CMetadataItemTests, ByteCountsReadUnits)
{
    struct SCase {
        const char* mText;
        UInt32 mFormatCode;
        UInt64 mStored;
    };
    // With format code 96 the unit counts: MB is decimal, 1.5 * 1000000, and KiB is binary, 2 *
    // 1024. With code 0 the same texts store 0, even the plain "512", but a value is still present
    // afterwards.
    for (const SCase& testCase : std::vector<SCase>{{"1.5 MB", 96, 1500000}, {"2 KiB", 96, 2048}, {"512", 96, 512},
                 {"1.5 MB", 0, 0}, {"2 KiB", 0, 0}, {"512", 0, 0}}) {
        SCOPED_TRACE(std::string(testCase.mText) + " " + std::to_string(testCase.mFormatCode));
        CStringSpecialFormattingMetadataItem item('FIda', sName, sName, 3, testCase.mFormatCode);
        CMetadataObject object;
        item.setValueFromString(CString(testCase.mText), object);
        EXPECT_TRUE(object.hasValue('FIda'));
        EXPECT_EQ(object.getUInt64('FIda'), testCase.mStored);
    }

    CStringSpecialFormattingMetadataItem item('FIda', sName, sName, 3, 96);
    CMetadataObject object;
    // A missing byte count is shown as 0 even though the second argument is false, where an
    // integer item would give an empty text.
    EXPECT_EQ(item.getValueAsString(object, false), CString(UInt64(0), SNumberTextOptions{96}));
    object.setUInt64('FIda', 2048);
    EXPECT_EQ(item.getValueAsString(object, false), CString(UInt64(2048), SNumberTextOptions{96}));
}

TEST(CMetadataItemTests, DatesShowReadBackAndKeepUnreadableText)
{
    CUniversalTimeMetadataItem item('MAAd', sName, sName, 6, 2, 1);
    CMetadataObject object;
    // A stored time of 0 is shown as no date at all.
    object.setFloat64('MAAd', 0.0);
    EXPECT_TRUE(item.getValueAsString(object, false).isEmpty());

    // 14 December 2026, 15:07:09 UTC.
    const Float64 time = 818953629.0;
    object.setFloat64('MAAd', time);
    CString text = item.getValueAsString(object, false);
    EXPECT_FALSE(text.isEmpty());
    CMetadataObject readBack;
    item.setValueFromString(text, readBack);
    ASSERT_TRUE(readBack.hasValue('MAAd'));
    // Both times are cut to whole minutes, so a date text that leaves out the seconds still
    // passes. The 9 seconds of the sample time would otherwise be lost on the way back.
    EXPECT_EQ(std::floor(readBack.getFloat64('MAAd') / 60.0), std::floor(time / 60.0)) << text.getCString();

    // Unreadable text changes nothing: it keeps a stored date, and further down, once empty text
    // has removed the date, it does not create a new one.
    item.setValueFromString(CString("31/02/xyz"), object);
    EXPECT_EQ(object.getFloat64('MAAd'), time);
    item.setValueFromString(CString(), object);
    EXPECT_FALSE(object.hasValue('MAAd'));
    item.setValueFromString(CString("31/02/xyz"), object);
    EXPECT_FALSE(object.hasValue('MAAd'));
}

TEST(CMetadataItemTests, IntervalsStoreSecondsAsFloat32)
{
    CUniversalTimeIntervalMetadataItem item('DURA', sName, sName, 6, 6);
    CMetadataObject object;
    // A missing interval is shown as the time text of 0 seconds and not as an empty text.
    EXPECT_EQ(item.getValueAsString(object, false), CTimeInfo(0.0f).getTimeString(6));

    CString text = CTimeInfo(90.5f).getTimeString(6);
    item.setValueFromString(text, object);
    // 90.5 has an exact Float32 form, so the exact comparison with a Float64 is sound here.
    EXPECT_EQ(object.getFloat64('DURA'), 90.5);
    EXPECT_EQ(item.getValue(object), 90.5);
    EXPECT_EQ(item.getValueAsString(object, false), text);

    CTestTimeInfoMetadataItem timeItem('TInf', sName, sName, 3);
    // The text matches because this item reads the 'DURA' seconds that the interval item has just
    // stored.
    EXPECT_EQ(timeItem.getValueAsString(object, false), text);
    CMetadataObject destination;
    // Neither copying nor parsing writes a value under the time item's own ID.
    timeItem.copyValue(object, destination);
    timeItem.setValueFromString(text, destination);
    EXPECT_FALSE(destination.hasValue('TInf'));
}

TEST(CMetadataItemTests, IntervalPairsInSamplesAndSeconds)
{
    // The pair keeps one interval twice, as Float64 seconds under 'BETS' and as a UInt64 sample
    // count under 'BETR'.
    CQFUniversalTimeIntervalMetadataItem item('BETS', 'BETR', sName, sName, 6);
    CMetadataObject object;
    {
        // Under unit 4 texts are sample counts. The objects hold no sample rate, and the numbers
        // show that 44100 is used: 88200 / 44100 = 2.0 seconds.
        CHUnitsScope units(4);
        EXPECT_TRUE(item.getValueAsString(object, false).isEmpty());
        EXPECT_EQ(item.getValueAsString(object, true), CString("0"));

        item.setValueFromString(CString("88200"), object);
        EXPECT_EQ(object.getFloat64('BETS'), 2.0);
        EXPECT_EQ(object.getUInt64('BETR'), 88200u);
        EXPECT_EQ(item.getValueAsString(object, false), CString("88200"));

        // With the seconds alone, the sample count is worked out from them: 1.5 * 44100 = 66150.
        CMetadataObject secondsOnly;
        secondsOnly.setFloat64('BETS', 1.5);
        EXPECT_EQ(item.getValueAsString(secondsOnly, false), CString("66150"));
    }
    {
        // Under unit 2 the same item shows times. The object still holds the 2 seconds stored in
        // the block above.
        CHUnitsScope units(2);
        UInt32 format = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(2, 0);
        EXPECT_EQ(item.getValueAsString(object, false), CTimeInfo(2.0f).getTimeString(format));

        // The conversion also works the other way: 22050 samples / 44100 = 0.5 seconds.
        CMetadataObject samplesOnly;
        samplesOnly.setUInt64('BETR', 22050);
        EXPECT_EQ(item.getValueAsString(samplesOnly, false), CTimeInfo(0.5f).getTimeString(format));

        // Setting a time replaces both halves of the pair, so they keep agreeing: 3.0 seconds and
        // 3 * 44100 = 132300 samples.
        item.setValueFromString(CTimeInfo(3.0f).getTimeString(format), object);
        EXPECT_EQ(object.getFloat64('BETS'), 3.0);
        EXPECT_EQ(object.getUInt64('BETR'), 132300u);
    }
}

TEST(CMetadataItemTests, OneTextIntoEveryStorage)
{
    CStringMetadataItem item('TIT2', sName, sName, 6);
    CMetadataObject first;
    CMetadataObject second;
    TPtrArray<CMetadataValueStorage*> storages;
    // The array refers to the two local objects, so what is written through it can be read from
    // them directly.
    storages.add(&first).add(&second);
    item.setValueFromStringInStorages(CString("Both"), storages);
    EXPECT_EQ(first.getString('TIT2'), CString("Both"));
    EXPECT_EQ(second.getString('TIT2'), CString("Both"));

    // An empty list of storages is allowed and leaves the objects of the earlier call untouched.
    item.setValueFromStringInStorages(CString("None"), TPtrArray<CMetadataValueStorage*>());
    EXPECT_EQ(first.getString('TIT2'), CString("Both"));
}
