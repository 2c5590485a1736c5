// The tables behind the ID3v2 values that are shown and edited as readable text instead of as stored: picture-type
// names, genre names and media-type codes, with the conversions between stored values and display texts.
//
// Comparisons and replacements are exact and case-sensitive. The tables are filled once and only read after, so
// every conversion may run on any number of threads at once.

#pragma once

#include "BasicTypes.h"

class CID3TagAttachedPicture;
class CID3TagComments;
class CID3TagDescribedValue;
class CString;
template <typename T> class TPtrArray;

// The 21 names of the APIC picture types, index = type.
const TPtrArray<CString*>& sGetID3PictureTypeNames();

CString sGetID3AttachedPictureDisplayString(const CID3TagAttachedPicture& picture);
CString sGetID3CommentsDisplayString(const CID3TagComments& comments, bool forEditing);
// "description: text"; while editing, placeholders stand for the empty parts.
CString sGetID3DescribedValueDisplayString(const CID3TagDescribedValue& value, bool forEditing);
// "Copyright (c) " put in front of a stored 'TCOP' value, and taken out of typed text.
CString sGetID3CopyrightMessageDisplayString(const CString& value, bool forEditing);
CString sGetID3CopyrightMessageFromDisplayString(const CString& text);

// The number of a whole genre name, 255 when it is none.
UInt8 sGetID3GenreIndex(const CString& name);
CString sGetID3ContentTypeDisplayString(const CString& value);
// The empty text for an empty one, which removes the value.
CString sGetID3ContentTypeFromDisplayString(const CString& text);

CString sGetID3MediaTypeDisplayString(const CString& value);
CString sGetID3MediaTypeFromDisplayString(const CString& text);
