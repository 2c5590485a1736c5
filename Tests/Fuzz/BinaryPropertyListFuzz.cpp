// Any bytes as a binary property list in memory, read by the toolbox's lazy views: every value asked for, into
// nested dictionaries, without harm.

#include "CArray.h"
#include "CBinaryPropertyList.h"
#include "CByteParceller.h"
#include "CDataSource.h"
#include "CDictionary.h"
#include "FuzzHarness.h"
#include "FuzzPropertyListSeeds.h"

#include <cstring>

namespace {

// The bytes of the input behind the toolbox's data source, positioned as a file reader is.
class CMemoryDataSource : public CDataSource {
public:
    CMemoryDataSource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    UInt64 getSize() override { return mSize; }
    SError readData(void* buffer, UInt64 length) override
    {
        if (length > mSize - mPosition)
            return kDataSourceReadBeyondEndError;
        if (length != 0)
            std::memcpy(buffer, mData + mPosition, length);
        mPosition += length;
        return kNoError;
    }
    UInt64 getPos() override { return mPosition; }
    SError setPos(UInt32 whence, SInt64 offset) override
    {
        SInt64 base = (whence == 1) ? (SInt64) mPosition : (whence == 2) ? (SInt64) mSize : 0;
        if (base + offset < 0)
            return kDataSourceSetPositionBeforeStartError;
        if (base + offset > (SInt64) mSize)
            return kDataSourceSetPositionAfterEndError;
        mPosition = (UInt64) (base + offset);
        return kNoError;
    }
    void close() override {}

private:
    const uint8_t* mData;
    UInt64 mSize;
    UInt64 mPosition = 0;
};

// Every value under the seeds' keys, into nested dictionaries and arrays of them.
void sWalk(const CDictionary& dictionary, UInt32 depth)
{
    for (const char* name : {"name", "count", "rate", "on", "bytes", "when", "text", "big", "list", "nested", "a",
                             "b", "c", "empty", "key 1"}) {
        CString key(name);
        if (!dictionary.contains(key))
            continue;
        const SDictionaryValue& value = dictionary.getValue(key);
        if ((value.mType == SDictionaryValue::kDictionary) && (depth < 8))
            sWalk(dictionary.getDictionary(key), depth + 1);
        else if ((value.mType == SDictionaryValue::kArrayOfDictionaries) && (depth < 8))
            for (const CDictionary& item : dictionary.getArrayOfDictionaries(key, TNArray<CDictionary>()))
                sWalk(item, depth + 1);
        else if (value.mType == SDictionaryValue::kArrayOfStrings)
            (void) dictionary.getArrayOfStrings(key, TNArray<CString>()).getCount();
    }
}

void sReadBinaryPropertyList(const uint8_t* data, size_t size)
{
    CByteParceller parceller(new CMemoryDataSource(data, size));
    SError error = kNoError;
    CDictionary dictionary = CBinaryPropertyList::dictionaryFrom(parceller, error);
    sWalk(dictionary, 0);
}

} // namespace

TEST(Fuzz, BinaryPropertyList)
{
    sRunFuzzFamily({"BinaryPropertyList", sReadBinaryPropertyList, sPropertyListSeeds(), 300});
}
