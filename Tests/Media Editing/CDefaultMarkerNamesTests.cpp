/*
 * Checks the shared sequence of default marker names: its numbering, its use from several threads,
 * and the names the AIFF reader gives to markers stored without one. The sequence outlives a test,
 * so each test sets its base before taking names and restores the default base as its last step.
 */
#include "CDefaultMarkerNames.h"

#include "../Media Files/SAIFFFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST(CDefaultMarkerNamesTests, TheSequenceNumbersFromTheSecondName)
{
    // The first name is the bare base and the count starts at 2; an empty base gives "2", with no
    // space before it.
    const std::pair<const char*, std::vector<const char*>> kCases[] = {
        {"unnamed", {"unnamed", "unnamed 2", "unnamed 3"}},
        {"", {"", "2", "3"}},
    };
    for (const auto& [base, names] : kCases) {
        sResetDefaultMarkerNames(CString(base));
        for (const char* name : names)
            EXPECT_EQ(sGetNextDefaultMarkerName(), CString(name));
    }
    sResetDefaultMarkerNames();
}

TEST(CDefaultMarkerNamesTests, ThreadsGetDistinctNames)
{
    sResetDefaultMarkerNames();
    // Each thread appends to a list of its own, so the name sequence is the only thing they share.
    std::vector<std::string> names[4];
    std::vector<std::thread> threads;
    for (auto& list : names)
        threads.emplace_back([&list] {
            for (UInt32 index = 0; index < 100; index++)
                list.push_back(sGetNextDefaultMarkerName().getCString().getBytes());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& list : names)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), 400U);
    // Four threads take 100 names each, so the numbering runs from "unnamed" to "unnamed 400" with
    // no gap or repeat.
    EXPECT_EQ(distinct.count("unnamed"), 1U);
    EXPECT_EQ(distinct.count("unnamed 400"), 1U);
    sResetDefaultMarkerNames();
}

TEST(CDefaultMarkerNamesTests, TheAIFFReaderNamesUnnamedMarkersFromTheSequence)
{
    sResetDefaultMarkerNames();
    SBytes markers;
    sPutBE(markers, 2, 2);
    for (UInt16 id : {1, 2}) {
        sPutBE(markers, id, 2);
        sPutBE(markers, id, 4);
        // A zero name length and its pad byte.
        markers.insert(markers.end(), {0, 0});
    }
    SBytes bytes = sForm('AIFF', {sChunk('COMM', sCommon(1, 2, 16, 16398, 44100)), sChunk('MARK', markers),
                                  sChunk('SSND', sSoundData(SBytes(4, 0)))});
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    ASSERT_TRUE(CAIFFMediaFile::sIdentify(sWriteAIFFTestFile(bytes, "aiff unnamed.aif"), info, markup));
    ASSERT_EQ(markup.getMarkers().getCount(), 2U);
    EXPECT_EQ(markup.getMarkers().getItemAt(0)->mName, CString("unnamed"));
    EXPECT_EQ(markup.getMarkers().getItemAt(1)->mName, CString("unnamed 2"));
    sResetDefaultMarkerNames();
}
