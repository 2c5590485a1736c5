// Any bytes as an archive in memory: opened or refused, and every value of the root and of the dictionaries under
// it asked for, without harm.

#include "CData.h"
#include "CDictionaryImplementation.h"
#include "CDictionaryX.h"
#include "CReadArchive.h"
#include "CString.h"
#include "FuzzHarness.h"
#include "FuzzPropertyListSeeds.h"

namespace {

void sWalk(const CDictionaryX& dictionary, UInt32 depth)
{
    TArray<CString> keys = dictionary.getKeys();
    for (const CString& key : keys) {
        dictionary.getValue(key);
        if ((dictionary.getValueType(key) == CDictionaryImplementation::kValueTypeDictionary) && (depth < 8))
            sWalk(dictionary.getDictionary(key), depth + 1);
    }
}

void sReadArchive(const uint8_t* data, size_t size)
{
    CData bytes(data, (UInt32) size);
    CReadArchive archive(bytes);
    if (archive.open() == kNoError)
        sWalk(*archive.getRootDictionary(), 0);
}

} // namespace

TEST(Fuzz, Archive)
{
    sRunFuzzFamily({"Archive", sReadArchive, sPropertyListSeeds()});
}
