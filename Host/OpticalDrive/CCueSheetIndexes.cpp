/*
 * Turns cue-sheet text into a map from track to index number to sector, filled once by the
 * constructor and only read afterwards. The parser goes line by line and carries the current track
 * from a TRACK line down to the INDEX lines below it, so their order matters. The lookups work
 * from that map alone.
 */
#include "CCueSheetIndexes.h"

#include <cctype>
#include <sstream>

namespace Host {

namespace {

// A number of at most two digits, the whole word.
bool sReadSmallNumber(const std::string& word, int& value)
{
    // The length limit keeps the value within 0 to 99; without the empty check, an empty word
    // would read as 0.
    if (word.empty() || (word.size() > 2))
        return false;
    value = 0;
    for (char character : word) {
        if (!std::isdigit((unsigned char) character))
            return false;
        value = value * 10 + (character - '0');
    }
    return true;
}

// "mm:ss:ff" with seconds below 60 and frames below 75, minutes of up to three digits.
bool sReadTime(const std::string& word, int64_t& sector)
{
    size_t first = word.find(':');
    size_t second = (first == std::string::npos) ? first : word.find(':', first + 1);
    if ((second == std::string::npos) || (first == 0) || (first > 3))
        return false;
    int64_t minutes = 0;
    for (size_t i = 0; i < first; i++) {
        if (!std::isdigit((unsigned char) word[i]))
            return false;
        minutes = minutes * 10 + (word[i] - '0');
    }
    int seconds, frames;
    if (!sReadSmallNumber(word.substr(first + 1, second - first - 1), seconds) ||
            !sReadSmallNumber(word.substr(second + 1), frames) || (seconds >= 60) || (frames >= 75))
        return false;
    // A minute is 60 * 75 = 4500 frames, so 01:02:03 gives 4500 + 150 + 3 = 4653.
    sector = minutes * 4500 + seconds * 75 + frames;
    return true;
}

std::string sUpper(std::string word)
{
    for (char& character : word)
        character = (char) std::toupper((unsigned char) character);
    return word;
}

} // namespace

CCueSheetIndexes::CCueSheetIndexes(const std::string& text)
{
    std::istringstream lines(text);
    int track = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, number, argument;
        if (!(words >> keyword >> number))
            continue;
        keyword = sUpper(keyword);
        int value;
        if (keyword == "TRACK") {
            // An unusable number sets the track to 0, so the INDEX lines that follow are dropped
            // instead of landing in the previous track.
            track = (sReadSmallNumber(number, value) && (value >= 1)) ? value : 0;
            continue;
        }
        int64_t sector;
        if ((keyword == "INDEX") && (track != 0) && sReadSmallNumber(number, value) && (words >> argument) &&
                sReadTime(argument, sector))
            mTracks[track][value] = sector;
    }
}

bool CCueSheetIndexes::getOffsetFromIndex1(int track, int index, int64_t& offset) const
{
    auto found = mTracks.find(track);
    if (found == mTracks.end())
        return false;
    auto one = found->second.find(1);
    auto wanted = found->second.find(index);
    if ((one == found->second.end()) || (wanted == found->second.end()))
        return false;
    // Negative for an index before index 1: index 0 at 00:10:00 (750) and index 1 at 00:12:00
    // (900) give -150.
    offset = wanted->second - one->second;
    return true;
}

int CCueSheetIndexes::getLastIndex(int track) const
{
    auto found = mTracks.find(track);
    return ((found == mTracks.end()) || found->second.empty()) ? 0 : found->second.rbegin()->first;
}

} // namespace Host
