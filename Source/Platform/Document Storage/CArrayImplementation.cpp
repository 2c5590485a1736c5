/*
 * Copies the items of an array of any storage into this one through typed getters and typed adds,
 * which leaves the conversion to each storage's own add methods.
 */
#include "CArrayImplementation.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

void CArrayImplementation::addItemsOf(const CArrayX& array)
{
    for (UInt32 i = 0; i < array.getCount(); i++)
        switch (array.getItemType()) {
            case CArrayX::kItemTypeArray:       addArray(array.getArrayAtIndex(i));             break;
            case CArrayX::kItemTypeData:        addData(array.getDataAtIndex(i));               break;
            case CArrayX::kItemTypeDictionary:  addDictionary(array.getDictionaryAtIndex(i));   break;
            case CArrayX::kItemTypeNumber:      addNumber(array.getNumberAtIndex(i));           break;
            case CArrayX::kItemTypeString:      addString(array.getStringAtIndex(i));           break;
            // Untyped items have no typed getter to read them with, so this array gains nothing
            // from them.
            default:                                                                            break;
        }
}
