// Any bytes as an AppleDouble companion in memory: its entries are read, or the bytes refused, without harm; what
// is read is written again whole.

#include "CResourceFork.h"
#include "FuzzHarness.h"

namespace {

void sReadAppleDouble(const uint8_t* data, size_t size)
{
    std::vector<Host::CResourceFork::SEntry> entries;
    if (!Host::CResourceFork::parseAppleDouble(std::vector<uint8_t>(data, data + size), entries))
        return;
    std::vector<Host::CResourceFork::SEntry> again;
    EXPECT_TRUE(Host::CResourceFork::parseAppleDouble(Host::CResourceFork::makeAppleDouble(entries), again));
    EXPECT_EQ(again.size(), entries.size());
}

std::string sCompanion(const std::vector<Host::CResourceFork::SEntry>& entries)
{
    std::vector<uint8_t> bytes = Host::CResourceFork::makeAppleDouble(entries);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(Fuzz, AppleDouble)
{
    std::vector<uint8_t> fork(300);
    for (size_t index = 0; index < fork.size(); index++)
        fork[index] = (uint8_t) (index * 7);
    sRunFuzzFamily({"AppleDouble", sReadAppleDouble,
                    {sCompanion({{2, fork}}), sCompanion({{9, std::vector<uint8_t>(32, 0)}, {2, fork}}),
                     sCompanion({})}});
}
