/*
 * Checks that the fades, loops, markers and regions held by a CMediaFileMetadata keep their fields
 * through dictionaries, an archive, copies and assignments, and that sorting, editing and
 * describing them work. Small builders make elements with telling values, sFill puts two of each
 * kind into a markup, and the tests compare the outcome with the expectSame helpers or field by
 * field. An element added to a markup belongs to it and is not deleted by the test, while elements
 * made with new that stay outside a markup are deleted at the end of their test.
 */
#include "CMediaFileMetadata.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CReadArchive.h"
#include "CWriteArchive.h"
#include "MarkupExpectations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr Float32 kRate = 44100.0f;

CTimeInfo sSamples(UInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, kRate);
}

// The start is given in samples and the duration in seconds, so a fade carries both time formats
// through the round trips. The caller owns the result until a markup takes it.
CFade* sNewFade(UInt32 type, UInt64 start)
{
    CFade* fade = new CFade;
    fade->mType = type;
    fade->mStartTime = sSamples(start);
    fade->mDuration = CTimeInfo(1.5f);
    // Bits 63, 2 and 0 are set, three in all to match the channel count. The top bit would be lost
    // if the bitmap were stored in fewer than 64 bits.
    fade->mChannelBitmap = 0x8000000000000005ULL;
    fade->mChannelCount = 3;

    return fade;
}

CLoop* sNewLoop(SInt32 type, const char* name, UInt64 start, UInt64 duration, UInt32 playCount)
{
    CLoop* loop = new CLoop;
    loop->mType = type;
    loop->mName = CString(name);
    loop->mStartTime = sSamples(start);
    loop->mDuration = sSamples(duration);
    loop->mPlayCount = playCount;

    return loop;
}

CMarker* sNewMarker(const char* name, UInt64 time)
{
    CMarker* marker = new CMarker;
    marker->mName = CString(name);
    marker->mTime = sSamples(time);

    return marker;
}

CRegion* sNewRegion(const char* name, UInt64 start, bool includeInExport)
{
    CRegion* region = new CRegion;
    region->mIncludeInExport = includeInExport;
    region->mName = CString(name);
    region->mStartTime = sSamples(start);
    region->mDuration = sSamples(1000);
    region->mSynchPoint = sSamples(start + 100);
    region->mUserTimeStamp = sSamples(5);
    region->mOriginalTimeStamp = sSamples(7);

    return region;
}

// Two of each element, every field set apart from its default.
void sFill(CMediaFileMetadata& markup)
{
    // Tests read these elements by position, so the order counts: the logarithmic fade must stay
    // first among the fades and the excluded region first among the regions.
    markup.addFade(sNewFade(CFade::kTypeLogarithmic2Out, 10));
    markup.addFade(sNewFade(CFade::kTypeLinearIn, 20));
    markup.addLoop(sNewLoop(CLoop::kTypeForwardBackward, "Sustain Loop", 100, 200, 4));
    markup.addLoop(sNewLoop(CLoop::kTypeBackward, "Release Loop", 300, 50, 1));
    markup.addMarker(sNewMarker("Hit", 44100));
    // The last two bytes of the name are one accented letter in UTF-8, which takes text beyond
    // ASCII through the archive. Its time is earlier than that of the marker before it, so the
    // list is not in time order.
    markup.addMarker(sNewMarker("Tail \xC3\xA9", 3));
    markup.addRegion(sNewRegion("Verse", 1000, false));
    markup.addRegion(sNewRegion("Chorus", 2000, true));
}

CDictionaryX sInMemory(const CMediaFileMetadata& markup)
{
    CDocumentContext context;

    return markup.getAsDictionary(context);
}

CDictionaryX sWithArray(const char* key, const CArrayX& array)
{
    CDictionaryX dictionary;
    dictionary.setArray(CString(key), array);

    return dictionary;
}

const char* const kListKeys[] = {"fades", "loops", "markers", "regions"};

} // namespace

TEST(CMediaFileMetadataTests, NewMarkupHoldsNothingAndPaysForNoLists)
{
    // The whole object is one pointer wide, so the four lists cannot lie inside it. A new data
    // member that makes it larger stops the build here.
    static_assert(sizeof(CMediaFileMetadata) == sizeof(void*));
    CMediaFileMetadata markup;
    EXPECT_TRUE(markup.getFades().isEmpty());
    EXPECT_TRUE(markup.getLoops().isEmpty());
    EXPECT_TRUE(markup.getMarkers().isEmpty());
    EXPECT_TRUE(markup.getRegions().isEmpty());
    markup.sortFades();
    markup.sortMarkers();
    EXPECT_EQ(sInMemory(markup).getCount(), 0u);
}

TEST(CMediaFileMetadataTests, NewElementsHaveTheirDefaults)
{
    CLoop loop;
    EXPECT_EQ(loop.mType, CLoop::kTypeNone);
    EXPECT_TRUE(loop.mName.isEmpty());
    EXPECT_EQ(loop.mPlayCount, 0u);
    CRegion region;
    EXPECT_TRUE(region.mIncludeInExport);
    EXPECT_EQ(region.mSynchPoint, CTimeInfo());
    EXPECT_EQ(region.mOriginalTimeStamp, CTimeInfo());
    CMarker marker;
    EXPECT_TRUE(marker.mName.isEmpty());
    EXPECT_EQ(marker.mTime, CTimeInfo());
}

TEST(CMediaFileMetadataTests, ElementsRoundTripInMemoryAndThroughAnArchive)
{
    CMediaFileMetadata markup;
    sFill(markup);
    expectSameMarkup(CMediaFileMetadata(sInMemory(markup)), markup);

    CData data;
    {
        // The inner scope ends the writer before the reader opens the same data. The context is
        // made from the archive once it is open, and the markup has to be in the root dictionary
        // before close.
        CWriteArchive archive(data, 0, 2);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext context(archive);
        archive.getRootDictionary()->setDictionary(CString("mediaFileMetadata"), markup.getAsDictionary(context));
        ASSERT_EQ(archive.close(), kNoError);
    }
    CReadArchive archive(data);
    ASSERT_EQ(archive.open(), kNoError);
    expectSameMarkup(CMediaFileMetadata(archive.getRootDictionary()->getDictionary(CString("mediaFileMetadata"))),
            markup);
}

TEST(CMediaFileMetadataTests, WrittenFormsUseTheStoredKeysAndWidths)
{
    CMediaFileMetadata markup;
    sFill(markup);
    // A loop type is stored in 8 bits: 300 - 256 = 44, so both the stored number and the type read
    // back are 44 in the checks below.
    markup.addLoop(sNewLoop(300, "Wide", 0, 0, 0));
    CDictionaryX dictionary = sInMemory(markup);
    for (const char* key : kListKeys)
        EXPECT_EQ(dictionary.getValueType(CString(key)), CDictionaryImplementation::kValueTypeArray) << key;

    CDictionaryX fade = dictionary.getArray(CString("fades")).getDictionaryAtIndex(0);
    EXPECT_EQ(fade.getCount(), 5u);
    EXPECT_EQ(fade.getUInt32(CString("type"), 0), 0x10002u);
    EXPECT_EQ(fade.getUInt64(CString("channelBitmap"), 0), 0x8000000000000005ULL);
    EXPECT_EQ(fade.getValueType(CString("startTime")), CDictionaryImplementation::kValueTypeDictionary);

    CArrayX loops = dictionary.getArray(CString("loops"));
    EXPECT_EQ(loops.getDictionaryAtIndex(0).getUInt32(CString("type"), 0), 3u);
    EXPECT_EQ(loops.getDictionaryAtIndex(2).getUInt32(CString("type"), 0), 44u);
    EXPECT_EQ(CMediaFileMetadata(dictionary).getLoops()[2]->mType, 44);

    CArrayX regions = dictionary.getArray(CString("regions"));
    // The flag is written only when it is true. Verse is excluded and has no such key; Chorus is
    // included and has all seven entries: the flag, the name, start, duration, synch point and two
    // time stamps.
    EXPECT_FALSE(regions.getDictionaryAtIndex(0).containsKey(CString("includeInExport")));
    EXPECT_EQ(regions.getDictionaryAtIndex(1).getValueType(CString("includeInExport")),
            CDictionaryImplementation::kValueTypeBool);
    EXPECT_TRUE(regions.getDictionaryAtIndex(1).getBool(CString("includeInExport"), false));
    EXPECT_EQ(regions.getDictionaryAtIndex(1).getCount(), 7u);
}

TEST(CMediaFileMetadataTests, EmptyListsWriteNoKeys)
{
    CMediaFileMetadata markup;
    markup.addMarker(sNewMarker("Only", 1));
    CDictionaryX dictionary = sInMemory(markup);
    EXPECT_EQ(dictionary.getCount(), 1u);
    EXPECT_TRUE(dictionary.containsKey(CString("markers")));

    markup.removeMarker(markup.getMarkers()[0]);
    EXPECT_TRUE(markup.getMarkers().isEmpty());
    EXPECT_EQ(sInMemory(markup).getCount(), 0u);
}

TEST(CMediaFileMetadataTests, MissingKeysReadAsTheirDefaults)
{
    CDictionaryX empty;
    CFade fade(empty);
    EXPECT_EQ(fade.mType, CFade::kTypeLinearIn);
    EXPECT_EQ(fade.mStartTime, CTimeInfo());
    EXPECT_EQ(fade.mDuration, CTimeInfo());
    EXPECT_EQ(fade.mChannelBitmap, 0u);
    EXPECT_EQ(fade.mChannelCount, 0u);

    CLoop loop(empty);
    expectSameLoop(loop, CLoop());
    expectSameMarker(CMarker(empty), CMarker());

    CRegion region(empty);
    // A missing flag means excluded, because the written form leaves the key out for an excluded
    // region. A region made without a dictionary starts out included instead.
    EXPECT_FALSE(region.mIncludeInExport);
    EXPECT_TRUE(region.mName.isEmpty());
    EXPECT_EQ(region.mUserTimeStamp, CTimeInfo());

    CDictionaryX included;
    // The presence of the key decides and its value does not count: even a stored false reads as
    // included.
    included.setBool(CString("includeInExport"), false);
    EXPECT_TRUE(CRegion(included).mIncludeInExport);
}

TEST(CMediaFileMetadataTests, BadStoredFormsGiveDefaultsWithoutFailing)
{
    CArrayX strings;
    strings += CString("not a dictionary");

    for (const char* key : kListKeys) {
        SCOPED_TRACE(key);
        // An array with nothing but a string in it gives no elements, so writing the markup again
        // gives no keys. The same holds below for a key with text in place of an array.
        CMediaFileMetadata fromStrings(sWithArray(key, strings));
        EXPECT_EQ(sInMemory(fromStrings).getCount(), 0u);

        CDictionaryX notAnArray;
        notAnArray.setString(CString(key), CString("text"));
        EXPECT_EQ(sInMemory(CMediaFileMetadata(notAnArray)).getCount(), 0u);
    }

    // An item that is no dictionary, behind one that is, reads as a default element.
    const char mixed[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>markers</key>"
            "<array><dict><key>name</key><string>Kept</string></dict><integer>7</integer></array></dict></plist>";
    // The size leaves out the terminating zero of the literal. Unlike the array of strings above,
    // this one starts with a dictionary, and then the integer counts as a second marker.
    CMediaFileMetadata markup(CDictionaryX(CData(mixed, sizeof(mixed) - 1)));
    ASSERT_EQ(markup.getMarkers().getCount(), 2u);
    EXPECT_EQ(markup.getMarkers()[0]->mName, CString("Kept"));
    expectSameMarker(*markup.getMarkers()[1], CMarker());

    // Each value has a type that its field does not accept. The string 2 is not turned into the
    // number 2, so the loop type stays at its default, and the fade below falls back to linear in.
    CDictionaryX wrongTypes;
    wrongTypes.setString(CString("type"), CString("2"));
    wrongTypes.setSInt32(CString("name"), 3);
    wrongTypes.setString(CString("startTime"), CString("soon"));
    CLoop loop(wrongTypes);
    expectSameLoop(loop, CLoop());
    EXPECT_EQ(CFade(wrongTypes).mType, CFade::kTypeLinearIn);
}

// Undo snapshots and copies of assets must keep every field of every element.
TEST(CMediaFileMetadataTests, AssignmentGivesElementsOfTheirOwnWithEveryField)
{
    CMediaFileMetadata source;
    sFill(source);
    CMediaFileMetadata target;
    target.addFade(sNewFade(0, 0));
    target = source;
    expectSameMarkup(target, source);
    // These fields are checked one by one because assigning a single CRegion leaves them alone, so
    // copying a markup must not rely on that. The synch point is the start of 1000 plus 100.
    const CRegion& region = *target.getRegions()[0];
    EXPECT_FALSE(region.mIncludeInExport);
    EXPECT_EQ(region.mSynchPoint, sSamples(1100));
    EXPECT_EQ(region.mUserTimeStamp, sSamples(5));
    EXPECT_EQ(region.mOriginalTimeStamp, sSamples(7));

    target.addRegion(sNewRegion("Added", 0, true));
    target.removeMarker(target.getMarkers()[0]);
    EXPECT_EQ(source.getRegions().getCount(), 2u);
    EXPECT_EQ(source.getMarkers().getCount(), 2u);
    EXPECT_EQ(source.getMarkers()[0]->mName, CString("Hit"));

    CMediaFileMetadata constructed(source);
    expectSameMarkup(constructed, source);
    CMediaFileMetadata& itself = constructed;
    // Self-assignment must not free the elements before they are copied.
    constructed = itself;
    expectSameMarkup(constructed, source);
    constructed = CMediaFileMetadata();
    EXPECT_TRUE(constructed.getFades().isEmpty());
}

TEST(CMediaFileMetadataTests, RegionCopyAndAssignmentTakeNameAndTimesOnly)
{
    CRegion* source = sNewRegion("Take", 400, false);
    // copy() takes the name, start and duration and leaves the rest at the defaults of a new
    // region, so the copy is included in exports although its source is not. The copy constructor
    // further down takes every field.
    CRegion* copied = source->copy();
    EXPECT_EQ(copied->mName, CString("Take"));
    EXPECT_EQ(copied->mStartTime, sSamples(400));
    EXPECT_EQ(copied->mDuration, sSamples(1000));
    EXPECT_TRUE(copied->mIncludeInExport);
    EXPECT_EQ(copied->mSynchPoint, CTimeInfo());
    EXPECT_EQ(copied->mUserTimeStamp, CTimeInfo());
    EXPECT_EQ(copied->mOriginalTimeStamp, CTimeInfo());

    CRegion assigned;
    // Set beforehand to show that assignment keeps the target's own synch point: it stays at 9,
    // where the source has 400 + 100 = 500.
    assigned.mSynchPoint = sSamples(9);
    assigned = *source;
    EXPECT_EQ(assigned.mName, CString("Take"));
    EXPECT_TRUE(assigned.mIncludeInExport);
    EXPECT_EQ(assigned.mSynchPoint, sSamples(9));

    CRegion constructed(*source);
    expectSameRegion(constructed, *source);

    CLoop* loop = sNewLoop(2, "Loop", 1, 2, 3);
    CLoop* loopCopy = loop->copy();
    expectSameLoop(*loopCopy, *loop);
    CMarker* marker = sNewMarker("Mark", 8);
    CMarker* markerCopy = marker->copy();
    expectSameMarker(*markerCopy, *marker);
    delete source;
    delete copied;
    delete loop;
    delete loopCopy;
    delete marker;
    delete markerCopy;
}

TEST(CMediaFileMetadataTests, SortingOrdersByStartTime)
{
    CMediaFileMetadata markup;
    for (UInt64 start : {300u, 100u, 200u}) {
        markup.addFade(sNewFade(1, start));
        markup.addLoop(sNewLoop(1, "", start, 1, 0));
        markup.addMarker(sNewMarker("", start));
        markup.addRegion(sNewRegion("", start, true));
    }
    // Seconds and samples compare by time.
    CMarker* early = new CMarker;
    // 0.003 seconds at 44100 samples a second are 132.3 samples, so this marker sorts between
    // those at 100 and 200 and leaves the one at 300 at index 3.
    early->mTime = CTimeInfo(0.003f);
    markup.addMarker(early);
    EXPECT_EQ(markup.getFades()[0]->mStartTime, sSamples(300));

    markup.sortFades();
    markup.sortLoops();
    markup.sortMarkers();
    markup.sortRegions();
    for (UInt32 i = 0; i < 3; i++) {
        EXPECT_EQ(markup.getFades()[i]->mStartTime, sSamples(100 * (i + 1)));
        EXPECT_EQ(markup.getLoops()[i]->mStartTime, sSamples(100 * (i + 1)));
        EXPECT_EQ(markup.getRegions()[i]->mStartTime, sSamples(100 * (i + 1)));
    }
    EXPECT_EQ(markup.getMarkers()[0]->mTime, sSamples(100));
    EXPECT_EQ(markup.getMarkers()[1]->mTime, CTimeInfo(0.003f));
    EXPECT_EQ(markup.getMarkers()[3]->mTime, sSamples(300));
}

TEST(CMediaFileMetadataTests, EditableListsAreTheMarkupsOwn)
{
    CMediaFileMetadata markup;
    // Both references are taken while the markup is still empty. They must stay valid and lead to
    // the same lists once elements are added through them.
    TPtrArray<CRegion*>& regions = markup.getEditableRegions();
    TPtrArray<CFade*>& fades = markup.getEditableFades();
    regions.add(sNewRegion("Found", 100, true));
    fades.add(sNewFade(1, 100));
    ASSERT_EQ(markup.getRegions().getCount(), 1u);
    ASSERT_EQ(markup.getFades().getCount(), 1u);
    EXPECT_EQ(&markup.getEditableRegions(), &regions);

    // Elements moved in belong to the markup: a copy has its own, removal and destruction free them.
    CMediaFileMetadata copied(markup);
    // Emptying the list through the reference empties the markup, while the copy keeps the region
    // it made for itself.
    regions.removeAll();
    EXPECT_TRUE(markup.getRegions().isEmpty());
    EXPECT_EQ(copied.getRegions().getCount(), 1u);
    EXPECT_EQ(copied.getFades().getCount(), 1u);
}

TEST(CMediaFileMetadataTests, DescriptionsJoinTheFlaggedParts)
{
    CLoop* loop = sNewLoop(CLoop::kTypeForward, "Intro", 44100, 88200, 2);
    CRegion* region = sNewRegion("Verse", 44100, true);
    region->mDuration = sSamples(88200);
    struct SCase { UInt32 mFlags; const char* mLoop; const char* mRegion; };
    // The flags add up: 2 is the name, 4 the times, 8 the loop type and 16 the play count, so 30
    // asks for everything and 24 for type and count. A region has no type or count and answers 24
    // with its export note.
    const SCase cases[] = {
        {30, "Intro, (Start: 44100, Dur: 88200), Forward, Play count: 2",
                "Verse, (Start: 44100, Dur: 88200), include in export"},
        {2, "Intro", "Verse"},
        {4, "(Start: 44100, Dur: 88200)", "(Start: 44100, Dur: 88200)"},
        {24, "Forward, Play count: 2", "include in export"},
        {0, "", ""},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mFlags);
        EXPECT_EQ(loop->getDescription(testCase.mFlags, CTimeInfo::kFormatSamples), CString(testCase.mLoop));
        EXPECT_EQ(region->getDescription(testCase.mFlags, CTimeInfo::kFormatSamples), CString(testCase.mRegion));
    }

    region->mIncludeInExport = false;
    EXPECT_EQ(region->getDescription(10, CTimeInfo::kFormatSamples), CString("Verse"));
    loop->mName = CString();
    loop->mType = CLoop::kTypeNone;
    // 14 is 2 + 4 + 8. The empty name is skipped along with its comma, while a loop type of none
    // still gets a text.
    EXPECT_EQ(loop->getDescription(14, CTimeInfo::kFormatSamples), CString("(Start: 44100, Dur: 88200), No Loop"));
    loop->mType = CLoop::kTypeForwardBackward;
    EXPECT_EQ(loop->getDescription(8, CTimeInfo::kFormatSamples), CString("Forward/Backward"));

    CMarker* marker = sNewMarker("Hit", 44100);
    EXPECT_EQ(marker->getDescription(CTimeInfo::kFormatSamples), CString("Hit (44100)"));
    delete loop;
    delete region;
    delete marker;
}

// Markers read by time whatever order they were added in; two of one time keep theirs; the list is untouched.
TEST(CMediaFileMetadataTests, MarkersInTimeOrderLeaveTheListAsItIs)
{
    CMediaFileMetadata markup;
    // The first item spells out std::pair because the others are bare braces, from which the
    // compiler cannot deduce the element type.
    for (const auto& [name, sample] : {std::pair{"five", 5}, {"one", 1}, {"three a", 3}, {"three b", 3}})
        markup.addMarker(sNewMarker(name, sample));
    std::vector<std::string> names;
    for (const CMarker* marker : markup.getMarkersInTimeOrder())
        names.push_back(marker->mName.getCString().getBytes());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three a", "three b", "five"}));
    EXPECT_EQ(markup.getMarkers()[0]->mName, CString("five"));
}
