// What the smart-set editor's tests share: finding an item of the editor's menu whose criteria are of a kind.

#pragma once

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CMetadataItem.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "SmartItemParameterView.h"

#include <memory>

// The first displayable item of the editor's families whose criteria are of the kind, or null.
inline const CMetadataItem* sSmartSetItemOfKind(UInt32 valueKind)
{
    const CQFMetadataRegistry& registry = *CDatabase::getMetadataRegistry();
    for (const CMetadataItem* item : registry.getItems(SmartItemParameterView::kFamilyMask,
                                                       CMetadataRegistry::kQueryFlagDisplayable,
                                                       CMetadataItem::kNameStylePlain)) {
        std::unique_ptr<CMetadataItemValueCompareInfo> compareInfo(item->newValueCompareInfo(CDictionaryX()));
        if (item->isDisplayable() && (compareInfo->getValueKind() == valueKind))
            return item;
    }
    return nullptr;
}
