/*
 * Exercises CPlugin and CPluginPreset through STestPlugin, a fake plug-in whose whole state is one
 * "gain" number. The tests call the base class to open, edit, set and duplicate, and the fake's
 * overrides log the loads, retrievals, installs and editor calls this leads to. Assigning
 * mRunningState plays the user at work in the editor, and mLoadError or mInstallError makes a step
 * fail. The preset tests go through real files: sWritePreset writes them and
 * loadPresetsFromFilesystem reads them back.
 */
#include "CPlugin.h"

#include "../Files/FilesTestSupport.h"
#include "CArray.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CImageX.h"
#include "CPluginPreset.h"
#include "CString.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace FilesTestSupport;

namespace {

const CString kGainKey("gain");

CDictionaryX sGainSettings(SInt32 gain)
{
    CDictionaryX settings;
    settings.setSInt32(kGainKey, gain);
    return settings;
}

SInt32 sGain(const CDictionaryX& settings)
{
    // A missing gain reads as -1, which no test stores, so an empty dictionary can't pass for the
    // gain 0 that loadInstance sets.
    return settings.getSInt32(kGainKey, -1);
}

// The interface defines the editor record; the base only hands it on, so any storage will do here.
SPluginUIInfo& sEditorInfo()
{
    // Static, so each call gives the same address; the tests and closeEditor compare that address
    // and never look at the contents.
    static UInt64 sStorage[4];
    return *reinterpret_cast<SPluginUIInfo*>(sStorage);
}

// Writes the preset's dictionary form as a binary property list into its file.
SError sWritePreset(const CPluginPreset& preset)
{
    CFileX file = preset.getFile();
    SError error = file.open(CFileX::kOpenModeWrite);
    if (error == kNoError)
        error = file.writeData(preset.getDictionary().getBinaryPropertyListData());
    // Runs even after a failed open or write. The earlier error wins, and a close error is
    // returned only if the steps before it succeeded.
    SError closeError = file.close();
    return (error != kNoError) ? error : closeError;
}

// A plug-in whose running state is a dictionary, keeping its presets as ".preset" files in one folder.
struct STestPlugin : CPlugin {
    // The settings go to the base as stored settings only. mRunningState stays empty until
    // loadInstance or installSettings fills it, which lets the tests tell stored from running
    // values.
    explicit STestPlugin(const CDictionaryX& settings, const CFolderX& presetFolder = CFolderX()) :
            CPlugin(settings), mPresetFolder(presetFolder) {}

    OSType getFamilyID() const override { return 'QuFe'; }
    CString getName() const override { return CString("Test Gain"); }
    CImageX getFamilyIcon() const override { return CImageX(CData("icon", 4), CImageX::kImageTypePNG); }
    void reset() override {}
    bool isAvailable() const override { return true; }
    // Passes no settings on, so a gain found in a duplicate must have been put there by
    // CPlugin::duplicate(). The caller owns the new object.
    CPlugin* createNewInstance() const override { return new STestPlugin(CDictionaryX(), mPresetFolder); }

    // Counts failed attempts too, so a retry shows as a second load. Gain 0 is the default state
    // of a freshly loaded plug-in.
    SError loadInstance() override
    {
        mLoadCount++;
        mRunningState = sGainSettings(0);
        return mLoadError;
    }
    CDictionaryX retrieveSettings() override
    {
        mRetrieveCount++;
        return mRunningState;
    }
    // Logs the gain before the result is decided, so refused installs appear in mInstalledGains as
    // well. The running state changes only on success.
    SError installSettings(const CDictionaryX& settings) override
    {
        mInstalledGains.push_back(sGain(settings));
        if (mInstallError == kNoError)
            mRunningState = settings;
        return mInstallError;
    }
    SError openEditor(SPluginUIInfo& info) override
    {
        mEditorInfo = &info;
        return kNoError;
    }
    void closeEditor(SPluginUIInfo& info, bool keepChanges) override
    {
        // The editor must be closed with the same record it was opened with.
        EXPECT_EQ(&info, mEditorInfo);
        mEditorInfo = nullptr;
        mClosedWithChanges.push_back(keepChanges);
    }

    // The given preset may have no file, so a second one tied to a file in mPresetFolder takes
    // over its name and settings and does the writing. The name decides the file: "Warm" goes to
    // "Warm.preset", and two presets of the same name share one file.
    SError savePresetToFilesystem(const CPluginPreset& preset) override
    {
        CPluginPreset filePreset(2, CFileX(mPresetFolder, preset.mName + CString(".preset"), 0), mPresetFolder,
                                 sWritePreset);
        filePreset.mSettings = preset.mSettings;
        filePreset.mName = preset.mName;
        return filePreset.writeToFile();
    }
    // The caller must delete the returned presets. A folder that can't be listed gives an empty
    // array, not an error.
    TPtrArray<CPluginPreset*> loadPresetsFromFilesystem() override
    {
        TPtrArray<CPluginPreset*> presets;
        TPtrArray<CFileX*> files(true);
        if (mPresetFolder.getContents(nullptr, &files) != kNoError)
            return presets;
        // Folder listings come in no dependable order; sorting by name lets the tests expect fixed
        // indexes.
        files.sort(CFileX::compareByName, nullptr);
        for (CFileX* file : files) {
            // The suffix is checked first, so other files are never opened. A preset file that
            // can't be opened is skipped.
            if (!file->getName().hasSuffix(CString(".preset")) || (file->open(CFileX::kOpenModeRead) != kNoError))
                continue;
            SError error;
            CDictionaryX dictionary(file->readData(file->getSize(), &error));
            file->close();
            CPluginPreset* preset = new CPluginPreset(2, *file, mPresetFolder, sWritePreset);
            // The constructor taking a file gets no settings, and the one taking a dictionary gets
            // no file. A temporary preset therefore parses the dictionary, and its name and
            // settings are copied into the one tied to the file.
            CPluginPreset stored(2, dictionary);
            preset->mSettings = stored.mSettings;
            preset->mName = stored.mName;
            presets.add(preset);
        }
        return presets;
    }

    CFolderX mPresetFolder;
    CDictionaryX mRunningState;
    // A test sets one of these errors to make the next load or install fail, and sets it back to
    // kNoError to let a retry succeed.
    SError mLoadError = kNoError;
    SError mInstallError = kNoError;
    UInt32 mLoadCount = 0;
    UInt32 mRetrieveCount = 0;
    std::vector<SInt32> mInstalledGains;
    std::vector<bool> mClosedWithChanges;
    // Not null only between openEditor and closeEditor, so null also shows that an editor was
    // never opened.
    SPluginUIInfo* mEditorInfo = nullptr;
};

} // namespace

TEST(CPluginTests, OpeningLoadsThePluginOnce)
{
    STestPlugin plugin(sGainSettings(3));
    EXPECT_EQ(plugin.open(), kNoError);
    EXPECT_EQ(plugin.open(), kNoError);
    EXPECT_EQ(plugin.mLoadCount, 1u);
    // Opening installs nothing by itself.
    EXPECT_TRUE(plugin.mInstalledGains.empty());

    // A failed load is tried again by the next open.
    STestPlugin failing{CDictionaryX()};
    failing.mLoadError = kFileXIsNotFoundError;
    EXPECT_EQ(failing.open(), kFileXIsNotFoundError);
    failing.mLoadError = kNoError;
    EXPECT_EQ(failing.open(), kNoError);
    EXPECT_EQ(failing.open(), kNoError);
    // Three opens give two loads: the first fails, the second succeeds and the third finds the
    // plug-in loaded.
    EXPECT_EQ(failing.mLoadCount, 2u);
}

// Without stored settings, beginEditing has to note the running state as the point to return to.
// Loading leaves gain 0, the editor moves it to 9, and dropping the change installs 0 again.
TEST(CPluginTests, EditingAClosedPluginWithoutSettingsRemembersItsInitialState)
{
    // The extra parentheses keep this from being parsed as the declaration of a function.
    STestPlugin plugin((CDictionaryX()));
    EXPECT_EQ(plugin.beginEditing(sEditorInfo()), kNoError);
    EXPECT_EQ(plugin.mLoadCount, 1u);
    EXPECT_TRUE(plugin.mInstalledGains.empty());
    EXPECT_EQ(plugin.mEditorInfo, &sEditorInfo());

    plugin.mRunningState = sGainSettings(9);
    EXPECT_EQ(plugin.endEditing(sEditorInfo(), false), kNoError);
    EXPECT_EQ(plugin.mClosedWithChanges, std::vector<bool>{false});
    EXPECT_EQ(plugin.mInstalledGains, std::vector<SInt32>{0});
    EXPECT_EQ(sGain(plugin.getSettings()), 0);
}

TEST(CPluginTests, EndingTheEditorKeepsOrDropsTheChanges)
{
    for (bool keepChanges : {false, true}) {
        STestPlugin plugin(sGainSettings(3));
        ASSERT_EQ(plugin.beginEditing(sEditorInfo()), kNoError);
        EXPECT_EQ(plugin.mInstalledGains, std::vector<SInt32>{3});
        // The user turns a knob in the editor.
        plugin.mRunningState = sGainSettings(7);
        EXPECT_EQ(plugin.endEditing(sEditorInfo(), keepChanges), kNoError);
        EXPECT_EQ(plugin.mClosedWithChanges, std::vector<bool>{keepChanges});
        EXPECT_EQ(sGain(plugin.getSettings()), keepChanges ? 7 : 3) << keepChanges;
        EXPECT_EQ(sGain(plugin.mRunningState), keepChanges ? 7 : 3) << keepChanges;

        // The stored settings went in once: editing again does not install them again.
        ASSERT_EQ(plugin.beginEditing(sEditorInfo()), kNoError);
        // Keeping the changes leaves the log at {3}. Dropping them reinstalled the old settings,
        // so it is {3, 3}. The second beginEditing adds nothing in either case.
        EXPECT_EQ(plugin.mInstalledGains.size(), keepChanges ? 1u : 2u);
        EXPECT_EQ(plugin.mLoadCount, 1u);
    }
}

TEST(CPluginTests, DroppedChangesReportAFailedReinstall)
{
    STestPlugin plugin(sGainSettings(3));
    ASSERT_EQ(plugin.beginEditing(sEditorInfo()), kNoError);
    // Set only after beginEditing has installed gain 3, so the install that fails is the one
    // endEditing makes to restore it.
    plugin.mInstallError = kParameterError;
    EXPECT_EQ(plugin.endEditing(sEditorInfo(), false), kParameterError);
}

TEST(CPluginTests, SettingsOfAClosedPluginAreInstalledWhenItIsFirstEdited)
{
    STestPlugin plugin((CDictionaryX()));
    EXPECT_EQ(plugin.setSettings(sGainSettings(4)), kNoError);
    // While the plug-in is closed, setSettings only stores. getSettings then answers from the
    // store, so nothing is retrieved from the plug-in.
    EXPECT_TRUE(plugin.mInstalledGains.empty());
    EXPECT_EQ(sGain(plugin.getSettings()), 4);
    EXPECT_EQ(plugin.mRetrieveCount, 0u);

    ASSERT_EQ(plugin.beginEditing(sEditorInfo()), kNoError);
    EXPECT_EQ(plugin.mInstalledGains, std::vector<SInt32>{4});
    // Keeping the changes installs nothing, so the log still holds just 4 when 5 is added below.
    ASSERT_EQ(plugin.endEditing(sEditorInfo(), true), kNoError);

    // Once open, new settings go in at once and their result is returned.
    EXPECT_EQ(plugin.setSettings(sGainSettings(5)), kNoError);
    EXPECT_EQ(plugin.mInstalledGains, (std::vector<SInt32>{4, 5}));
    plugin.mInstallError = kParameterError;
    EXPECT_EQ(plugin.setSettings(sGainSettings(6)), kParameterError);
}

// getSettings has two sources. Until the stored settings are installed it returns those, here 3
// although the running state is 0; afterwards it asks the plug-in and returns 8.
TEST(CPluginTests, AnOpenPluginGivesItsRunningStateOnlyOnceTheStoredSettingsAreIn)
{
    STestPlugin plugin(sGainSettings(3));
    ASSERT_EQ(plugin.open(), kNoError);
    // The running plug-in holds only its defaults yet.
    EXPECT_EQ(sGain(plugin.getSettings()), 3);
    ASSERT_EQ(plugin.installSettingsIfNeeded(), kNoError);
    plugin.mRunningState = sGainSettings(8);
    EXPECT_EQ(sGain(plugin.getSettings()), 8);

    STestPlugin empty((CDictionaryX()));
    ASSERT_EQ(empty.open(), kNoError);
    // Empty settings count as nothing to install. The call still succeeds, and getSettings then
    // returns the running default 0 instead of -1 for an empty dictionary.
    EXPECT_EQ(empty.installSettingsIfNeeded(), kNoError);
    EXPECT_TRUE(empty.mInstalledGains.empty());
    EXPECT_EQ(sGain(empty.getSettings()), 0);

    // A failed install is tried again.
    STestPlugin failing(sGainSettings(3));
    ASSERT_EQ(failing.open(), kNoError);
    failing.mInstallError = kParameterError;
    EXPECT_EQ(failing.installSettingsIfNeeded(), kParameterError);
    failing.mInstallError = kNoError;
    EXPECT_EQ(failing.installSettingsIfNeeded(), kNoError);
    EXPECT_EQ(failing.installSettingsIfNeeded(), kNoError);
    // Of the three calls, the first fails, the second installs and the third has nothing left to
    // do.
    EXPECT_EQ(failing.mInstalledGains.size(), 2u);
}

// beginEditing loads, then installs, and only then retrieves settings or opens the editor. The
// zero count and the null record show that a failure in either of the first two steps keeps the
// later ones from running.
TEST(CPluginTests, EditingStopsAtTheFirstFailure)
{
    STestPlugin unloadable(sGainSettings(3));
    unloadable.mLoadError = kFileXIsNotFoundError;
    EXPECT_EQ(unloadable.beginEditing(sEditorInfo()), kFileXIsNotFoundError);
    EXPECT_EQ(unloadable.mRetrieveCount, 0u);
    EXPECT_EQ(unloadable.mEditorInfo, nullptr);

    STestPlugin uninstallable(sGainSettings(3));
    uninstallable.mInstallError = kParameterError;
    EXPECT_EQ(uninstallable.beginEditing(sEditorInfo()), kParameterError);
    EXPECT_EQ(uninstallable.mRetrieveCount, 0u);
    EXPECT_EQ(uninstallable.mEditorInfo, nullptr);
}

TEST(CPluginTests, DuplicatesAreUnopenedWithACopyOfTheStoredSettings)
{
    STestPlugin plugin(sGainSettings(3));
    ASSERT_EQ(plugin.open(), kNoError);
    std::unique_ptr<CPlugin> copy(plugin.duplicate());
    // The cast is valid because createNewInstance makes an STestPlugin.
    STestPlugin& duplicate = static_cast<STestPlugin&>(*copy);
    EXPECT_EQ(duplicate.mLoadCount, 0u);
    EXPECT_EQ(sGain(duplicate.getSettings()), 3);
    ASSERT_EQ(duplicate.setSettings(sGainSettings(4)), kNoError);
    EXPECT_EQ(sGain(plugin.getSettings()), 3);

    EXPECT_EQ(plugin.getFamilyIcon().getType(), (OSType) CImageX::kImageTypePNG);
    EXPECT_EQ(plugin.getKind(), 0u);
    EXPECT_EQ(plugin.getFactoryPresets().getCount(), 0u);
    CPluginPreset preset(1, CDictionaryX());
    // The qualified calls bypass the overrides in STestPlugin to reach the base defaults: saving
    // is refused and the list of presets is empty.
    EXPECT_EQ(plugin.CPlugin::savePresetToFilesystem(preset), kParameterError);
    EXPECT_EQ(plugin.CPlugin::loadPresetsFromFilesystem().getCount(), 0u);
    EXPECT_EQ(CPlugin::getCurrentSettingsKey(), CString("currentSettings"));
}

TEST(CPluginPresetTests, DictionaryFormsCarryNameAndSettings)
{
    CDictionaryX withoutName;
    withoutName.setDictionary(CString("settings"), sGainSettings(2));
    CPluginPreset preset(1, withoutName);
    EXPECT_EQ(preset.mName, CString::mEmpty);
    EXPECT_EQ(sGain(preset.mSettings), 2);
    EXPECT_EQ(preset.getKind(), 1u);
    EXPECT_FALSE(preset.hasFile());
    CDictionaryX dictionary = preset.getDictionary();
    // Both keys are written even when the name is empty, so "name" is found and the fallback
    // "missing" is not used.
    EXPECT_EQ(dictionary.getCount(), 2u);
    EXPECT_EQ(dictionary.getString(CString("name"), CString("missing")), CString::mEmpty);
    EXPECT_EQ(sGain(dictionary.getDictionary(CString("settings"))), 2);

    CDictionaryX named;
    named.setString(CString("name"), CString("Warm"));
    CPluginPreset namedPreset(0, named);
    EXPECT_EQ(namedPreset.mName, CString("Warm"));
    EXPECT_EQ(namedPreset.mSettings.getCount(), 0u);
    EXPECT_EQ(namedPreset.mDisplayName, CString::mEmpty);
}

TEST(CPluginPresetTests, PresetsAreSavedAndListedFromTheFilesystem)
{
    std::string path = makeTestFolder("CPluginPresets");
    CFolderX folder(makeFileURL(path));
    STestPlugin plugin(sGainSettings(0), folder);
    for (SInt32 gain : {5, 2}) {
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString(gain == 5 ? "Warm" : "Bright"));
        dictionary.setDictionary(CString("settings"), sGainSettings(gain));
        CPluginPreset preset(2, dictionary);
        EXPECT_EQ(plugin.savePresetToFilesystem(preset), kNoError);
    }
    // Lacks the ".preset" suffix, so it must not show up among the loaded presets.
    writeFile(path + "/notes.txt", "not a preset");

    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    ASSERT_EQ(presets.getCount(), 2u);
    // In order of file name, not of saving: "Warm" was saved first but comes second.
    struct { const char* mName; SInt32 mGain; } expected[] = {{"Bright", 2}, {"Warm", 5}};
    for (UInt32 index = 0; index < 2; index++) {
        CPluginPreset& preset = *presets[index];
        EXPECT_EQ(preset.mName, CString(expected[index].mName)) << index;
        EXPECT_EQ(sGain(preset.mSettings), expected[index].mGain) << index;
        EXPECT_EQ(preset.getKind(), 2u);
        ASSERT_TRUE(preset.hasFile());
        EXPECT_EQ(preset.getFile().getName(), CString(expected[index].mName) + CString(".preset"));
        EXPECT_EQ(preset.getTopFolder(), folder);
    }

    // A preset changed and written again is listed with its new settings.
    presets[1]->mSettings = sGainSettings(6);
    // Possible because loading tied the preset to its file and to sWritePreset. The file is
    // rewritten in place, so the count below stays 2.
    EXPECT_EQ(presets[1]->writeToFile(), kNoError);
    for (CPluginPreset* preset : presets)
        delete preset;
    presets = plugin.loadPresetsFromFilesystem();
    ASSERT_EQ(presets.getCount(), 2u);
    EXPECT_EQ(sGain(presets[1]->mSettings), 6);
    for (CPluginPreset* preset : presets)
        delete preset;
}

TEST(CPluginPresetDeathTests, PresetsWithoutAFileHaveNoneToGive)
{
    CPluginPreset preset(1, CDictionaryX());
    EXPECT_FATAL_IN(preset.getFile(), "getFile");
    EXPECT_FATAL_IN(preset.getTopFolder(), "getTopFolder");
    EXPECT_FATAL_IN(preset.writeToFile(), "writeToFile");

    // Having a file is not enough for writing: with a null write function, writeToFile is still
    // fatal.
    CFileX file(makeFileURL(makeTestFolder("CPluginPresetNoProc") + "/x.preset"), 0);
    CPluginPreset withoutProc(2, file, CFolderX(file.getParentFolder()), nullptr);
    EXPECT_FATAL_IN(withoutProc.writeToFile(), "writeToFile");
}
