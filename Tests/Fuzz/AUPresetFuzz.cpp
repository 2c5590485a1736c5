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

std::vector<std::string> sSeeds()
{
    const Host::SAudioComponentDescription& description = sComponent().getDescription();
    std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                         "<urn:sonarium-tests:kick> a pset:Preset ; lv2:appliesTo <urn:sonarium-tests:events> .\n";
    CDictionaryX dictionary = sLV2ClassInfo(description, "Kick", turtle);
    CData binary = dictionary.getBinaryPropertyListData();
    std::vector<uint8_t> xml;
    Host::CPropertyList::createData(*CDictionaryX::getCFDictionaryRef(dictionary), Host::CPropertyList::kFormatXML,
                                    xml);
    return {std::string((const char*) binary.getBytePtr(), binary.getSize()), std::string(xml.begin(), xml.end())};
}

} // namespace

// sord keeps the nodes of some statements of broken Turtle that it does not add to its model (as lilv's own reading
// of the same text does): a leak of the library, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsord-0.so\n";
}

TEST(Fuzz, AUPresetFile)
{
    sRunFuzzFamily({"AUPresetFile", sScanPresetFile, sSeeds(), 600, "<>\"@;."});
}
