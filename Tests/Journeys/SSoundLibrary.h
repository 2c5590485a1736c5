// A user's sound library, made once per test program with the tools users' files come from: WAVE at three rates,
// two depths and three layouts, Broadcast WAVE with descriptions, AIFF, FLAC, MP3 with ID3 tags, MPEG-4 audio and
// Ogg Vorbis, in nested folders, a few named for doors. Every file is short (0.3 to 0.5 s), so the program's
// imports and conversions stay quick under the sanitizers.

#pragma once

#include "STemporaryFolder.h"

#include <string>
#include <vector>

struct SSoundLibrary {
    // The library's file names (with their folders, relative to it), all of them and those named for doors.
    static const std::vector<std::string>& getFiles();
    static std::vector<std::string> getDoorFileNames();
    // The word every Broadcast WAVE file's description holds, and the files that hold it.
    static const char* const kDescriptionWord;
    // The originator every Broadcast WAVE file names.
    static const char* const kOriginator;
    static std::vector<std::string> getDescribedFileNames();
    // The made library's folder; made at the first call.
    static const std::string& getFolder();
    // The file's name without its folders.
    static std::string getFileName(const std::string& relativePath);
    // A copy of the library at the path (a folder of that name).
    static void copyTo(const std::string& path);
};
