#include "CDatabaseUI.h"

#include "AlertService.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "DatabaseInterface.h"
#include "ImportFileIdentification.h"
#include "NSAlertAdditions.h"

namespace {

constexpr UInt16 kUserFieldColumnWidth = 200;

// One question: its key prefix for one item or for several, the check box's key when it has one, and the
// buttons that Return and Escape click.
struct SConfirmation {
    const char* mOneItemPrefix;
    const char* mSeveralItemsPrefix;
    bool mHasSuppressionButton;
    int mDefaultButtonIndex;
    int mEscapeButtonIndex;
};

// Remove, Cancel.
constexpr SConfirmation kRemoveLibraries{"removeMediaAssetLibrary", "removeMediaAssetLibraries", false, 1, 1};
constexpr SConfirmation kRemoveSets{"removeMediaAssetSet", "removeMediaAssetSets", false, 1, 1};
constexpr SConfirmation kRemoveAssets{"removeMediaAsset", "removeMediaAssets", true, 1, 1};
// Keep the files, move them to the Trash, Cancel.
constexpr SConfirmation kMoveFilesToTrash{"removeMediaAssetMoveFilesToTrash", "removeMediaAssetsMoveFilesToTrash",
                                          false, 2, 2};
// Keep the files, delete them now.
constexpr SConfirmation kRemoveFilesNow{"removeMediaAssetRemoveFilesNow", "removeMediaAssetRemoveFilesNow", false, 0,
                                        0};

SAlertAnswer sAsk(const SConfirmation& confirmation, UInt32 itemCount,
                  const NSAlertAdditions::Replacements& replacements = {})
{
    CString prefix((itemCount == 1) ? confirmation.mOneItemPrefix : confirmation.mSeveralItemsPrefix);
    TOptional<CString> suppressionKey;
    if (confirmation.mHasSuppressionButton)
        suppressionKey = prefix + CString("SuppressionButtonTitle");
    SAlertRequest request;
    NSAlertAdditions::setupWithAlertStyleStringsTable(request, SAlertRequest::kStyleCritical,
            CString(CDatabaseUI::kStringsTable), std::string(), prefix + CString("MessageText"),
            prefix + CString("InfoText"), prefix + CString("ButtonTitles"), suppressionKey, replacements);
    request.mDefaultButtonIndex = confirmation.mDefaultButtonIndex;
    request.mEscapeButtonIndex = confirmation.mEscapeButtonIndex;
    return AlertService::getCurrent().runAppModal(request);
}

// The placeholder names the one item; several items take texts without it.
NSAlertAdditions::Replacements sNaming(UInt32 itemCount, const char* placeholder, const CString& name)
{
    if (itemCount != 1)
        return {};
    return {{CString(placeholder), name}};
}

} // namespace

void CDatabaseUI::getCDTrackAssetName(CString& outName, const CString& cdName, UInt8 track, UInt8 index)
{
    outName = sMakeCDNameTrackIndexKey(cdName, track, index);
}

void CDatabaseUI::getMetadataFamilyName(CString& outName)
{
    outName = getDatabaseFamilyName();
}

void CDatabaseUI::getDefaultUserFieldTitle(CString& outTitle, UInt32 itemID)
{
    outTitle = getDefaultDatabaseUserFieldTitle(itemID);
}

UInt16 CDatabaseUI::getDefaultColumnWidth(UInt32 itemID)
{
    return (getDatabaseUserFieldNumber(itemID) != 0) ? kUserFieldColumnWidth : sGetSharedDefaultColumnWidth();
}

bool CDatabaseUI::confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    UInt32 count = libraries.getCount();
    CString name = (count == 1) ? libraries[0]->getDisplayName(false, false) : CString();
    return sAsk(kRemoveLibraries, count, sNaming(count, "<MEDIASSETLIBRARYNAME>", name)).mButtonIndex == 0;
}

bool CDatabaseUI::confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    UInt32 count = sets.getCount();
    CString name = (count == 1) ? sets[0]->getName() : CString();
    return sAsk(kRemoveSets, count, sNaming(count, "<MEDIAASSETSETNAME>", name)).mButtonIndex == 0;
}

bool CDatabaseUI::confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* outSuppress)
{
    SAlertAnswer answer = sAsk(kRemoveAssets, mediaAssets.getCount());
    if (outSuppress != nullptr)
        *outSuppress = answer.mIsSuppressionOn;
    return answer.mButtonIndex == 0;
}

bool CDatabaseUI::askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* outMove)
{
    int button = sAsk(kMoveFilesToTrash, mediaAssets.getCount()).mButtonIndex;
    if (outMove != nullptr)
        *outMove = (button == 1);
    return (button == 0) || (button == 1);
}

bool CDatabaseUI::askRemoveFilesNow(UInt32 count)
{
    return sAsk(kRemoveFilesNow, 1).mButtonIndex == 1;
}
