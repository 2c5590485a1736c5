/*
 * Checks the media asset search by running it over small corpora built in memory and comparing the
 * matches with ones worked out another way. The expected matches are written out by hand, come
 * from CString::contains applied to each text, or come from python and sqlite run as separate
 * programs. Most searches go through SCorpus, which owns the assets and the searched items. Later
 * groups change values, items or the asset array between searches, to show that kept texts and the
 * trigram index follow. Those tests depend on call order, since any noted change voids the index
 * and two scans build it again.
 */
#include "CMediaAssetSearchEngine.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetSearchTexts.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "FileMediaInfoFixtures.h"
#include "ProgramRunner.h"
#include "SLogRecorder.h"
#include "../../Benchmarks/Support/SSearchCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The place in this list ties texts to items: the first text given to SCorpus::add goes to the
// first ID, and so on. The items in SCorpus are made in the same order.
constexpr UInt32 kItemIDs[] = {'DBu1', 'DBu2', 'DBu3'};

using SKeys = std::vector<std::string>;
using SMatchSet = std::set<const CMediaAsset*>;

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString());
}

// Copies the keys into plain strings, so the result stays valid after the core that holds them is
// gone, as sParse needs.
SKeys sKeys(const TPtrArray<CString*>& keys)
{
    SKeys texts;
    for (CString* key : keys)
        texts.push_back(sUTF8(*key));
    return texts;
}

// The messages logged since the recorder was made, each without the time stamp before it when it ends as expected.
SKeys sMessagesAs(const SKeys& expected)
{
    SKeys lines = SLogRecorder::getMessages();
    // Only a line that ends with the expected text is replaced by it. Any other line stays whole,
    // time stamp included, and then shows up in the failed comparison. Lines too many or too few
    // stay as they are, so the sizes differ and the comparison fails too. The size test comes
    // first because the subtraction in compare would wrap around for a line shorter than the
    // expected one.
    for (size_t i = 0; i < std::min(lines.size(), expected.size()); i++)
        if ((lines[i].size() > expected[i].size()) &&
                (lines[i].compare(lines[i].size() - expected[i].size(), std::string::npos, expected[i]) == 0))
            lines[i] = expected[i];
    return lines;
}

// Assets (owned) with texts in the test items, and the items.
struct SCorpus {
    // Both arrays own what they hold, so assets and items live as long as the corpus. Result
    // arrays in these tests only point at the assets, so the corpus must outlive them.
    SCorpus() : mAssets(true), mItems(true)
    {
        for (UInt32 itemID : kItemIDs)
            mItems.add(new CStringMetadataItem(itemID, CString("Field"), CString("Field"), 6));
    }
    // One text per item; nullptr leaves the item without a value.
    CMediaAsset* add(std::initializer_list<const char*> texts)
    {
        auto* asset = new CMediaAsset(nullptr);
        UInt32 i = 0;
        for (const char* text : texts) {
            if (text != nullptr)
                asset->setString(kItemIDs[i], CString(text));
            // The item advances for nullptr too, so {"STORM", nullptr, "rain"} fills the first and
            // third items. A list shorter than three leaves the remaining items without values,
            // and one longer than three would read past kItemIDs.
            i++;
        }
        mAssets.add(asset);
        return asset;
    }
    // With withItems false the search gets an empty item list, so no asset has any text to look
    // in.
    SMatchSet search(const std::string& text, UInt32 processorCount = 0, bool withItems = true) const
    {
        TPtrArray<CMetadataItem*> noItems;
        return search(text, withItems ? mItems : noItems, processorCount);
    }
    // The matches come back as a set, which drops their order. Tests that care about order or
    // about results already in the array call the engine or the core directly.
    SMatchSet search(const std::string& text, const TPtrArray<CMetadataItem*>& items, UInt32 processorCount) const
    {
        CMediaAssetArray results;
        CMediaAssetSearchEngine(processorCount).searchMediaAssets(CString(text.c_str()), mAssets, items, results);
        SMatchSet matches;
        for (CMediaAsset* asset : results)
            matches.insert(asset);
        // Each asset is taken by one worker, so none may come twice.
        EXPECT_EQ(matches.size(), results.getCount()) << text;
        return matches;
    }

    CMediaAssetArray mAssets;
    TPtrArray<CMetadataItem*> mItems;
};

std::pair<SKeys, SKeys> sParse(const char* text)
{
    CMediaAssetArray assets;
    CMediaAssetArray results;
    TPtrArray<CMetadataItem*> items;
    // The core is never run: its keys are ready once it is constructed, so empty arrays are enough
    // to see how a text is parsed.
    CMASESearchCore core(CString(text), assets, items, results, 1);
    return {sKeys(core.getIncludeKeys()), sKeys(core.getExcludeKeys())};
}

} // namespace

TEST(CMediaAssetSearchEngineTests, TheTextBecomesIncludeAndExcludeKeys)
{
    struct SCase {
        const char* mText;
        SKeys mInclude;
        SKeys mExclude;
    };
    // The cases pin these rules: a minus marks the next key as excluded even across a space, a
    // quote starts a key that runs to the next quote or the end, and separators inside quotes are
    // plain characters. A minus before a quote does not carry over to the quoted key. Keys keep
    // the case and accents they were typed with, so folding belongs to the matching and not to the
    // parsing.
    const SCase cases[] = {
        {"dog -cat", {"dog"}, {"cat"}},
        {"\"car door\" slam", {"car door", "slam"}, {}},
        {"- cat", {}, {"cat"}},
        {"-\"car door\"", {"car door"}, {}},
        {"rain,thunder", {"rain", "thunder"}, {}},
        {"rain thunder", {"rain", "thunder"}, {}},
        {"rain+thunder", {"rain", "thunder"}, {}},
        {"rain&thunder", {"rain", "thunder"}, {}},
        {"", {}, {}},
        {"   ", {}, {}},
        {"-wind", {}, {"wind"}},
        {"a-b", {"a"}, {"b"}},
        {"-a b", {"b"}, {"a"}},
        {"\"open quote", {"open quote"}, {}},
        {"-\"\"x", {"x"}, {}},
        {"\"-a,b\"", {"-a,b"}, {}},
        {"Straße -İstanbul", {"Straße"}, {"İstanbul"}},
    };
    for (const SCase& test : cases) {
        auto [include, exclude] = sParse(test.mText);
        EXPECT_EQ(include, test.mInclude) << test.mText;
        EXPECT_EQ(exclude, test.mExclude) << test.mText;
    }
}

TEST(CMediaAssetSearchEngineTests, TheLogSaysTheTextTheKeysAndTheCount)
{
    struct SCase {
        const char* mText;
        SKeys mLines;
    };
    const SCase cases[] = {
        {"dog -cat", {"Media Asset Search Engine - Starting search.  String: \"dog -cat\"", "Include keys: \"dog\"",
                "Exclude keys: \"cat\"", "\t1 assets matched."}},
        {"a b", {"Media Asset Search Engine - Starting search.  String: \"a b\"", "Include keys: \"a\", \"b\"",
                "No exclude keys", "\t1 assets matched."}},
        {"-x,-y", {"Media Asset Search Engine - Starting search.  String: \"-x,-y\"", "No include keys",
                "Exclude keys: \"x\", \"y\"", "\t2 assets matched."}},
        {"", {"Media Asset Search Engine - Starting search.  String: \"\"", "No include or exclude keys",
                "\t0 assets matched."}},
    };
    // Of these two texts "a b" fits only "dog bark", because "cat and dog" has no b. "dog -cat"
    // also leaves "dog bark" alone, while "-x,-y" rejects neither asset and so counts two.
    SCorpus corpus;
    corpus.add({"dog bark"});
    corpus.add({"cat and dog"});
    for (const SCase& test : cases) {
        // A new recorder for each case keeps the messages of the searches before it out of the
        // comparison.
        SLogRecorder log;
        corpus.search(test.mText);
        EXPECT_EQ(sMessagesAs(test.mLines), test.mLines) << test.mText;
    }
}

TEST(CMediaAssetSearchEngineTests, AnEmptyAssetArrayRunsNoWorkersAndLogsTheCountAlreadyThere)
{
    SCorpus corpus;
    CMediaAsset* earlier = corpus.add({"x"});
    // The results start with one asset that the corpus owns, so the array must not own it as well.
    // The logged count is the size of this array after the search, which is why it says 1 although
    // nothing was searched. No line about keys is expected either.
    CMediaAssetArray results(earlier, false);
    CMediaAssetArray noAssets;
    SLogRecorder log;
    CMediaAssetSearchEngine().searchMediaAssets(CString("x"), noAssets, corpus.mItems, results);
    SKeys expected = {"Media Asset Search Engine - Starting search.  String: \"x\"", "\t1 assets matched."};
    EXPECT_EQ(sMessagesAs(expected), expected);
    EXPECT_EQ(results.getCount(), 1u);
}

TEST(CMediaAssetSearchEngineTests, MatchesFollowTheKeysOverAllItems)
{
    SCorpus corpus;
    CMediaAsset* rain = corpus.add({"Rain on roof", "Thunder far"});
    CMediaAsset* storm = corpus.add({"STORM", nullptr, "rain, wind and THUNDER"});
    corpus.add({nullptr, "wind gust"});
    CMediaAsset* empty = corpus.add({});
    struct SCase {
        const char* mText;
        SMatchSet mMatches;
    };
    // Include keys may be found in different items of one asset: "rain thunder" matches the first
    // asset through its first and second items. An exclude key rejects an asset if any item
    // contains it, so the asset without texts passes "-wind". "A" is found in "Rain" and "rain"
    // but in neither "wind gust" nor the empty asset.
    const SCase cases[] = {
        {"rain thunder", {rain, storm}},
        {"rain -wind", {rain}},
        {"-wind", {rain, empty}},
        {"\"rain on\"", {rain}},
        {"\"on rain\"", {}},
        {"thunder -\"far\"", {rain}},
        {"", {}},
        {"rain thunder gust", {}},
        // A key never runs from one item's text into the next.
        {"\"roof thunder\"", {}},
        {"roofthunder", {}},
        {"A", {rain, storm}},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(corpus.search(test.mText), test.mMatches) << test.mText;
}

// File names and formats are made from the media info, never stored, and are searched all the same.
TEST(CMediaAssetSearchEngineTests, ItemsMadeFromTheMediaInfoAreSearched)
{
    SCorpus corpus;
    // This asset has no stored text at all, so only its file name can make it match. The second
    // asset has "door" as a stored value and not in its file name, so the search for "door" needs
    // both kinds of item.
    CMediaAsset* door = corpus.add({});
    door->addFileMediaInfo(newWaveFile("Car Door Slam.wav"));
    CMediaAsset* rain = corpus.add({"door"});
    rain->addFileMediaInfo(newWaveFile("Rain.wav", 2, 2));
    corpus.add({});
    TPtrArray<CMetadataItem*> items(true);
    items.add(new CFileMediaInfoFilenameMetadataItem);
    items.add(new CAudioTrackMediaInfoChannelsMetadataItem);
    items.add(new CStringMetadataItem(kItemIDs[0], CString("Field"), CString("Field"), 6));
    // The wording is taken from the class that makes it, so the test holds whatever that text is.
    // It is quoted in the search so that a space in it does not split it into two keys.
    const std::string stereo = sUTF8(CAudioTrackMediaInfo::sGetChannelsAsString(2, true));
    EXPECT_EQ(corpus.search("slam", items, 0), (SMatchSet{door}));
    EXPECT_EQ(corpus.search("door", items, 0), (SMatchSet{door, rain}));
    // One asset is rejected for its file name and the other for its stored value, while the third
    // has no file and so no ".wav" to find.
    EXPECT_EQ(corpus.search(".wav -door", items, 0), (SMatchSet{}));
    EXPECT_EQ(corpus.search("\"" + stereo + "\"", items, 0), (SMatchSet{rain}));
}

TEST(CMediaAssetSearchEngineTests, WithoutItemsExcludeKeysMatchAllAndIncludeKeysNothing)
{
    SCorpus corpus;
    CMediaAsset* first = corpus.add({"wind"});
    CMediaAsset* second = corpus.add({"rain"});
    // With no text to look in, an exclude key can never reject and an include key can never be
    // found. That one missing include key also decides "wind -rain".
    EXPECT_EQ(corpus.search("-wind", 0, false), (SMatchSet{first, second}));
    EXPECT_EQ(corpus.search("wind", 0, false), SMatchSet{});
    EXPECT_EQ(corpus.search("wind -rain", 0, false), SMatchSet{});
}

TEST(CMediaAssetSearchEngineTests, EightWorkersForThreeAssetsAllReport)
{
    // The search returns only once every worker, the five with nothing to test too, has reported.
    SCorpus corpus;
    CMediaAsset* a = corpus.add({"door slam"});
    CMediaAsset* b = corpus.add({"door creak"});
    corpus.add({"car pass"});
    EXPECT_EQ(corpus.search("door", 8), (SMatchSet{a, b}));
    EXPECT_EQ(corpus.search("-car", 8), (SMatchSet{a, b}));
}

TEST(CMediaAssetSearchEngineTests, ResultsComeInWholeRunsOneBlockPerWorker)
{
    // Workers take runs of 2,048 neighbouring assets until none is left and report once each: the results after
    // those already there are every asset once, in blocks of whole runs in the assets' order, a block a worker.
    constexpr UInt32 kRunLength = 2048;
    for (UInt32 workerCount : {1u, 2u, 4u}) {
        SCorpus corpus;
        std::vector<CMediaAsset*> assets;
        // 3 * 2048 + 5 makes 6149 assets: three full runs and a last one of five, so the short run
        // at the end is covered too.
        for (UInt32 i = 0; i < 3 * kRunLength + 5; i++)
            assets.push_back(corpus.add({"same"}));
        CMediaAsset* kept = assets[0];
        // The first asset is put in beforehand and matches again in the search, so it is in the
        // results twice and the total is one more than the number of assets. Place 0 must still
        // hold the earlier entry, and the checks below start from place 1.
        CMediaAssetArray results(kept, false);
        CMediaAssetSearchEngine(workerCount).searchMediaAssets(CString("same"), corpus.mAssets, corpus.mItems,
                results);
        ASSERT_EQ(results.getCount(), assets.size() + 1);
        EXPECT_EQ(results[0], kept);
        std::vector<UInt32> indexes;
        for (UInt32 place = 1; place < results.getCount(); place++)
            indexes.push_back((UInt32) (std::find(assets.begin(), assets.end(), results[place]) - assets.begin()));
        // A jump to a higher index can happen within one worker's block, when others took the runs
        // between, but a drop can only mean the next block. With runs 0 and 2 taken by one worker
        // and 1 and 3 by another, the indexes go from 2047 up to 4096, then from 6143 down to
        // 2048, then from 4095 up to 6144: one drop, so two blocks. Blocks that happen to follow
        // in rising order count as one, so the number may be below workerCount.
        UInt32 blockCount = 1;
        for (size_t i = 1; i < indexes.size(); i++) {
            if (indexes[i] == indexes[i - 1] + 1)
                continue;
            // A break lies between the end of one run and the start of another.
            EXPECT_EQ(indexes[i] % kRunLength, 0u) << workerCount;
            // The second condition is for the short last run, which ends at index 6148 and not at
            // a multiple of the run length.
            EXPECT_TRUE(((indexes[i - 1] + 1) % kRunLength == 0) || (indexes[i - 1] + 1 == assets.size()))
                    << workerCount;
            blockCount += (indexes[i] < indexes[i - 1]) ? 1 : 0;
        }
        EXPECT_LE(blockCount, workerCount);
        // The number of results is already known to be right, so finding no index twice means that
        // none is left out.
        std::sort(indexes.begin(), indexes.end());
        EXPECT_EQ(std::adjacent_find(indexes.begin(), indexes.end()), indexes.end()) << workerCount;
    }
}

TEST(CMediaAssetSearchEngineThreadsTests, SearchesFromSeveralThreadsShareTheWorkersInTurn)
{
    // The workers' threads outlive each search: searches from three threads at once, many runs each, take them in
    // turn, and each gets its own matches whole.
    SCorpus corpus;
    SMatchSet doors, others;
    for (UInt32 i = 0; i < 5000; i++) {
        bool door = (i % 7) == 0;
        (door ? doors : others).insert(corpus.add({door ? "door slam" : "rain"}));
    }
    // The lambda holds references to the corpus and the two expected sets. They are only read
    // while the threads run, and both threads are joined before these locals go away.
    auto searches = [&](UInt32 processorCount) {
        for (int i = 0; i < 20; i++) {
            EXPECT_EQ(corpus.search("door", processorCount), doors);
            EXPECT_EQ(corpus.search("-door", processorCount), others);
        }
    };
    std::thread first(searches, 4), second(searches, 3);
    // This thread searches as well, with six workers beside the four and three of the others, so
    // the worker count differs between searches that overlap.
    searches(6);
    first.join();
    second.join();
}

TEST(CMediaAssetSearchEngineTests, ASearchFromAnotherThreadGivesTheSame)
{
    SCorpus corpus;
    for (int i = 0; i < 100; i++)
        corpus.add({(i % 3 == 0) ? "Glass break" : "glass clink", (i % 5 == 0) ? "loud" : nullptr});
    SMatchSet onMain = corpus.search("glass -loud", 4);
    SMatchSet onOther;
    // The join is part of the same statement, so the other thread has finished writing onOther
    // before it is compared.
    std::thread([&] { onOther = corpus.search("glass -loud", 4); }).join();
    EXPECT_EQ(onOther, onMain);
    // All 100 texts contain "glass" once case is folded, and every fifth asset has "loud", so 20
    // are rejected and 80 remain.
    EXPECT_EQ(onMain.size(), 80u);
}

TEST(CMediaAssetSearchEngineTests, TheCoreHandlesOnlyTheWorkersReports)
{
    CMediaAssetArray assets;
    CMediaAssetArray results;
    TPtrArray<CMetadataItem*> items;
    CMASESearchCore core(CString("x"), assets, items, results, 1);
    // An event of another kind must come back as not handled, so that the core does not claim
    // events that are not its own.
    CEvent other('AsUp');
    EXPECT_EQ(core.handleEvent(other), CEvent::kNotHandledError);
}

// MARK: Differential tests

namespace {

// Words that fold in every way the case-insensitive search knows: to longer texts (ß, İ), final and medial
// sigma, combining marks (composed and decomposed é meet), and the LIKE pattern characters.
const char* const kWords[] = {"rain", "Thunder", "door_slam", "GLASS", "wind", "100%", "back\\slash", "car",
        "Straße", "STRASSE", "strasse", "İstanbul", "istanbul", "ISTANBUL", "ΣΊΣΥΦΟΣ", "σίσυφος", "Σίσυφος",
        "café", "cafe\u0301", "CAFÉ", "ǅungla", "ﬁre", "FIRE", "Ωmega", "ωmega", "crème", "naïve"};
// These stay within ASCII because sqlite's LIKE folds case only for ASCII letters by default, and
// its matches are compared with the engine's. Entries such as "%", "_" and "a%b" show whether a
// pattern character is taken literally.
const char* const kASCIIWords[] = {"rain", "Thunder", "door_slam", "GLASS", "wind", "100%", "back\\slash", "car",
        "Street", "STREET", "dog", "Bark", "bird_song", "x_y", "%", "_", "a%b", "Metal", "METAL", "creak"};
// Pieces that occur inside the words above, some only after folding: "ss" has to be found in
// "Straße" and "fi" in the word that starts with a ligature.
const char* const kFragments[] = {"ss", "SS", "σ", "ς", "i\u0307", "ı", "é", "e\u0301", "fi", "ǆ", "Ω"};
const char* const kASCIIFragments[] = {"_", "%", "\\", "a", "ee", "OR", "r_", "0%"};

// The size of the list is deduced from the array, so a word added to a list is picked without any
// other change.
template <size_t N> const char* sPick(std::mt19937& random, const char* const (&words)[N])
{
    return words[random() % N];
}

struct SDifferentialData {
    SDifferentialData(bool asciiOnly, UInt32 assetCount, UInt32 queryCount)
    {
        // The seeds are fixed, so a failing query comes up again in the next run. The assets draw
        // from the same sequence before the queries do, so another asset count gives other queries
        // as well.
        std::mt19937 random(asciiOnly ? 7 : 11);
        auto pickWord = [&] { return asciiOnly ? sPick(random, kASCIIWords) : sPick(random, kWords); };
        auto pickFragment = [&] { return asciiOnly ? sPick(random, kASCIIFragments) : sPick(random, kFragments); };
        for (UInt32 i = 0; i < assetCount; i++) {
            std::vector<std::string> texts;
            for (size_t item = 0; item < std::size(kItemIDs); item++) {
                std::string text;
                // A text has zero to three words, so empty texts occur as well. Words are joined
                // by a space or an underscore.
                for (UInt32 word = 0, count = random() % 4; word < count; word++)
                    text += std::string((word == 0) ? "" : ((random() % 2) ? " " : "_")) + pickWord();
                texts.push_back(text);
            }
            mTexts.push_back(texts);
            // An empty second text is left out as a missing value, while an empty first or third
            // text is set as an empty string, so both forms of nothing are searched. mTexts keeps
            // "" in either case, which makes no difference to sqlite's matches, since neither can
            // contain a key.
            mCorpus.add({texts[0].c_str(), texts[1].empty() ? nullptr : texts[1].c_str(), texts[2].c_str()});
        }
        for (UInt32 q = 0; q < queryCount; q++) {
            std::string query;
            for (UInt32 key = 0, count = 1 + random() % 3; key < count; key++) {
                std::string word = (random() % 3 == 0) ? pickFragment() : pickWord();
                // A word with one of these characters would be split or read as syntax by the
                // parser. None of the words listed above has one, so this matters only for words
                // added later.
                if (word.find_first_of(" \"&+,-") != std::string::npos)
                    continue;
                // A quarter of the keys are excluded, a quarter are quoted and the other half are
                // plain. The quoted ones have a space before the closing quote, so that a space
                // can be part of a key.
                switch (random() % 4) {
                    case 0: query += " -" + word; break;
                    case 1: query += " \"" + word + " \""; break;
                    default: query += " " + word; break;
                }
            }
            mQueries.push_back(query);
        }
    }

    SCorpus mCorpus;
    std::vector<std::vector<std::string>> mTexts;
    std::vector<std::string> mQueries;
};

// The rule of a match applied with CString::contains itself, over the keys the engine parsed.
SMatchSet sBruteForce(const SCorpus& corpus, const std::string& query, const TPtrArray<CMetadataItem*>* items = nullptr)
{
    const TPtrArray<CMetadataItem*>& searched = (items != nullptr) ? *items : corpus.mItems;
    CMediaAssetArray noAssets;
    CMediaAssetArray noResults;
    // This core only parses the query and is never run, so the matching below does not depend on
    // the engine's own search.
    CMASESearchCore core(CString(query.c_str()), noAssets, searched, noResults, 1);
    const TPtrArray<CString*>& include = core.getIncludeKeys();
    const TPtrArray<CString*>& exclude = core.getExcludeKeys();
    constexpr UInt32 kOptions = CString::kCompareCaseInsensitive | CString::kCompareNonliteral;
    SMatchSet matches;
    // Without this return a query with no keys would match every asset, because all_of is true for
    // an empty list and nothing would be rejected.
    if (include.isEmpty() && exclude.isEmpty())
        return matches;
    for (CMediaAsset* asset : corpus.mAssets) {
        // One flag for each include key, kept over all items of the asset, because the keys may be
        // found in different items. With no items the flags stay false, so include keys then match
        // nothing.
        std::vector<bool> found(include.getCount(), false);
        bool rejected = false;
        for (CMetadataItem* item : searched) {
            CString text = item->hasValue(*asset) ? item->getValueAsString(*asset, false) : CString();
            for (CString* key : exclude)
                rejected = rejected || text.contains(*key, kOptions);
            for (UInt32 k = 0; k < include.getCount(); k++)
                found[k] = found[k] || text.contains(*include[k], kOptions);
        }
        if (!rejected && std::all_of(found.begin(), found.end(), [](bool f) { return f; }))
            matches.insert(asset);
    }
    return matches;
}

std::string sJSONString(const std::string& text)
{
    // Only quotes and backslashes are escaped, so the texts must not contain control characters
    // such as tabs or line breaks. The ASCII words and the keys parsed from them have none.
    std::string json = "\"";
    for (char c : text) {
        if ((c == '"') || (c == '\\'))
            json += '\\';
        json += c;
    }
    return json + "\"";
}

std::string sJSONList(const SKeys& texts)
{
    // An empty list becomes "[]", which the script needs for a query without include or exclude
    // keys.
    std::string json = "[";
    for (size_t i = 0; i < texts.size(); i++)
        json += ((i == 0) ? "" : ",") + sJSONString(texts[i]);
    return json + "]";
}

// The matches of each query as sqlite's LIKE finds them, the keys escaped so that '%', '_' and '\' are plain.
const char* const kSQLiteScript = R"(
import json, sqlite3, sys
data = json.load(open(sys.argv[1]))
db = sqlite3.connect(':memory:')
db.execute('CREATE TABLE a (id INTEGER, c1 TEXT, c2 TEXT, c3 TEXT)')
db.executemany('INSERT INTO a VALUES (?, ?, ?, ?)', [[i] + r for i, r in enumerate(data['rows'])])
def pattern(key):
    return '%' + key.replace('\\', '\\\\').replace('%', '\\%').replace('_', '\\_') + '%'
def any_column(key):
    return '(' + ' OR '.join("%s LIKE ? ESCAPE '\\'" % c for c in ('c1', 'c2', 'c3')) + ')', [pattern(key)] * 3
out = []
for include, exclude in data['queries']:
    if not include and not exclude:
        out.append([]); continue
    clauses, values = [], []
    for key in include:
        clause, args = any_column(key); clauses.append(clause); values += args
    for key in exclude:
        clause, args = any_column(key); clauses.append('NOT ' + clause); values += args
    sql = 'SELECT id FROM a WHERE ' + ' AND '.join(clauses) + ' ORDER BY id'
    out.append([r[0] for r in db.execute(sql, values)])
json.dump(out, open(sys.argv[2], 'w'))
)";

std::string sMakeTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so it gets the
    // string's own buffer and the same string then holds the real path. On failure the result is
    // empty, which the callers check before they write anything.
    std::string pattern = std::string(((base != nullptr) && (*base != 0)) ? base : "/tmp") + "/search-XXXXXX";
    return (mkdtemp(pattern.data()) != nullptr) ? pattern : std::string();
}

} // namespace

TEST(CMediaAssetSearchEngineTests, MatchesEqualContainsOverMixedTexts)
{
    SDifferentialData data(false, 10000, 50);
    UInt32 queriesWithMatches = 0;
    for (const std::string& query : data.mQueries) {
        SMatchSet expected = sBruteForce(data.mCorpus, query);
        EXPECT_EQ(data.mCorpus.search(query, 8), expected) << query;
        // Adds one for a query with at least one match. If nearly all queries matched nothing, the
        // comparison above would pass without proving much.
        queriesWithMatches += !expected.empty();
    }
    // The queries must tell something apart.
    EXPECT_GT(queriesWithMatches, 25u);
}

TEST(CMediaAssetSearchEngineTests, MatchesEqualSQLiteLikeOverASCIITexts)
{
    SDifferentialData data(true, 10000, 50);
    std::string folder = sMakeTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    // The script gets "rows", a list of three texts for each asset in corpus order, and "queries",
    // a pair of include and exclude lists for each query.
    std::ostringstream json;
    json << "{\"rows\":[";
    for (size_t i = 0; i < data.mTexts.size(); i++)
        json << ((i == 0) ? "" : ",") << sJSONList(data.mTexts[i]);
    json << "],\"queries\":[";
    for (size_t q = 0; q < data.mQueries.size(); q++) {
        // sqlite gets the keys as the engine parsed them, so this test compares the matching
        // alone. The parsing has its own test with written out keys.
        auto [include, exclude] = sParse(data.mQueries[q].c_str());
        json << ((q == 0) ? "" : ",") << "[" << sJSONList(include) << "," << sJSONList(exclude) << "]";
    }
    json << "]}";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before python opens it.
    std::ofstream(folder + "/data.json") << json.str();
    ASSERT_EQ(sRunPython(kSQLiteScript, {folder + "/data.json", folder + "/out.json"}), 0);
    std::ifstream in(folder + "/out.json");
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // out is a list of lists of row numbers: read it without a JSON parser.
    std::vector<std::vector<UInt32>> expected;
    std::vector<UInt32>* current = nullptr;
    // Starts after the outer bracket, so each further '[' opens the list of one query. "[[3, 17],
    // []]" becomes {3, 17} and {}. The empty list must be kept, since the place in expected says
    // which query the rows belong to.
    for (size_t i = 1; i < out.size(); i++) {
        if (out[i] == '[') {
            expected.emplace_back();
            // Adding a list may move the earlier ones in memory, so the pointer is taken again
            // after each addition.
            current = &expected.back();
        } else if (std::isdigit((unsigned char) out[i])) {
            char* end = nullptr;
            current->push_back((UInt32) std::strtoul(out.c_str() + i, &end, 10));
            // Steps to the last digit of the number, because the loop's own increment then moves
            // past it. For the 17 in "[[3, 17], []]", i goes from 5 to 6 and the loop continues at
            // the bracket at 7.
            i = (size_t) (end - out.c_str()) - 1;
        }
    }
    ASSERT_EQ(expected.size(), data.mQueries.size());
    for (size_t q = 0; q < data.mQueries.size(); q++) {
        SMatchSet wanted;
        for (UInt32 row : expected[q])
            wanted.insert(data.mCorpus.mAssets[row]);
        EXPECT_EQ(data.mCorpus.search(data.mQueries[q], 8), wanted) << data.mQueries[q];
    }
    // The files go first, since rmdir removes only an empty folder.
    std::remove((folder + "/data.json").c_str());
    std::remove((folder + "/out.json").c_str());
    rmdir(folder.c_str());
}

namespace {

// Names from accented Latin, ß, Greek with final sigma and Hangul, each written composed and decomposed, and
// queries cut from them in either form and case, with the names python finds for each: "T" lines give the texts
// (composed, then decomposed), "Q" lines a query, the name it was cut from and the matching texts.
const char* const kComposedNamesScript = R"(
import random, sys, unicodedata
random.seed(int(sys.argv[2]))
def fold(t): return unicodedata.normalize('NFD', t.casefold())
words = ['café', 'Crème', 'naïve', 'Ångström', 'Façade', 'Über', 'Ñandú', 'Résumé', 'Zoë', 'Nẵng', 'Straße',
         'Fußball', 'STRASSE', 'Σίσυφος', 'ΣΊΣΥΦΟΣ', 'ὀδυσσεύς', 'Ἀθηνᾶ', 'λόγος', 'door', 'Rain', '한국어']
def word():
    if random.random() < 0.3:
        return ''.join(chr(0xAC00 + random.randrange(11172)) for _ in range(random.randint(1, 3)))
    return random.choice(words)
names = ['_'.join(word() for _ in range(random.randint(1, 4))) for _ in range(int(sys.argv[3]))]
texts = [f(n) for n in names for f in (lambda n: unicodedata.normalize('NFC', n),
                                       lambda n: unicodedata.normalize('NFD', n))]
folded = [fold(t) for t in texts]
with open(sys.argv[1], 'w', encoding='utf-8') as out:
    for t in texts:
        out.write('T\t' + t + '\n')
    for _ in range(int(sys.argv[4])):
        source = random.randrange(len(names))
        cut = random.choice(unicodedata.normalize('NFC', names[source]).split('_'))
        start = random.randrange(len(cut))
        cut = cut[start:random.randint(start + 1, len(cut))]
        cut = random.choice([cut, cut.upper(), cut.lower()])
        for form in ('NFC', 'NFD'):
            query = unicodedata.normalize(form, cut)
            key = fold(query)
            found = [str(i) for i, f in enumerate(folded) if key in f]
            out.write('Q\t' + query + '\t' + str(source) + '\t' + ' '.join(found) + '\n')
)";

} // namespace

TEST(CMediaAssetSearchEngineTests, ComposedAndDecomposedNamesFindEachOther)
{
    std::string folder = sMakeTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    std::string path = folder + "/names.txt";
    // The arguments after the path are the seed, the number of names and the number of cuts. Each
    // name gives two texts and each cut two queries, one per form, which is where the 20000 and
    // 200 at the end come from.
    ASSERT_EQ(sRunPython(kComposedNamesScript, {path, "23", "10000", "100"}), 0);

    SCorpus corpus;
    std::ifstream in(path);
    UInt32 queryCount = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');)
            fields.push_back(field);
        // The script writes the "T" lines before any "Q" line, so the corpus is complete by the
        // first search and the row numbers are valid indexes.
        if (fields[0] == "T") {
            corpus.add({fields[1].c_str()});
            continue;
        }
        // A query that python found nowhere would leave its last field empty, and splitting would
        // then give three fields instead of four. That cannot be a proper result, since the query
        // was cut from one of the names.
        ASSERT_EQ(fields.size(), 4U) << line;
        SMatchSet expected;
        std::istringstream found(fields[3]);
        for (UInt32 row; found >> row;)
            expected.insert(corpus.mAssets[row]);
        // Python's witness itself: the name the query was cut from, in both of its forms.
        UInt32 source = (UInt32) std::stoul(fields[2]);
        // Name n is written as texts 2n (composed) and 2n + 1 (decomposed), so both of these rows
        // must be among python's matches.
        EXPECT_EQ(expected.count(corpus.mAssets[source * 2]) + expected.count(corpus.mAssets[source * 2 + 1]), 2U);
        EXPECT_EQ(corpus.search(fields[1], 8), expected) << fields[1];
        queryCount++;
    }
    // These counts catch a names file that was empty or cut short, for which the loop above would
    // have checked little or nothing.
    EXPECT_EQ(corpus.mAssets.getCount(), 20000U);
    EXPECT_EQ(queryCount, 200U);
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

// MARK: Texts kept between searches

namespace {

const char* const kChangeQueries[] = {"old", "fresh", "-old", "old -fresh", "text"};

void sExpectSearchesEqualContains(const SCorpus& corpus, const TPtrArray<CMetadataItem*>* items = nullptr)
{
    // The expected matches are read from the assets' values through the items at each call, so a
    // kept text that is out of date shows up as a difference.
    for (const char* query : kChangeQueries)
        EXPECT_EQ(corpus.search(query, (items != nullptr) ? *items : corpus.mItems, 3),
                sBruteForce(corpus, query, items)) << query;
}

TPtrArray<CMetadataItem*> sItems(std::initializer_list<UInt32> itemIDs)
{
    TPtrArray<CMetadataItem*> items(true);
    for (UInt32 itemID : itemIDs)
        items.add(new CStringMetadataItem(itemID, CString("Field"), CString("Field"), 6));
    return items;
}

} // namespace

TEST(CMediaAssetSearchEngineTests, KeptTextsFollowEveryChangeOfValues)
{
    constexpr UInt32 kID = kItemIDs[0];
    const std::pair<const char*, std::function<void(CMediaAsset&)>> changes[] = {
        {"string", [](CMediaAsset& asset) { asset.setString(kID, CString("fresh")); }},
        {"array", [](CMediaAsset& asset) { asset.setArray(kID, CArrayX()); }},
        {"data", [](CMediaAsset& asset) { asset.setData(kID, CData("old", 3)); }},
        {"dictionary", [](CMediaAsset& asset) { asset.setDictionary(kID, CDictionaryX()); }},
        {"Float32", [](CMediaAsset& asset) { asset.setFloat32(kID, 1.5f); }},
        {"Float64", [](CMediaAsset& asset) { asset.setFloat64(kID, 2.5); }},
        {"SInt8", [](CMediaAsset& asset) { asset.setSInt8(kID, -8); }},
        {"SInt16", [](CMediaAsset& asset) { asset.setSInt16(kID, -16); }},
        {"SInt32", [](CMediaAsset& asset) { asset.setSInt32(kID, -32); }},
        {"SInt64", [](CMediaAsset& asset) { asset.setSInt64(kID, -64); }},
        {"UInt8", [](CMediaAsset& asset) { asset.setUInt8(kID, 8); }},
        {"UInt16", [](CMediaAsset& asset) { asset.setUInt16(kID, 16); }},
        {"UInt32", [](CMediaAsset& asset) { asset.setUInt32(kID, 32); }},
        {"UInt64", [](CMediaAsset& asset) { asset.setUInt64(kID, 64); }},
        {"removal", [](CMediaAsset& asset) { asset.removeValue(kID); }},
        {"removal of all", [](CMediaAsset& asset) { asset.removeAllValues(); }},
        {"assignment", [](CMediaAsset& asset) {
            CMediaAsset other(nullptr);
            other.setString(kID, CString("fresh text"));
            asset = other;
        }},
        {"assignment of values", [](CMediaAsset& asset) {
            CMetadataObject other;
            other.setString(kID, CString("Fresh"));
            // The cast picks the assignment of the base class, so the values are replaced without
            // going through CMediaAsset's own assignment.
            static_cast<CMetadataObject&>(asset) = other;
        }},
        // Only the case changes: the kept text must still be made again.
        {"same text in capitals", [](CMediaAsset& asset) { asset.setString(kID, CString("OLD TEXT FRESH")); }},
    };
    SCorpus corpus;
    // The loop makes one asset more than there are changes. The last one is never changed and
    // shows that the others lose their match because of their change.
    for (size_t i = 0; i <= std::size(changes); i++)
        corpus.add({"old text", nullptr, "text"});
    sExpectSearchesEqualContains(corpus);
    // Unchanged assets keep their texts from one search to the next.
    std::vector<const CMediaAssetSearchTexts*> kept;
    // The searches above have made the texts by now, so these pointers can be compared after the
    // next round. The same pointer afterwards means the texts were reused and not made again.
    for (CMediaAsset* asset : corpus.mAssets)
        kept.push_back(asset->getSearchTexts());
    sExpectSearchesEqualContains(corpus);
    for (UInt32 i = 0; i < corpus.mAssets.getCount(); i++)
        EXPECT_EQ(corpus.mAssets[i]->getSearchTexts(), kept[i]);
    EXPECT_NE(kept.front(), nullptr);

    for (size_t i = 0; i < std::size(changes); i++)
        changes[i].second(*corpus.mAssets[(UInt32) i]);
    sExpectSearchesEqualContains(corpus);
    // Each change shows: of the assets matching "old" before, only the unchanged one and the one in capitals
    // still match, and it matches "fresh" too.
    const CMediaAsset* unchanged = corpus.mAssets[(UInt32) std::size(changes)];
    // Found by its place, so the change to capitals must stay the last entry of the table.
    const CMediaAsset* capitals = corpus.mAssets[(UInt32) std::size(changes) - 1];
    EXPECT_EQ(corpus.search("old", 3), (SMatchSet{unchanged, capitals}));
    EXPECT_TRUE(corpus.search("fresh", 3).count(capitals));
}

TEST(CMediaAssetSearchEngineTests, KeptTextsFollowTheFirstFile)
{
    constexpr UInt32 kID = kItemIDs[1];
    SCorpus corpus;
    // The asset has no value of its own for the item: it answers its first file's.
    CMediaAsset* withFile = corpus.add({nullptr, nullptr, nullptr});
    auto* file = new CFileMediaInfo(withFile);
    file->setString(kID, CString("old from the file"));
    withFile->addFileMediaInfo(file);
    CMediaAsset* later = corpus.add({nullptr, nullptr, nullptr});
    sExpectSearchesEqualContains(corpus);
    EXPECT_EQ(corpus.search("file", 3), SMatchSet{withFile});

    // Only the file changes here, not the asset that holds it, and the asset's kept texts must
    // still be renewed.
    file->setString(kID, CString("fresh"));
    auto* laterFile = new CFileMediaInfo(later);
    laterFile->setString(kID, CString("old text of the file"));
    later->addFileMediaInfo(laterFile);
    sExpectSearchesEqualContains(corpus);
    EXPECT_EQ(corpus.search("file", 3), SMatchSet{later});

    // A value of the asset's own now hides the file's.
    later->setString(kID, CString("fresh"));
    // The first asset's file now says "fresh" and the second asset answers with its own value, so
    // "file" is found nowhere.
    EXPECT_TRUE(corpus.search("file", 3).empty());
    sExpectSearchesEqualContains(corpus);
}

TEST(CMediaAssetSearchEngineTests, KeptTextsFollowTheSearchedItems)
{
    SCorpus corpus;
    corpus.add({"old", "fresh", "text"});
    corpus.add({"fresh", "old text", nullptr});
    corpus.add({"text", nullptr, "old fresh"});
    // Other items, other orders, the same IDs in new items, and more lists than are kept, then the first again.
    std::vector<TPtrArray<CMetadataItem*>> lists;
    lists.push_back(sItems({kItemIDs[0]}));
    lists.push_back(sItems({kItemIDs[2], kItemIDs[1]}));
    lists.push_back(sItems({kItemIDs[1], kItemIDs[2]}));
    lists.push_back(sItems({kItemIDs[0], kItemIDs[1], kItemIDs[2]}));
    for (UInt32 i = 0; i < 20; i++)
        lists.push_back(sItems({kItemIDs[i % 3], kItemIDs[(i + 1) % 3]}));
    sExpectSearchesEqualContains(corpus);
    for (const TPtrArray<CMetadataItem*>& items : lists)
        sExpectSearchesEqualContains(corpus, &items);
    // The first list has been followed by more than twenty others at this point, so a search with
    // it must work whether or not anything from its first use is still kept.
    sExpectSearchesEqualContains(corpus, &lists.front());
    sExpectSearchesEqualContains(corpus);
}

TEST(CMediaAssetSearchEngineTests, SearchesAtOnceOverTheSameAssetsAgree)
{
    SDifferentialData data(false, 2000, 8);
    // Different items on each thread, so that every search renews the texts the other would read.
    TPtrArray<CMetadataItem*> firstItems = sItems({kItemIDs[0], kItemIDs[1]});
    TPtrArray<CMetadataItem*> secondItems = sItems({kItemIDs[2]});
    auto searchAll = [&](const TPtrArray<CMetadataItem*>& items, std::vector<SMatchSet>& found) {
        for (UInt32 round = 0; round < 5; round++)
            for (const std::string& query : data.mQueries)
                found.push_back(data.mCorpus.search(query, items, 4));
    };
    // Each thread fills only its own list of results, and both are read only after the join.
    std::vector<SMatchSet> first;
    std::vector<SMatchSet> second;
    std::thread other([&] { searchAll(secondItems, second); });
    searchAll(firstItems, first);
    other.join();

    for (size_t i = 0; i < first.size(); i++) {
        // Each round appends one result per query in the same order, so with 8 queries and 5
        // rounds result 19 belongs to query 19 % 8 = 3.
        const std::string& query = data.mQueries[i % data.mQueries.size()];
        EXPECT_EQ(first[i], sBruteForce(data.mCorpus, query, &firstItems)) << query;
        EXPECT_EQ(second[i], sBruteForce(data.mCorpus, query, &secondItems)) << query;
    }
}

// MARK: The index of trigrams

namespace {

// A search through the core, with what it tested.
struct SCoreSearch {
    CMediaAssetArray mResults;
    // How many assets the core tested against the keys. A number below the size of the asset array
    // shows that the index narrowed the search, and the full size means that every asset was
    // scanned.
    UInt32 mTestedCount = 0;
};

SCoreSearch sCoreSearch(const SCorpus& corpus, const std::string& query, UInt32 processorCount = 1)
{
    SCoreSearch search;
    CMASESearchCore core(CString(query.c_str()), corpus.mAssets, corpus.mItems, search.mResults, processorCount);
    // The tested count is read after run has returned, when the search is complete and mResults is
    // filled.
    core.run();
    search.mTestedCount = core.getTestedCount();
    return search;
}

// A search that cannot use the index: every change seen since makes it stand for nothing.
CMediaAssetArray sScan(const SCorpus& corpus, const std::string& query)
{
    CMetadataObject::noteAnyChange();
    return sCoreSearch(corpus, query).mResults;
}

// Builds the index: the second scan over the same assets, items and changes does.
void sIndex(const SCorpus& corpus)
{
    // Voids any index left by an earlier search, so the two scans that follow start from the same
    // state each time.
    CMetadataObject::noteAnyChange();
    for (int i = 0; i < 2; i++)
        sCoreSearch(corpus, "index");
}

// Keeps the order and any duplicates, unlike SMatchSet, so comparing two of these lists also
// compares the order of the results.
std::vector<const CMediaAsset*> sList(const CMediaAssetArray& assets)
{
    const CMediaAsset* const* first = assets.getMediaAssets();
    return std::vector<const CMediaAsset*>(first, first + assets.getCount());
}

// The benchmark's rows, their search in the same items, and one asset whose texts are not narrow.
SCorpus sBenchmarkCorpus(UInt32 count)
{
    SCorpus corpus;
    for (UInt32 i = 0; i < count; i++) {
        std::string texts[3] = {SearchCorpus::text(i, 0), SearchCorpus::text(i, 1), SearchCorpus::text(i, 2)};
        corpus.add({texts[0].c_str(), texts[1].c_str(), texts[2].c_str()});
    }
    // This asset comes on top of count, so the corpus has count + 1 assets. Its accented letter is
    // what makes its texts not narrow, and the index leaves it to be tested directly in each
    // search.
    corpus.add({"Zébra_123456.wav", "Weather", "DOOR SLAM rain"});
    return corpus;
}

// Queries of every kind the index meets: rare and common keys, several keys, excludes, phrases, misses, keys of one
// and two units (no trigram), keys of units from 256 up, case and accents folded, and keys that would span two
// texts ("wav" ends the file name, "Doors" makes the category, "rain" may start the description).
const char* const kIndexQueries[] = {"zebra", "ZEBRA", "Zébra", "ze\u0301bra", "_123456.", "77777", "99999", "xyzzy",
        "quiet zebra", "door", "wav", "Weather", "d", "dr", "7", "77", "zebra -door", "-zebra", "zebra 77",
        "wavDoors", "wav doors", "\"wav Doors\"", "\"slam rain\"", "\"metal, crash\"", "σίσυφος", "ΣΊΣΥΦΟΣ", "café",
        "straße", "STRASSE", "İstanbul", "\"\"", "zebra \"-\" 5", "12345", "_000997.", "997"};

} // namespace

TEST(CMediaAssetSearchIndexTests, IndexedSearchesEqualTheScanInMatchesAndOrder)
{
    for (bool benchmarkRows : {true, false}) {
        // In the pass with benchmark rows this makes no assets, and the corpus comes from
        // sBenchmarkCorpus. In the other pass it gives both the mixed texts and the random
        // queries.
        SDifferentialData data(false, benchmarkRows ? 0 : 8000, 60);
        const SCorpus& corpus = data.mCorpus;
        SCorpus benchmark = sBenchmarkCorpus(benchmarkRows ? 12000 : 0);
        const SCorpus& searched = benchmarkRows ? benchmark : corpus;
        std::vector<std::string> queries(std::begin(kIndexQueries), std::end(kIndexQueries));
        if (benchmarkRows)
            queries.insert(queries.end(), std::begin(SearchCorpus::kQueries), std::end(SearchCorpus::kQueries));
        else
            queries.insert(queries.end(), data.mQueries.begin(), data.mQueries.end());
        // All scans are done before the index is built, because sScan notes a change and would
        // void it. Nothing between sIndex and the end of the next loop changes an asset, so the
        // one index serves all the queries.
        std::vector<std::vector<const CMediaAsset*>> scanned;
        for (const std::string& query : queries)
            scanned.push_back(sList(sScan(searched, query)));
        sIndex(searched);
        UInt32 indexedCount = 0;
        for (size_t q = 0; q < queries.size(); q++) {
            SCoreSearch indexed = sCoreSearch(searched, queries[q]);
            EXPECT_EQ(sList(indexed.mResults), scanned[q]) << queries[q];
            // Counts the queries that tested fewer assets than there are. Without this check the
            // test would also pass if every search fell back to a scan.
            indexedCount += indexed.mTestedCount < searched.mAssets.getCount();
        }
        // The index must have answered a good part of them.
        EXPECT_GT(indexedCount, queries.size() / 4) << benchmarkRows;
    }
}

TEST(CMediaAssetSearchIndexTests, WhatTheIndexCannotTellIsScanned)
{
    SCorpus corpus = sBenchmarkCorpus(5000);
    sIndex(corpus);
    // The flag says whether the index is expected to narrow the search. Keys of one or two units
    // have no trigram, and a query with only excludes or no keys gives the index nothing to look
    // up. "wav" and "door" do have trigrams but are too common here, while in "wav zebra" the rare
    // key is enough.
    const std::pair<const char*, bool> cases[] = {{"zebra", true}, {"xyzzy", true}, {"_000997.", true},
            {"ze", false}, {"z", false}, {"-zebra", false}, {"\"\"", false}, {"", false}, {"wav", false},
            {"door", false}, {"wav zebra", true}, {"café", true}};
    for (const auto& [query, isIndexed] : cases) {
        SCoreSearch search = sCoreSearch(corpus, query, 4);
        EXPECT_EQ(search.mTestedCount < corpus.mAssets.getCount(), isIndexed) << query;
    }
    // A miss tests nothing but the asset whose texts are wide; a key of wide units only that one.
    EXPECT_EQ(sCoreSearch(corpus, "xyzzy").mTestedCount, 1u);
    EXPECT_EQ(sCoreSearch(corpus, "café").mTestedCount, 1u);
}

TEST(CMediaAssetSearchIndexTests, TheIndexFollowsEveryChange)
{
    constexpr UInt32 kID = kItemIDs[2];
    // The changes take the whole corpus because some of them alter the asset array and not a
    // value.
    const std::pair<const char*, std::function<void(SCorpus&)>> changes[] = {
        {"a value", [](SCorpus& corpus) { corpus.mAssets[3]->setString(kID, CString("quagga")); }},
        {"a value removed", [](SCorpus& corpus) { corpus.mAssets[0]->removeValue(kID); }},
        {"the first file's value", [](SCorpus& corpus) {
            auto* file = new CFileMediaInfo(corpus.mAssets[5]);
            corpus.mAssets[5]->addFileMediaInfo(file);
            // The value is set after the file was added, so the change reaches the asset only
            // through its file.
            file->setString(kItemIDs[1], CString("quagga"));
        }},
        {"a file added", [](SCorpus& corpus) {
            auto* file = new CFileMediaInfo(nullptr);
            file->setString(kItemIDs[1], CString("Quagga"));
            CMediaAsset* asset = corpus.mAssets[7];
            // The asset's own value would hide the one from its file, so it has to go for "Quagga"
            // to be found. The file got its value before it was added, so here adding it is what
            // must be noticed.
            asset->removeValue(kItemIDs[1]);
            asset->addFileMediaInfo(file);
        }},
        {"an asset added", [](SCorpus& corpus) { corpus.add({"quagga", nullptr, nullptr}); }},
        {"an asset removed", [](SCorpus& corpus) { corpus.mAssets.removeAtIndex(0); }},
        {"assets reordered", [](SCorpus& corpus) {
            CMediaAsset* first = corpus.mAssets[0];
            // Detached and not removed, because the array owns its assets and the same asset is
            // put back at the end. Only the order differs afterwards, which the comparison of
            // lists sees.
            corpus.mAssets.detachAtIndex(0);
            corpus.mAssets.add(first);
        }},
    };
    for (const auto& [name, change] : changes) {
        SCorpus corpus = sBenchmarkCorpus(3000);
        // The first asset holds both words, so "Zebra -quagga" rejects it until its value is
        // removed. Removing, detaching or changing it must therefore show in more than one query.
        corpus.mAssets[0]->setString(kID, CString("quagga zebra"));
        sIndex(corpus);
        change(corpus);
        for (const char* query : {"quagga", "zebra", "_000000.", "Zebra -quagga"})
            EXPECT_EQ(sList(sCoreSearch(corpus, query).mResults), sList(sScan(corpus, query))) << name << query;
        // Built again from the scans, it answers as they do.
        sIndex(corpus);
        for (const char* query : {"quagga", "zebra", "_000000."}) {
            SCoreSearch search = sCoreSearch(corpus, query);
            // A smaller tested count proves that the index was in use again. The number of matches
            // is compared with the brute force, which does not go through the index at all.
            EXPECT_LT(search.mTestedCount, corpus.mAssets.getCount()) << name << query;
            EXPECT_EQ(search.mResults.getCount(), sBruteForce(corpus, query).size()) << name << query;
        }
    }
}

// The same assets handed over as another array (the window's copy of its list) are still the indexed ones; the same
// assets gathered anew are checked by a scan first.
TEST(CMediaAssetSearchIndexTests, ACopyOfTheIndexedAssetsIsIndexedAndAnArrayGatheredAnewIsNot)
{
    SCorpus corpus = sBenchmarkCorpus(3000);
    sIndex(corpus);
    // Searches the given array with the corpus's own items, so the array is the only thing that
    // differs from the indexed search. The matches must be the same and in the same order
    // whichever way they were found.
    auto testedCount = [&corpus](const CMediaAssetArray& assets) {
        CMediaAssetArray results;
        CMASESearchCore core(CString("zebra"), assets, corpus.mItems, results, 1);
        core.run();
        EXPECT_EQ(sList(results), sList(sCoreSearch(corpus, "zebra").mResults));
        return core.getTestedCount();
    };
    CMediaAssetArray copy(corpus.mAssets);
    EXPECT_LT(testedCount(copy), corpus.mAssets.getCount());
    // Holds the same assets in the same order as the corpus, but was filled one by one and not
    // copied. The search still finds the right matches, only by testing all 3001 assets.
    CMediaAssetArray gathered;
    for (CMediaAsset* asset : corpus.mAssets)
        gathered.add(asset);
    EXPECT_EQ(testedCount(gathered), corpus.mAssets.getCount());
}
