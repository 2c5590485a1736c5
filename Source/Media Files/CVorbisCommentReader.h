// Vorbis comments ("NAME=value", as Ogg Vorbis and FLAC streams hold them) into the metadata items of a table of
// names. The name ends at the first "=", so values may hold more of them, and matches whatever its case.
// Comments that are empty, hold no "=" or have an empty value are passed over. Names outside the table are logged
// together on one line per stream (the first few distinct ones with a value each, and how many comments had
// them), so a stream of many comments costs one log line.

#pragma once

#include "CString.h"

#include <functional>
#include <span>
#include <string_view>

class CMetadataValueStorage;

struct SVorbisCommentField {
    const char* mName;
    UInt32 mItemID;
};

class CVorbisCommentReader {
public:
    // Reads comments 0 to count - 1 of a stream; the log line starts with the codec's name.
    static void sReadComments(const char* codecName, std::span<const SVorbisCommentField> fields, UInt32 count,
                              const std::function<std::string_view(UInt32 index)>& getComment,
                              CMetadataValueStorage& metadata);
};
