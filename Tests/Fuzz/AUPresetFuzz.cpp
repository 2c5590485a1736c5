// Any bytes as an ".aupreset" file in a hosted effect's preset folder: the preset scan lists it or passes it over,
// and a listed preset's settings (a unit state whose Turtle lilv reads) are installed or refused, without harm.

#include "CAUAudioPlugin.h"

#include "CArray.h"
#include "CAudioComponent.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFolderX.h"
#include "CPluginPreset.h"
#include "CPropertyList.h"
#include "CPropertyListDictionary.h"
#include "FuzzHarness.h"
#include "LV2TestBundles.h"
#include "../Plugins/LV2AmpSettings.h"
#include "ProgramRunner.h"

#include <fstream>

namespace {

const char* const kName = "Sonarium Tests: Events";

const Host::CAudioComponent& sComponent()
{
    static const Host::CAudioComponent* const sFound = [] {
        sUseLV2TestBundles();
        return sFindLV2Component(kName, true);
    }();
    return *sFound;
}

const std::string& sPresetPath()
{
    static const std::string sPath = [] {
        CFolderX folder(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Sonarium Tests")),
                        CString("Events"));
        std::string path = folder.getPath().getCString().getBytes();
        sRunProgram({"mkdir", "-p", path});
        return path + "/fuzzed.aupreset";
    }();
    return sPath;
}

void sScanPresetFile(const uint8_t* data, size_t size)
{
    std::ofstream(sPresetPath(), std::ios::binary | std::ios::trunc).write((const char*) data, (std::streamsize) size);
    CAUAudioPlugin plugin(sComponent(), CString(kName), CDictionaryX());
    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    for (CPluginPreset* preset : presets)
        (void) plugin.installSettings(preset->mSettings);
}

// Each state in both forms of preset file. The second names the plug-in by a prefixed name, one flipped bit ("O" to
// "_") away from a blank node, which lilv takes as the plug-in of the state as readily as a URI.
std::vector<std::string> sSeeds()
{
    const Host::SAudioComponentDescription& description = sComponent().getDescription();
    const std::string prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n";
    std::vector<std::string> seeds;
    for (const std::string& turtle :
         {prefixes + "<urn:sonarium-tests:kick> a pset:Preset ; lv2:appliesTo <urn:sonarium-tests:events> .\n",
          prefixes + "@prefix O: <urn:sonarium-tests:> .\nO:snare a pset:Preset ; lv2:appliesTo O:events .\n"}) {
        CDictionaryX dictionary = sLV2ClassInfo(description, "Kick", turtle);
        CData binary = dictionary.getBinaryPropertyListData();
        std::vector<uint8_t> xml;
        Host::CPropertyList::createData(*CDictionaryX::getCFDictionaryRef(dictionary),
                                        Host::CPropertyList::kFormatXML, xml);
        seeds.emplace_back((const char*) binary.getBytePtr(), binary.getSize());
        seeds.emplace_back(xml.begin(), xml.end());
    }
    return seeds;
}

} // namespace

TEST(Fuzz, AUPresetFile)
{
    sRunFuzzFamily({"AUPresetFile", sScanPresetFile, sSeeds(), 600, "<>\"@;._()[]"});
}
