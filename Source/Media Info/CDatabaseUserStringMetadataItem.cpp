/*
 * Ties the title of a database user field to a preference: making an item reads the title, and
 * renaming it writes the title back, so items made later with the same ID start with the new name.
 */
#include "CDatabaseUserStringMetadataItem.h"

#include "CPreferences.h"
#include "CString.h"
#include "DatabaseInterface.h"

#include <string>

namespace {

constexpr UInt32 kFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;

SStringPref sTitlePref(UInt32 itemID)
{
    // Records keep the key's text, which must outlive them: one per field, made once.
    static std::string sKeys[31];
    // The number indexes the table, so it must stay below 31; field 3 gets the key
    // databaseUser3Title.
    UInt32 number = getDatabaseUserFieldNumber(itemID);
    if (sKeys[number].empty())
        sKeys[number] = "databaseUser" + std::to_string(number) + "Title";
    return SStringPref(sKeys[number].c_str(), getDefaultDatabaseUserFieldTitle(itemID));
}

CString sGetTitle(UInt32 itemID)
{
    return CPreferences::getString(sTitlePref(itemID), CString());
}

} // namespace

CDatabaseUserStringMetadataItem::CDatabaseUserStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetTitle(itemID), sGetTitle(itemID), kFlags)
{
}

void CDatabaseUserStringMetadataItem::setName(const CString& name)
{
    CStringMetadataItem::setName(name);
    CPreferences::set(sTitlePref(getItemID()), name);
}

CMetadataItem* CDatabaseUserStringMetadataItem::copy() const
{
    // The copy takes its name from the preference, not from this item.
    return new CDatabaseUserStringMetadataItem(getItemID());
}
