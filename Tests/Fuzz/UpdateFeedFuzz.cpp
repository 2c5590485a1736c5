// Any bytes as the update service's answer: read as a feed, and a version it gives compared with the program's,
// without harm.

#include "CData.h"
#include "CUpdateFeed.h"
#include "FuzzHarness.h"

#include <string>
#include <vector>

namespace {

void sReadFeed(const uint8_t* data, size_t size)
{
    SUpdateFeedEntry entry;
    if (CUpdateFeed::parse(CData(data, (UInt32) size), entry) == kNoError)
        (void) CUpdateFeed::compareVersions(entry.mVersion.getCString().getBytes(), "0.1.0");
}

// A feed as the service writes it, and one whose version is long.
std::vector<std::string> sSeeds()
{
    auto feed = [](const std::string& version) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>version</key><string>" +
               version + "</string><key>shortVersionString</key><string>2.0</string><key>releaseNotesURL</key>"
               "<string>https://example.invalid/notes?id=2</string></dict></plist>";
    };
    return {feed("2.0.1"), feed("1.22.333.4444.55555.666666")};
}

} // namespace

TEST(Fuzz, UpdateFeed)
{
    sRunFuzzFamily({"UpdateFeed", sReadFeed, sSeeds()});
}
