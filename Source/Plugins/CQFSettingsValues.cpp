/*
 * Converts between settings dictionaries and plain values, so that a missing or unfit entry
 * becomes a default time or an empty list instead of an error.
 */
#include "CQFSettingsValues.h"

#include "CArrayX.h"
#include "CNumber.h"

namespace {

const CString kChannelArrayKey("channelArray");

} // namespace

CTimeInfo CQFSettingsValues::readTime(const CDictionaryX& dictionary, const CString& key, Float32 defaultSeconds)
{
    CDictionaryX time = dictionary.getDictionary(key);
    return (time.getCount() > 0) ? CTimeInfo(time) : CTimeInfo(defaultSeconds);
}

std::vector<Float32> CQFSettingsValues::read(const CDictionaryX& dictionary)
{
    std::vector<Float32> values;
    CArrayX array = dictionary.getArray(kChannelArrayKey);
    if (array.getItemType() != CArrayX::kItemTypeNumber)
        return values;
    for (UInt32 index = 0; index < array.getCount(); index++)
        values.push_back(array.getNumberAtIndex(index).getFloat32());
    return values;
}

void CQFSettingsValues::write(CDictionaryX& dictionary, const std::vector<Float32>& values)
{
    // Without values the dictionary is left untouched, so an array already stored under the key
    // stays there.
    if (values.empty())
        return;
    CArrayX array;
    for (Float32 value : values)
        array += CNumber(value);
    dictionary.setArray(kChannelArrayKey, array);
}
