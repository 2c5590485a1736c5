// The rows and queries of the search benchmarks: 10^6 assets' file names, categories and descriptions (about 78 MB
// of text) made by a formula that the comparison scripts repeat for their sqlite reference, and twenty queries:
// common, rare, two keys, exclude, phrase and miss, in the scripts' order.

#pragma once

#include "BasicTypes.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace SearchCorpus {

inline const char* const kWords[] = {"door", "slam", "rain", "thunder", "wind", "glass", "metal", "crash", "car",
        "pass", "bird", "song", "water", "drip", "crowd", "cheer", "engine", "idle", "steps", "gravel", "heavy",
        "light", "distant", "close", "wooden", "creak", "splash", "rumble", "whoosh", "hiss"};
inline const char* const kCategories[] = {"Doors", "Weather", "Vehicles", "Ambience", "Foley", "Impacts", "Animals",
                                          "Water"};
// The description's words: word (i * a + b) mod the word count for each pair.
constexpr UInt32 kDescriptionSteps[][2] = {{31, 0}, {17, 3}, {3, 0}, {11, 5}, {23, 7}, {29, 1}, {13, 2}, {19, 4}};
inline const char* const kQueries[] = {"door", "rain", "Weather", "wav", "zebra", "_123456.", "77777", "99999",
        "door slam", "rain,thunder", "glass+crash", "engine&idle", "door -metal", "wind -rain", "crowd -cheer -song",
        "\"slam rain\"", "\"song bird\"", "\"metal, crash\"", "xyzzy", "quiet zebra"};
// The texts' items: the file name, a category and a description.
constexpr UInt32 kItemIDs[] = {'FlNm', 'DBu1', 'DBu2'};

// Row i's text of field 0 (file name), 1 (category) or 2 (description).
inline std::string text(UInt32 i, UInt32 field)
{
    constexpr UInt32 wordCount = std::size(kWords);
    if (field == 0) {
        char number[16];
        std::snprintf(number, sizeof(number), "%06u", i);
        return std::string(kWords[i % wordCount]) + "_" + kWords[(i * 7) % wordCount] + "_" + number + ".wav";
    }
    if (field == 1)
        return kCategories[(i * 13) % std::size(kCategories)];

    std::string description;
    for (UInt32 w = 0; w < std::size(kDescriptionSteps); w++)
        description += std::string((w == 0) ? "" : ((w == 3) ? ", " : " ")) +
                kWords[(i * kDescriptionSteps[w][0] + kDescriptionSteps[w][1]) % wordCount];
    return description + (((i % 997) == 0) ? " Zebra" : "");
}

} // namespace SearchCorpus
