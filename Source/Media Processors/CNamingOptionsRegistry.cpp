/*
 * Keeps one process-wide list of naming options, filled from the preference by whichever call
 * needs it first, and builds file names from an option's items. All access to the list goes
 * through sGetOptions, so loading always comes before reading or replacing. A new list is written
 * to memory and to the preference before the change event goes out. Name building only reads the
 * option it is given, which need not be in the list.
 */
#include "CNamingOptionsRegistry.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CMetadataItem.h"
#include "CNamingOption.h"
#include "COutputFileName.h"
#include "CQFMetadataRegistry.h"
#include "XPreferences.h"

const SUInt32Pref CNamingOptionsRegistry::kDisallowSpacesInFilenamesPref("disallowSpacesInFilenames", 0);

namespace {

const SPref kNamingOptionsPref("namingOptionsFactoryItems");
const CString kUnknownMetadataItem("Unknown metadata item");

// The flag is separate from the list because an empty list can be a loaded one.
struct SOptions {
    SOptions() : mOptions(true) {}

    TPtrArray<CNamingOption*> mOptions;
    bool mIsLoaded = false;
};

TPtrArray<CNamingOption*>& sGetOptions()
{
    static SOptions sOptions;
    if (!sOptions.mIsLoaded) {
        CArrayX stored = sGetArrayXPref(kNamingOptionsPref, CString::mEmpty);
        // A stored array of another item type is passed over, and the list then counts as loaded
        // and empty.
        if (stored.getItemType() == CArrayX::kItemTypeDictionary)
            for (UInt32 index = 0; index < stored.getCount(); index++)
                sOptions.mOptions.add(new CNamingOption(stored.getDictionaryAtIndex(index)));
        sOptions.mIsLoaded = true;
    }

    return sOptions.mOptions;
}

CString sGetItemPart(const CNamingOptionItem& item, const CString& sourceName,
                     const CMetadataValueProvider& metadata, UInt32 fileIndex)
{
    switch (item.getTypeID()) {
        case CNamingOptionItem::kTypeFilename:  return sourceName;
        case CNamingOptionItem::kTypeText:      return item.getText();
        case CNamingOptionItem::kTypeFileIndex: return CString(fileIndex);
        default:                                break;
    }

    // Type IDs other than the three above are looked up as metadata items. An unknown one puts a
    // fixed text into the name instead of failing.
    const CMetadataItem* metadataItem = CQFMetadataRegistry::sGetShared()->getItem(item.getTypeID());
    return (metadataItem != nullptr) ? metadataItem->getValueAsString(metadata, false) : kUnknownMetadataItem;
}

} // namespace

UInt32 CNamingOptionsRegistry::getNamingOptionCount() { return sGetOptions().getCount(); }

const CNamingOption& CNamingOptionsRegistry::getNamingOptionAtIndex(UInt32 index)
{
    AssertFailUnless(index < getNamingOptionCount());
    return *sGetOptions()[index];
}

const CNamingOptionItem& CNamingOptionsRegistry::getNamingOptionItemAtIndex(const CNamingOption& option,
                                                                            UInt32 index)
{
    AssertFailUnless(index < option.getNamingOptionItemCount());
    return *option.getItems()[index];
}

TPtrArray<CNamingOption*> CNamingOptionsRegistry::copyNamingOptions()
{
    // This list is not made owning, unlike the ones built with true, so the copies outlive it and
    // the caller must delete them.
    TPtrArray<CNamingOption*> copies;
    for (CNamingOption* option : sGetOptions())
        copies.add(new CNamingOption(*option));
    return copies;
}

void CNamingOptionsRegistry::setNamingOptions(const TPtrArray<CNamingOption*>& options)
{
    // Copied before the list is cleared, since the caller may pass pointers that the registry
    // owns.
    TPtrArray<CNamingOption*> copies(true);
    for (CNamingOption* option : options)
        copies.add(new CNamingOption(*option));
    // Loads the stored options if that has not happened yet; otherwise a later first load would
    // append them to the new ones.
    TPtrArray<CNamingOption*>& list = sGetOptions();
    list.removeAll();
    CArrayX stored;
    for (CNamingOption* option : copies) {
        list.add(new CNamingOption(*option));
        stored += option->getAsDictionary();
    }
    // Stored also when empty, or the removed options would come back at the next start.
    sSetArrayXPref(kNamingOptionsPref, stored);

    // Sent last, so that handlers asking the registry find the new options.
    CEvent(kOptionsChangedEventKind).sendToRegisteredHandlers(nullptr);
}

bool CNamingOptionsRegistry::isSpacesDisallowed()
{
    // Only 1 forbids spaces; any other stored number allows them.
    return CPreferences::getUInt32(kDisallowSpacesInFilenamesPref, CString::mEmpty) == 1;
}

void CNamingOptionsRegistry::setSpacesDisallowed(UInt32 value)
{
    CPreferences::set(kDisallowSpacesInFilenamesPref, value);
}

CString CNamingOptionsRegistry::makeFileName(const CNamingOption& option, const CString& sourceName,
                                             const CString& suffix, UInt32 maxLength,
                                             const CMetadataValueProvider& metadata, UInt32 fileIndex)
{
    UInt32 itemCount = option.getNamingOptionItemCount();
    // The comparison keeps the unsigned subtraction from wrapping when the suffix is as long as
    // the limit or longer.
    UInt32 room = (maxLength > suffix.getLength()) ? maxLength - suffix.getLength() : 0;
    // Without items nothing is shared out.
    UInt32 budget = (itemCount > 0) ? room / itemCount : 0;

    CString name;
    for (UInt32 index = 0; index < itemCount; index++) {
        if (index > 0)
            name += option.getSeparator();
        name += sGetItemPart(*option.getItems()[index], sourceName, metadata, fileIndex);
        // The limit grows with each item and covers the separators. With 31 units, suffix ".aif"
        // and three items, room is 27 and budget 9: "Song" leaves 5 units, so a following "_" and
        // 12 units reach 17, within the second limit of 18.
        name = COutputFileName::cut(name, (index + 1) * budget);
    }

    return COutputFileName::make(name, suffix, isSpacesDisallowed());
}
