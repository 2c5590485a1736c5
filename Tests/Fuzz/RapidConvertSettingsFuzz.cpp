// Any bytes as the parameter data of a rapid conversion given its settings: a property list of either form, read
// as a dictionary and, when it holds anything, as processing settings, then written back, without harm.

#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAssetProcessSettings.h"
#include "CPropertyList.h"
#include "CPropertyListDictionary.h"
#include "CString.h"
#include "FuzzHarness.h"

#include <string>
#include <vector>

namespace {

void sReadSettings(const uint8_t* data, size_t size)
{
    CDictionaryX dictionary = CDictionaryX::createWithPropertyListData(CData(data, (UInt32) size));
    if (dictionary.getCount() == 0)
        return;
    CMediaAssetProcessSettings settings(dictionary);
    CDocumentContext context;
    CMediaAssetProcessSettings(settings.getAsDictionary(context));
}

// Settings that use the lists and the nested dictionaries, in both forms, and bytes that are neither form.
std::vector<std::string> sSeeds()
{
    CMediaAssetProcessSettings settings;
    settings.mExportPortionOption = 2;
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Intro"));
    settings.mNormalizeEnabled = true;
    CDocumentContext context;
    CDictionaryX dictionary = settings.getAsDictionary(context);
    std::vector<std::string> seeds;
    CData binary = dictionary.getBinaryPropertyListData();
    seeds.emplace_back(static_cast<const char*>(binary.getBytePtr()), binary.getSize());
    std::vector<uint8_t> xml;
    if (const Host::CPropertyListDictionary* root = CDictionaryX::getCFDictionaryRef(dictionary);
        (root != nullptr) && Host::CPropertyList::createData(*root, Host::CPropertyList::kFormatXML, xml))
        seeds.emplace_back(xml.begin(), xml.end());
    seeds.emplace_back("bplist00\xff\x00 not a list", 21);
    seeds.emplace_back("<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>");
    return seeds;
}

} // namespace

TEST(Fuzz, RapidConvertSettings)
{
    std::vector<std::string> seeds = sSeeds();
    EXPECT_EQ(seeds.size(), 4U) << "the settings were not written as an XML property list";
    sRunFuzzFamily({"RapidConvertSettings", sReadSettings, std::move(seeds)});
}
