// Any bytes as a binary property list in memory, read into the host's objects: an object tree or an error,
// without harm, within the decoding limit.

#include "FuzzHarness.h"
#include "FuzzPropertyListSeeds.h"
#include "../Host/PropertyList/PropertyListTestSupport.h"

namespace {

void sReadHostPropertyList(const uint8_t* data, size_t size)
{
    // Only binary lists: XML is another family's.
    if ((size < 6) || (std::string((const char*) data, 6) != "bplist"))
        return;
    uint32_t errorCode = 0;
    uint64_t decodedByteCount = 0;
    PropertyListTestSupport::TOwned<Host::CPropertyListObject> root(
            Host::CPropertyList::createWithData(data, size, nullptr, &errorCode, &decodedByteCount));
    if (root != nullptr) {
        EXPECT_LE(decodedByteCount, Host::CPropertyList::kDecodedBytesPerByte * size);
    }
}

} // namespace

TEST(Fuzz, HostPropertyList)
{
    sRunFuzzFamily({"HostPropertyList", sReadHostPropertyList, sPropertyListSeeds()});
}
