// What the database asks of the interface: a few texts and widths that belong to it, and the user's confirmation
// before libraries, sets or assets are removed. Each answers at once; the confirmations are critical alerts of the
// strings table "DatabaseUI" shown application-modal, on which Escape and the close box answer no and no
// removing button is the default. The three asset questions fit the procedures of SDatabaseInterface. Main
// thread only.

#pragma once

#include "BasicTypes.h"
#include "CArray.h"

class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetSet;
class CString;

namespace CDatabaseUI {

constexpr const char* kStringsTable = "DatabaseUI";

// The CD's name, the track and the index, two digits each: "Disc", 3, 1 give "Disc_03_01".
void getCDTrackAssetName(CString& outName, const CString& cdName, UInt8 track, UInt8 index);
// "Database".
void getMetadataFamilyName(CString& outName);
// The built-in title of a user field; empty for other items.
void getDefaultUserFieldTitle(CString& outTitle, UInt32 itemID);
// 200 for the thirty user fields, the asset lists' shared default for every other item.
UInt16 getDefaultColumnWidth(UInt32 itemID);

// True on the first button. One item names itself in the texts; none or several take the plural texts.
bool confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
bool confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
// True on the first button, with whether the "do not ask again" box was ticked.
bool confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* outSuppress);
// False to cancel; true to remove the assets, keeping their files or, with move set, sending them to the Trash.
bool askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* outMove);
// True to delete at once the files whose move to the Trash failed; the count is not shown.
bool askRemoveFilesNow(UInt32 count);

} // namespace CDatabaseUI
