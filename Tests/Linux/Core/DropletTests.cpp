#include "Droplet.h"

#include "CApplicationInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMacOSApplication.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CPreferences.h"
#include "CString.h"
#include "ProgramRunner.h"
#include "CLogServices.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string sText(const CDictionaryX& dictionary, const char* key)
{
    return dictionary.getString(CString(key), CString::mEmpty).getCString().getBytes();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty text, so a
// comparison with expected text then fails instead of throwing.
std::string sRead(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the next line can already read
// the whole file. The folder must exist.
void sWrite(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The application's droplet resources and, as the launcher would be, a small program under "Droplet".
struct SDropletResources {
    explicit SDropletResources(bool withLauncher = true)
    {
        // The copy is flat: copy_file takes regular files only, so a subfolder among the shipped
        // resources would throw here.
        for (const fs::directory_entry& entry : fs::directory_iterator(sShippedFolder()))
            fs::copy_file(entry.path(), mFolder.mPath + "/" + entry.path().filename().string());
        // Without this file getLauncher() still names its path, but nothing is there, and the
        // build fails at the step "copying Droplet".
        if (withLauncher)
            sWrite(mFolder.mPath + "/Droplet", "#!/bin/sh\nexit 0\n");
    }
    static std::string sShippedFolder() { return Host::CApplicationInfo::getResourcesFolder() + "/Droplet"; }
    CFolderX getFolder() const { return sFolder(mFolder.mPath); }
    CFileX getLauncher() const { return CFileX(getFolder(), CString("Droplet"), 0); }

    // Initialised before the constructor's body copies into it, although it is declared last. The
    // copies go with this object, so it has to outlive the build that reads them.
    STemporaryFolder mFolder{"DropletResources"};
};

// Answers in place of the save panel and records each default name it was offered; an empty answer
// stands for Cancel. The procedure holds a pointer to this object, so the object must stay where
// it was made. The destructor installs no procedure rather than the former one, so two of these
// must not overlap.
struct SInstalledSavePanel {
    explicit SInstalledSavePanel(TOptional<CString> answer)
    {
        Droplet::setSavePanelProc([this, answer](const CString& defaultName) {
            mDefaultNames.emplace_back(defaultName.getCString().getBytes());
            return answer;
        });
    }
    ~SInstalledSavePanel() { Droplet::setSavePanelProc(nullptr); }

    std::vector<std::string> mDefaultNames;
};

// Two calls with the same number give equal settings, and different numbers give unequal ones,
// which the preset test relies on. The destination is a folder that exists.
CMediaAssetProcessSettings sSettings(SInt32 namingOption)
{
    CMediaAssetProcessSettings settings;
    settings.mNamingOption = namingOption;
    settings.mDestFolder = sFolder(Host::CApplicationInfo::getResourcesFolder());
    return settings;
}

// The error reports that reached the user's reporting procedures: those made while alerts were not suppressed.
std::vector<std::string>& sShownErrors()
{
    // The first call makes the list and registers the procedure, later calls only return the list.
    // Errors reported before that first call are missed, so tests call clear() ahead of the build.
    // The list is never deleted because the procedure keeps its pointer until the program ends.
    static std::vector<std::string>* sErrors = [] {
        auto* errors = new std::vector<std::string>;
        CLogServices::addErrorProc([](const CString& text, void* errors) {
            if (!CLogServices::isAlertReportingSuppressed())
                static_cast<std::vector<std::string>*>(errors)->push_back(text.getCString().getBytes());
        }, errors);
        return errors;
    }();
    return *sErrors;
}

// The one error shown, which must name the step.
void sExpectShownError(const char* step)
{
    // Guards the [0] below. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(sShownErrors().size(), 1U) << step;
    EXPECT_NE(sShownErrors()[0].find(std::string(step) + ", in +[Droplet makeDropletWithSettings:parentWindow:]()"),
              std::string::npos) << sShownErrors()[0];
    // Leaves the list empty, so the next case in a loop does not count this error again.
    sShownErrors().clear();
}

// Exit status 0 when the keys equal the comma-separated list in number and order: for "a,b" a file
// with b before a fails, and so does one with a third key. plistlib keeps the order of the file.
const char* const kPlistKeys = "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    data = plistlib.load(f)\n"
        "keys = list(data.keys())\n"
        "sys.exit(0 if keys == sys.argv[2].split(',') else 1)\n";
// Both sides are compared as text, so a number can be checked too. An absent key gives "None" and
// fails against any other expected value.
const char* const kPlistValue = "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    data = plistlib.load(f)\n"
        "sys.exit(0 if str(data.get(sys.argv[2])) == sys.argv[3] else 1)\n";

} // namespace

// Asks for "Convert" and finds "Convert.app", then reads back each part of the bundle. The
// property lists are read both by CDictionaryX and by Python's plistlib, so a mistake shared by
// the program's own writer and reader would still show.
TEST(DropletTests, TheBundleHoldsTheTemplateTheLauncherPkgInfoAndTheSettings)
{
    CMacOSApplication application;
    SDropletResources resources;
    STemporaryFolder place("DropletPlace");
    sShownErrors().clear();
    ASSERT_EQ(Droplet::makeDropletAtPath(sSettings(5), CString((place.mPath + "/Convert").c_str()),
                                         resources.getFolder(), resources.getLauncher()), kNoError);
    EXPECT_TRUE(sShownErrors().empty());
    std::string bundle = place.mPath + "/Convert.app";
    ASSERT_TRUE(fs::is_directory(bundle));
    // The bundle is built under this hidden name and takes its final name at the end, so nothing
    // may be left here after a success.
    EXPECT_FALSE(fs::exists(place.mPath + "/.Convert.app"));
    EXPECT_EQ(sRead(bundle + "/Contents/PkgInfo"), "APPLSNDr");
    EXPECT_EQ(sRead(bundle + "/Contents/MacOS/Droplet"), "#!/bin/sh\nexit 0\n");
    for (const char* name : {"Droplet.icns", "DropletAboutWindow.nib", "DropletMainMenu.nib",
                             "DropletAppDelegate.strings", "DropletAboutWindow.strings"})
        EXPECT_EQ(sRead(bundle + "/Contents/Resources/" + name), sRead(resources.mFolder.mPath + "/" + name)) << name;

    // Info.plist: binary, the name with its ".app", every other key the template's.
    std::string info = bundle + "/Contents/Info.plist";
    EXPECT_EQ(sRead(info).substr(0, 8), "bplist00");
    CDictionaryX written(CData(sRead(info).data(), (UInt32) sRead(info).size()));
    std::string templateText = sRead(resources.mFolder.mPath + "/DropletInfo.plist");
    CDictionaryX shipped(CData(templateText.data(), (UInt32) templateText.size()));
    EXPECT_EQ(sText(written, "CFBundleName"), "Convert.app");
    // With equal counts, writing the name has neither added a key to the template's nor dropped
    // one.
    EXPECT_EQ(written.getCount(), shipped.getCount());
    EXPECT_EQ(sText(written, "CFBundleExecutable"), "Droplet");
    EXPECT_EQ(sRunPython(kPlistValue, {info, "CFBundleName", "Convert.app"}), 0);
    EXPECT_EQ(sRunPython(kPlistValue, {info, "CFBundleSignature", "SNDr"}), 0);

    // data.plist: the three keys in order, the settings as a document writes them.
    std::string data = bundle + "/Contents/Resources/data.plist";
    EXPECT_EQ(sRead(data).substr(0, 8), "bplist00");
    EXPECT_EQ(sRunPython(kPlistKeys, {data, "mainApplicationBundleIdentifier,preferencesFilename,settings"}), 0);
    CDictionaryX dropletData(CData(sRead(data).data(), (UInt32) sRead(data).size()));
    CDictionaryX settings = dropletData.getDictionary(CString("settings"));
    // The 5 given to sSettings above has gone through the file and back.
    EXPECT_EQ(CMediaAssetProcessSettings(settings).mNamingOption, 5);
    EXPECT_EQ(sText(dropletData, "preferencesFilename"), Host::CApplicationInfo::getIdentifier());
}

TEST(DropletTests, OnlyTheFinishedBundleReplacesWhatHadItsName)
{
    CMacOSApplication application;
    struct SCase {
        const char* mName;
        bool mWithLauncher;
        bool mOldFolder;
        bool mOldBundle;
        // The step whose error must be shown, or null where the build has to succeed.
        const char* mError;
    };
    // Both spellings must lead to "Convert.app": the ending is added to "Convert" and not doubled
    // for "Convert.app".
    const SCase cases[] = {
            // A folder named without ".app" is never touched.
            {"Convert", true, true, false, nullptr},
            {"Convert.app", true, false, true, nullptr},
            {"Convert", true, false, true, nullptr},
            // The new bundle cannot be built: the old one stays.
            {"Convert.app", false, false, true, "copying Droplet"},
    };
    for (const SCase& entry : cases) {
        SDropletResources resources(entry.mWithLauncher);
        STemporaryFolder place("DropletPlace");
        std::string old = place.make("Convert");
        sWrite(old + "/keep", "folder");
        if (entry.mOldBundle)
            sWrite(place.make("Convert.app") + "/old", "bundle");
        sShownErrors().clear();
        SError error = Droplet::makeDropletAtPath(sSettings(1), CString((place.mPath + "/" + entry.mName).c_str()),
                                                  resources.getFolder(), resources.getLauncher());
        // Holds for each case, whether the build succeeds or fails: the folder without the ending
        // keeps its file.
        EXPECT_EQ(sRead(old + "/keep"), "folder") << entry.mName;
        if (entry.mError == nullptr) {
            EXPECT_EQ(error, kNoError) << entry.mName;
            EXPECT_EQ(sRead(place.mPath + "/Convert.app/Contents/PkgInfo"), "APPLSNDr");
            // The old bundle is replaced as a whole; a merge into it would have kept this file.
            EXPECT_FALSE(fs::exists(place.mPath + "/Convert.app/old"));
            // Two entries, "Convert" and "Convert.app". The iterator lists dot names too, so a
            // forgotten hidden folder would make three.
            EXPECT_EQ(std::distance(fs::directory_iterator(place.mPath), fs::directory_iterator()), 2);
        } else {
            EXPECT_NE(error, kNoError);
            sExpectShownError(entry.mError);
            EXPECT_EQ(sRead(place.mPath + "/Convert.app/old"), "bundle");
            // The hidden folder keeps what was written.
            EXPECT_TRUE(fs::exists(place.mPath + "/.Convert.app/Contents/Info.plist"));
            // Info.plist is written before the launcher is copied, so a missing launcher leaves
            // the first without the second.
            EXPECT_FALSE(fs::exists(place.mPath + "/.Convert.app/Contents/MacOS/Droplet"));
        }
    }
}

// Both attempts use the name "Take" in one place, so they share the hidden folder ".Take.app". The
// second must not stumble over what the first left there.
TEST(DropletTests, ALaterAttemptRemovesTheHiddenFolderOfAFailedOne)
{
    CMacOSApplication application;
    STemporaryFolder place("DropletPlace");
    {
        SDropletResources broken(false);
        Droplet::makeDropletAtPath(sSettings(1), CString((place.mPath + "/Take").c_str()), broken.getFolder(),
                                   broken.getLauncher());
        EXPECT_TRUE(fs::exists(place.mPath + "/.Take.app/Contents/Info.plist"));
    }
    SDropletResources resources;
    EXPECT_EQ(Droplet::makeDropletAtPath(sSettings(1), CString((place.mPath + "/Take").c_str()),
                                         resources.getFolder(), resources.getLauncher()), kNoError);
    EXPECT_FALSE(fs::exists(place.mPath + "/.Take.app"));
    EXPECT_TRUE(fs::exists(place.mPath + "/Take.app/Contents/MacOS/Droplet"));
}

TEST(DropletTests, APlaceThatTakesNoFolderStopsAtTheBundleFolder)
{
    CMacOSApplication application;
    SDropletResources resources;
    STemporaryFolder place("DropletPlace");
    std::vector<std::string> parents = {place.mPath + "/file"};
    sWrite(parents[0], "not a folder");
    // Root may write into a folder whatever its permissions, so the read-only case would not fail
    // for it and is left out.
    if (geteuid() != 0) {
        std::string readOnly = place.make("ReadOnly");
        // Without the write permission the folder can be entered and listed, but nothing can be
        // made in it.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        parents.push_back(readOnly);
    }
    for (const std::string& parent : parents) {
        sShownErrors().clear();
        EXPECT_NE(Droplet::makeDropletAtPath(sSettings(1), CString((parent + "/Convert").c_str()),
                                             resources.getFolder(), resources.getLauncher()), kNoError);
        sExpectShownError("creating bundle folder");
    }
}

TEST(DropletTests, TheDefaultNameIsTheFirstEqualPresetsElseUntitled)
{
    CMacOSApplication application;
    // The empty answer cancels: makeDropletWithSettings below asks for a name, which is recorded,
    // and writes no bundle.
    SInstalledSavePanel panel{TOptional<CString>()};
    CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
    preset->setName(CString("Rapid MP3"));
    preset->setSettings(sSettings(7));
    EXPECT_EQ(std::string(Droplet::getDefaultName(sSettings(7)).getCString().getBytes()), "Rapid MP3");
    EXPECT_EQ(std::string(Droplet::getDefaultName(sSettings(8)).getCString().getBytes()), "untitled");
    Droplet::makeDropletWithSettings(sSettings(7), nullptr);
    // One entry only: the two direct getDefaultName calls did not go through the panel.
    EXPECT_EQ(panel.mDefaultNames, (std::vector<std::string>{"Rapid MP3"}));
    // The presets outlive the test, so this one is taken out again. Counting down keeps the
    // remaining indices valid after a removal; with three presets the body sees 2, 1, 0, and with
    // none it does not run.
    for (UInt32 index = CMediaAssetProcessSettingsPreset::getPresetCount(); index-- > 0;)
        if (CMediaAssetProcessSettingsPreset::getPresetAtIndex(index) == preset)
            CMediaAssetProcessSettingsPreset::removePresetAtIndex(index);
}

TEST(DropletTests, WithoutASavePanelOrOnCancelNothingIsWrittenAndTheShippedResourcesStopAtTheLauncher)
{
    CMacOSApplication application;
    STemporaryFolder place("DropletPlace");
    Droplet::makeDropletWithSettings(sSettings(1), nullptr);
    {
        // The inner scope ends this panel before the next one is installed; its destructor would
        // otherwise remove the later procedure.
        SInstalledSavePanel cancel{TOptional<CString>()};
        Droplet::makeDropletWithSettings(sSettings(1), nullptr);
        EXPECT_EQ(cancel.mDefaultNames.size(), 1U);
    }
    EXPECT_TRUE(fs::is_empty(place.mPath));

    // The launcher stands beside the application's executable, and this program has none beside it: the build
    // stops at the launcher's step.
    ASSERT_FALSE(fs::exists(Host::CApplicationInfo::getExecutableFolder() + "/Droplet"));
    // This panel answers with a path, so the same call now goes on to build, with the shipped
    // resources instead of a copy.
    SInstalledSavePanel save{TOptional<CString>(CString((place.mPath + "/Convert").c_str()))};
    sShownErrors().clear();
    Droplet::makeDropletWithSettings(sSettings(1), nullptr);
    sExpectShownError("copying Droplet");
    EXPECT_TRUE(fs::exists(place.mPath + "/.Convert.app/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(place.mPath + "/Convert.app"));
}
