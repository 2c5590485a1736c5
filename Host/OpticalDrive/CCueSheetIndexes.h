// The index points of a cue sheet's tracks, as the sheet writes them: libcdio reads a sheet's tracks, pregaps and
// CD-TEXT but keeps no index point past 1, so images take indexes 2 and up from here. Times are sectors from the
// start of the track's file.

#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Host {

class CCueSheetIndexes {
public:
    // Reads "TRACK nn ..." and "INDEX nn mm:ss:ff" lines; a line that is not one of them, or that is malformed, is
    // passed over. Index numbers 0 to 99 of tracks 1 to 99 are kept.
    explicit CCueSheetIndexes(const std::string& text);

    // The sector of index k of track t relative to the same track's index 1; false when the sheet has no such pair.
    bool getOffsetFromIndex1(int track, int index, int64_t& offset) const;
    // The highest index number of the track (0 when the track is unknown).
    int getLastIndex(int track) const;

private:
    std::map<int, std::map<int, int64_t>> mTracks;
};

} // namespace Host
