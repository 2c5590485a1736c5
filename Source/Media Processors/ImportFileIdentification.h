// What the importer learns of one file before it becomes (part of) an asset: whether it is worth trying at all
// (names the platform keeps for itself, and 124 suffixes of files that are never sound, cost no file access), what
// the media-file registry makes of it, a short report in the log, and the values the library keeps about every
// file: size 'FIda', dates 'FlCD' and 'FlMD', comment 'FlFC' (option 2), resource-fork size 'FIrs' (only for a
// non-empty fork) and, with option 1, CD name, track and index from a name "Name_TT_II" ('DBdi', 'DBtr', 'DBin',
// 'DBdt'). Size and dates are read before the file is identified, so a file that changes meanwhile is identified
// again at the next rescan; one that shrinks or vanishes while it is read is not identified.

#pragma once

#include "BasicTypes.h"

class CFileMediaInfo;
class CFileX;
class CMediaFileMetadata;
class CString;

// True when the file was identified; the info and the markup are then filled. Any thread, once the media engine
// has started.
bool sIDFile(UInt32 options, const CFileX& file, CFileMediaInfo& fileInfo, CMediaFileMetadata& metadata);
// True for the names that are passed over before any file access: a leading period or one of the suffixes,
// whatever their case.
bool sIsPassedOverImportName(const CString& name);
// A track or index text read as a whole number: 1 to 99, else 0 (never the low bits of a larger number).
UInt16 sGetCDTrackIndexNumber(const CString& text);
// The CD name, "_", the track and "_", the index, each at least two digits.
CString sMakeCDNameTrackIndexKey(const CString& cdName, UInt16 track, UInt16 index);
