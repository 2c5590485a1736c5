/*
 * Fills the shared metadata registry from one table of item IDs, building a text item for each ID
 * except the cover art, which has a class of its own.
 */
#include "CMP4StringMetadataItem.h"

#include "CMP4CoverArtMetadataItem.h"
#include "MetadataFamilyNames.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"

namespace {

constexpr UInt32 kFamilyID = 'MP4 ';

// The loop below registers in this order, so moving an ID moves its registration too.
const UInt32 sItemIDs[] = {'M4Al', 'M4AA', 'M4Ar', 'M4Ca', 'M4Co', 'M4Cp', 'M4Cs', 'M4Cy', 'M4Cv', 'M4De', 'M4Di',
        'M4En', 'M4Ep', 'M4Ga', 'M4Ge', 'M4Gr', 'M4Ky', 'M4Ly', 'M4Po', 'M4PU', 'M4Pu', 'M4Ti', 'M4Tr', 'M4T2', 'M4T3',
        'M4T4', 'M4T5', 'M4Wr', 'M4Yr'};

} // namespace

void sRegisterMP4Metadata()
{
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    registry.registerFamily(kFamilyID, sGetMPEG4FamilyName(), CMetadataRegistry::kFamilyMaskFileFormatTags);
    for (UInt32 itemID : sItemIDs) {
        // The cover art stays in the table to keep its place in the order, though its item takes
        // no ID here.
        if (itemID == 'M4Cv')
            registry.registerItem(kFamilyID, CMP4CoverArtMetadataItem());
        else
            registry.registerItem(kFamilyID, CMP4StringMetadataItem(itemID));
    }
}

CMP4StringMetadataItem::CMP4StringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetMPEG4ItemName(itemID, false), sGetMPEG4ItemName(itemID, true),
                kMetadataItemFlagDisplayable | kMetadataItemFlagEditable)
{
}
