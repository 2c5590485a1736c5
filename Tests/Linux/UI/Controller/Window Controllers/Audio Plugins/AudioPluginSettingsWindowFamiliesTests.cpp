// The settings window with what it is given to work on: the rate its editor is told for each kind of asset, and
// new and updated presets of a family that keeps them as files (LV2, on the swh amplifier), where the file must be
// a property list other tools read and a place that cannot be written is reported once.

#include "Audio Plugins/NewAudioPluginSettingsPresetNameWindow.h"
#include "Audio Plugins/SelectAudioPluginSettingsPresetWindow.h"

#include "CAUAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "LV2TestBundles.h"
#include "PopUpButton.h"
#include "ProgramRunner.h"
#include "QFOutlineView.h"
#include "SAudioPluginSettingsFixture.h"
#include "SLogRecorder.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using AudioPluginSettingsFamiliesTest = SAudioPluginSettingsFixture;

// An asset of one file whose one audio track has the rate; none when the rate is 0 (a file the asset lost).
CMediaAsset* sAsset(Float32 sampleRate)
{
    auto* asset = new CMediaAsset(nullptr);
    if (sampleRate > 0.0F) {
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString("x.wav"));
        file->addAudioTrackMediaInfo()->setSampleRate(sampleRate);
        asset->addFileMediaInfo(file);
    }
    return asset;
}

TEST_F(AudioPluginSettingsFamiliesTest, TheEditorIsToldTheRateOfTheFirstAssetAndTheLogTheName)
{
    const std::pair<std::vector<Float32>, Float32> cases[] = {
            {{}, 44100.0F}, {{48000.0F, 22050.0F}, 48000.0F}, {{0.0F}, -40.0F}};
    for (const auto& [rates, told] : cases) {
        CMediaAssetArray owned(true);
        for (Float32 rate : rates) {
            owned.add(sAsset(rate));
            mAssets.add(owned.getLast());
        }
        CPresetTestPlugin plugin;
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        SLogRecorder log;
        runModal(*controller, plugin, false,
                 [&] { EXPECT_EQ(controller->getPluginUIInfo().mCurrentSampleRate, told) << rates.size(); });
        EXPECT_EQ(log.countMessages(std::string("Displaying settings for plugin ") + kPluginName), 1U);
        mAssets.removeAll();
    }
}

constexpr const char* kAmpName = "Steve Harris: Simple amplifier";

const Host::CAudioComponent* sAmplifier()
{
    sUseLV2TestBundles();
    return sFindLV2Component(kAmpName, true);
}

std::filesystem::path sAmplifierPresetFolder()
{
    return std::filesystem::path(CFolderX::getUserAudioPresetsFolder()->getPath().getCString().getBytes()) /
           "Steve Harris" / "Simple amplifier";
}

CAudioPlugin* sNoFactory(const CString&, const CDictionaryX&)
{
    return nullptr;
}

SError sOpenLV2Editor(SPluginUIInfo& info, CAUAudioPlugin&)
{
    auto* view = new QWidget();
    view->resize(300, 100);
    static_cast<PluginContainerView*>(info.mContainerView)->setPluginView(view, false);
    return kNoError;
}

// The amplifier in the window with a test editor; the user's presets of it removed before and after.
struct AudioPluginSettingsLV2Test : public SAudioPluginSettingsFixture {
    void SetUp() override
    {
        SAudioPluginSettingsFixture::SetUp();
        mComponent = sAmplifier();
        if (mComponent == nullptr)
            GTEST_SKIP() << "swh-lv2 is not installed";
        // Where the scan would have put it: the window asks the registry for the plug-in's presets.
        static bool sRegistered = [] {
            CAudioPluginRegistry::registerAudioPluginInfo('AuUn', CString(kAmpName), sPass, sNoFactory);
            return true;
        }();
        (void) sRegistered;
        std::filesystem::remove_all(sAmplifierPresetFolder());
        mOpenProc = CAUAudioPlugin::sOpenEditorProc;
        CAUAudioPlugin::sOpenEditorProc = sOpenLV2Editor;
    }
    void TearDown() override
    {
        if (mComponent != nullptr) {
            CAUAudioPlugin::sOpenEditorProc = mOpenProc;
            std::filesystem::remove_all(sAmplifierPresetFolder());
        }
        SAudioPluginSettingsFixture::TearDown();
    }

    // New with the row "user" (1) and the name, while the window shows.
    void createUserPreset(AudioPluginSettingsWindowController& controller, const char* name)
    {
        NewAudioPluginSettingsPresetNameWindow& sheet = *controller.getPresetNameWindow();
        controller.createPreset();
        sheet.getCreatePresetAsMatrix().selectButtonAtIndex(1);
        QTest::keyClicks(sheet.getPresetNameTextField(), name);
        sheet.getOKButton()->click();
    }
    std::vector<std::string> getMenuTitles(AudioPluginSettingsWindowController& controller) const
    {
        std::vector<std::string> titles;
        for (QAction* item : controller.getPresetsPopUpButton()->getPopUpMenu().actions())
            titles.push_back(item->text().toStdString());
        return titles;
    }

    const Host::CAudioComponent* mComponent = nullptr;
    decltype(CAUAudioPlugin::sOpenEditorProc) mOpenProc = nullptr;
};

// The file is a property list that python's plistlib reads, named and holding the preset's name.
TEST_F(AudioPluginSettingsLV2Test, ANewUserPresetIsAPropertyListFileOtherToolsRead)
{
    CAUAudioPlugin plugin(*mComponent, CString(kAmpName), CDictionaryX());
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        SLogRecorder log;
        createUserPreset(*controller, "Loud Kick");
        EXPECT_TRUE(log.getErrors().empty());
        EXPECT_EQ(getMenuTitles(*controller).back(), "     Loud Kick");
    });
    std::filesystem::path file = sAmplifierPresetFolder() / "Loud Kick.aupreset";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(sRunProgram({"python3", "-c",
                           "import plistlib, sys; sys.exit(plistlib.load(open(sys.argv[1], 'rb'))['name'] != 'Loud Kick')",
                           file.string()}),
              0);
}

// A place that cannot be written, whoever runs the test: a file where the preset folder would be (New), a folder
// where the preset file is (Update). The window reports each once, after the file layer's own line, and leaves the
// menu as it was.
TEST_F(AudioPluginSettingsLV2Test, PresetsThatCannotBeWrittenAreReportedOnceEach)
{
    CAUAudioPlugin plugin(*mComponent, CString(kAmpName), CDictionaryX());
    std::filesystem::create_directories(sAmplifierPresetFolder().parent_path());
    {
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        std::ofstream(sAmplifierPresetFolder()) << "in the way";
        runModal(*controller, plugin, false, [&] {
            std::vector<std::string> before = getMenuTitles(*controller);
            SLogRecorder log;
            createUserPreset(*controller, "Blocked");
            EXPECT_EQ(log.countErrors("creating preset file"), 1U);
            EXPECT_EQ(getMenuTitles(*controller), before);
        });
    }
    std::filesystem::remove(sAmplifierPresetFolder());
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        createUserPreset(*controller, "Kept");
        std::filesystem::path file = sAmplifierPresetFolder() / "Kept.aupreset";
        ASSERT_TRUE(std::filesystem::remove(file));
        std::filesystem::create_directory(file);
        std::vector<std::string> before = getMenuTitles(*controller);
        SLogRecorder log;
        SelectAudioPluginSettingsPresetWindow& sheet = *controller->getSelectPresetWindow();
        controller->updatePreset();
        QFOutlineView& outline = *sheet.getOutlineView();
        ASSERT_EQ(outline.numberOfRows(), 2);
        outline.selectionModel()->select(outline.itemAtRow(1),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        sheet.getOKButton()->click();
        EXPECT_EQ(log.countErrors("writing preset file"), 1U);
        EXPECT_EQ(getMenuTitles(*controller), before);
    });
}

} // namespace
