// The display names of eight metadata families and of their items. Each family has a name routine and an item
// routine; the item routine gives the plain name, or with withFamily the plain name followed by " (", the family's
// name and ")". An ID the family does not know gives the empty text in both forms. The texts are fixed English.

#pragma once

#include "CString.h"

template <typename T> class TNumericArray;

CString sGetVorbisCommentFamilyName();
CString sGetVorbisCommentItemName(UInt32 itemID, bool withFamily);
CString sGetITunesFamilyName();
CString sGetITunesItemName(UInt32 itemID, bool withFamily);
CString sGetSoundminerFamilyName();
CString sGetSoundminerItemName(UInt32 itemID, bool withFamily);
// The names belong to 'SSDO' and 'SSRO', not to their second IDs.
CString sGetSonicSolutionsFamilyName();
CString sGetSonicSolutionsItemName(UInt32 itemID, bool withFamily);
CString sGetFLACCommentFamilyName();
CString sGetFLACCommentItemName(UInt32 itemID, bool withFamily);
CString sGetMPEG4FamilyName();
CString sGetMPEG4ItemName(UInt32 itemID, bool withFamily);
CString sGetWAVEInfoFamilyName();
CString sGetWAVEInfoItemName(UInt32 itemID, bool withFamily);
// 'BETS' names the time reference; its sample ID 'BETR' has no name of its own.
CString sGetBroadcastExtensionFamilyName();
CString sGetBroadcastExtensionItemName(UInt32 itemID, bool withFamily);

// The iTunes items in the order of their registration; those that hold a UInt32 (else a text).
TNumericArray<UInt32> sGetITunesItemIDs();
bool sIsITunesUInt32Item(UInt32 itemID);
