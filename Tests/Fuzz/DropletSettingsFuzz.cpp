// Any bytes as a droplet's data file: the processing settings inside it read as the Rapid Convert parameter reads
// them, and written back, without harm.

#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAssetProcessSettings.h"
#include "CString.h"
#include "FuzzHarness.h"

#include <string>
#include <vector>

namespace {

void sReadSettings(const uint8_t* data, size_t size)
{
    CDictionaryX droplet(CData(data, (UInt32) size));
    CMediaAssetProcessSettings settings(droplet.getDictionary(CString("settings")));
    CDocumentContext context;
    CMediaAssetProcessSettings(settings.getAsDictionary(context));
}

std::string sBytes(const CDictionaryX& dictionary)
{
    CData data = dictionary.getBinaryPropertyListData();
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

// A droplet's data as a droplet is made: the settings, with region names, and the application's names.
std::vector<std::string> sSeeds()
{
    CMediaAssetProcessSettings settings;
    settings.mExportPortionOption = 2;
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Intro"));
    settings.mNormalizeEnabled = true;
    CDocumentContext context;
    CDictionaryX droplet;
    droplet.setString(CString("mainApplicationBundleIdentifier"), CString("org.sonarium.Sonarium"));
    droplet.setString(CString("preferencesFilename"), CString("org.sonarium.Sonarium"));
    droplet.setDictionary(CString("settings"), settings.getAsDictionary(context));
    return {sBytes(droplet)};
}

} // namespace

TEST(Fuzz, DropletSettings)
{
    sRunFuzzFamily({"DropletSettings", sReadSettings, sSeeds()});
}
