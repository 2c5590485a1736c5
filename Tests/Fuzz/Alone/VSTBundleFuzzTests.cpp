// The VST scan's fuzz entry, in a program of its own (the registry keeps every plug-in the scan registers): the
// bytes become the Info.plist of a bundle folder in $VST_PATH, beside a plain shared object, and the VST family's
// init procedure scans them. Nothing may crash or read out of bounds; a bundle whose information names no plain
// executable registers without a bundle, one that names a missing file registers and cannot load.

#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CPropertyList.h"
#include "CPropertyListDictionary.h"
#include "CPropertyListObject.h"
#include "CText.h"
#include "../FuzzHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path sFolder()
{
    static const fs::path sPath = fs::path(std::getenv("TMPDIR")) / "vst-fuzz";
    return sPath;
}

CAudioPluginFamilyInfo& sGetFamily()
{
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
        if (family->mFamilyType == 'VST ')
            return *family;
    std::abort();
}

void sScanInfo(const uint8_t* data, size_t size)
{
    std::ofstream(sFolder() / "Fuzzed.vst" / "Contents" / "Info.plist", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), (std::streamsize) size);
    sGetFamily().mInitProc();
    // A plug-in of the name (the first bundle registered under it) opens or fails cleanly.
    if (CAudioPlugin* plugin = CAudioPluginRegistry::createAudioPluginInstance('VST ', CString("Fuzzed"),
                                                                             CDictionaryX())) {
        (void) plugin->open();
        delete plugin;
    }
}

std::string sBinarySeed()
{
    static constexpr Host::TStaticText kKey(u"CFBundleExecutable");
    static constexpr Host::TStaticText kName(u"Code.so");
    Host::CPropertyListDictionary* dictionary = Host::CPropertyListDictionary::create();
    const Host::CPropertyListString* name = Host::CPropertyListString::createWithText(kName.getText());
    dictionary->setObject(kKey.getText(), *name);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Host::CPropertyList::createData(*dictionary, Host::CPropertyList::kFormatBinary, bytes));
    name->release();
    dictionary->release();
    return std::string(bytes.begin(), bytes.end());
}

std::string sXML(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

} // namespace

TEST(VSTBundleFuzz, MutatedInformationFilesThroughTheScan)
{
    fs::remove_all(sFolder());
    fs::create_directories(sFolder() / "Fuzzed.vst" / "Contents" / "Linux");
    std::ofstream(sFolder() / "Plain.so") << "not code";
    setenv("VST_PATH", sFolder().c_str(), 1);
    sRunFuzzFamily(SFuzzFamily(
            "VST Info.plist",
            sScanInfo,
            {sXML("<dict><key>CFBundleExecutable</key><string>Code.so</string><key>CFBundleName</key>"
                  "<string>Fuzzed</string></dict>"),
             sXML("<dict><key>CFBundleExecutable</key><string>../../Plain.so</string></dict>"),
             sXML("<dict><key>CFBundleExecutable</key><integer>7</integer></dict>"),
             sXML("<array><string>CFBundleExecutable</string></array>"), sBinarySeed()},
            300, "<>/&;\"."));
    unsetenv("VST_PATH");
}
