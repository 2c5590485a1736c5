/*
 * Checks how the plug-in settings window lists presets in its pop-up menu, installs a picked one,
 * and creates, updates or removes presets through its sheets. A test plug-in writes a small tree
 * of preset files into a temporary folder and, whenever it is asked for its presets, lists the
 * files still on disk, so a test can follow a change from the sheet to the file and back to the
 * menu. Expected titles, rows and gains all derive from one table of paths, whose index is the
 * "place" used throughout. The checks run inside the modal window, as callbacks handed to the
 * fixture.
 */
#include "Audio Plugins/NewAudioPluginSettingsPresetNameWindow.h"
#include "Audio Plugins/SelectAudioPluginSettingsPresetWindow.h"

#include "CData.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMacOSApplication.h"
#include "CPluginPreset.h"
#include "PopUpButton.h"
#include "QFOutlineView.h"
#include "SAudioPluginSettingsFixture.h"
#include "SLogRecorder.h"
#include "STemporaryFolder.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>

#include <string>
#include <vector>

namespace {

// The preset files of the tree, as their top folder, the folders below it and the name; the user's are the
// presets of kind 2, the computer's of kind 3. Each one's gain is a tenth of its place, counted from one.
const std::vector<std::vector<std::string>>& sPresetPaths()
{
    // The order counts: tests name files by their index here, so getFile(3) is the computer's X,
    // and the expected menu titles and sheet rows follow the same order.
    static const std::vector<std::vector<std::string>> sPaths = {
            {"User", "Top"}, {"User", "Drums", "Kick", "One"}, {"User", "Drums", "Kick", "Two"}, {"Global", "X"}};
    return sPaths;
}

// Place 0 gives 0.1 and place 3 gives 0.4. No two presets share a gain, so the plug-in's gain
// alone tells which preset was installed.
Float32 sPresetGain(size_t place)
{
    return 0.1F * (Float32) (place + 1);
}

CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The writer handed to the presets. The file is closed even when opening or writing failed, and
// the first error wins: a close error is returned only when everything before it succeeded.
SError sWritePreset(const CPluginPreset& preset)
{
    CFileX file = preset.getFile();
    SError error = file.open(CFileX::kOpenModeWrite);
    if (error == kNoError)
        error = file.writeData(preset.getDictionary().getBinaryPropertyListData());
    SError closeError = file.close();
    return (error != kNoError) ? error : closeError;
}

// The preset as written, its name and settings read back.
CPluginPreset sReadPreset(const CFileX& file)
{
    // Works on a copy because the caller's file is const. If the file can't be opened, the
    // dictionary stays empty and the preset is built from that.
    CFileX reader(file);
    CDictionaryX dictionary;
    if (reader.open(CFileX::kOpenModeRead) == kNoError) {
        SError error;
        dictionary = CDictionaryX(reader.readData(reader.getSize(), &error));
        reader.close();
    }
    return CPluginPreset(0, dictionary);
}

// The test plug-in with the preset tree above under a temporary folder, listing the files still there.
class CFilePresetTestPlugin : public CPresetTestPlugin {
public:
    // Writes the four files before a window can ask for them. The gain is changed in a local copy
    // of the settings, so the plug-in's own gain stays as it was.
    CFilePresetTestPlugin()
    {
        for (size_t place = 0; place < sPresetPaths().size(); place++) {
            CQFGainAudioPluginSettings settings = getPluginSettings();
            settings.mMasterInfo.mGain = sPresetGain(place);
            // Kind 0 is enough here, since this preset serves just to write the file; the listing
            // below gives the kinds 2 and 3.
            CPluginPreset preset(0, getFile(place), getTopFolder(place), sWritePreset);
            preset.mName = CString(sPresetPaths()[place].back().c_str());
            preset.mSettings = settings.getAsDictionary();
            EXPECT_EQ(preset.writeToFile(), kNoError);
        }
    }
    // Builds new presets on each call and leaves them to the caller. A file that has gone is
    // skipped, which is how a removed preset drops out of a rebuilt menu.
    TPtrArray<CPluginPreset*> loadPresetsFromFilesystem() override
    {
        TPtrArray<CPluginPreset*> presets;
        for (size_t place = 0; place < sPresetPaths().size(); place++) {
            CFileX file = getFile(place);
            if (!file.doesExist())
                continue;
            bool isUsers = sPresetPaths()[place].front() == "User";
            auto* preset = new CPluginPreset(isUsers ? 2 : 3, file, getTopFolder(place), sWritePreset);
            CPluginPreset stored = sReadPreset(file);
            preset->mName = stored.mName;
            preset->mSettings = stored.mSettings;
            preset->mDisplayName = CString(sDisplayName(place).c_str());
            presets.add(preset);
        }
        return presets;
    }
    // Joins all components but the last into the folder: place 1 gives the folder
    // "User/Drums/Kick/" and the file "One.preset".
    CFileX getFile(size_t place) const
    {
        const std::vector<std::string>& path = sPresetPaths()[place];
        std::string folder;
        for (size_t index = 0; index + 1 < path.size(); index++)
            folder += path[index] + "/";
        return CFileX(sFolder(mFolder.make(folder)), CString((path.back() + ".preset").c_str()), 0);
    }

private:
    static std::string sDisplayName(size_t place)
    {
        // Components are joined with colons, none before the first: place 1 becomes
        // "User:Drums:Kick:One".
        std::string name;
        for (const std::string& component : sPresetPaths()[place])
            name += (name.empty() ? "" : ":") + component;
        return name;
    }
    CFolderX getTopFolder(size_t place) const { return sFolder(mFolder.make(sPresetPaths()[place].front())); }

    // Initialised before the constructor's body runs, which already needs it to write the preset
    // files.
    STemporaryFolder mFolder{"plugin-presets"};
};

// Items without text, such as separators, stay in the list as empty strings, so positions match
// those in the menu.
std::vector<std::string> sTitles(const QMenu& menu)
{
    std::vector<std::string> titles;
    for (QAction* item : menu.actions())
        titles.push_back(item->text().toStdString());
    return titles;
}

// The item reached through the submenus of the titles before the last.
QAction* sItem(const QMenu& menu, const std::vector<std::string>& titles)
{
    // For "     Drums", "Kick", "Two" the walk finds the first title in the given menu, steps into
    // its submenu for the second, and returns the item found for the third.
    const QMenu* level = &menu;
    for (size_t index = 0; index < titles.size(); index++) {
        QAction* found = nullptr;
        for (QAction* item : level->actions())
            if (item->text().toStdString() == titles[index])
                found = item;
        // Ends at the last title, or with null as soon as one is missing.
        if ((found == nullptr) || (index + 1 == titles.size()))
            return found;
        // A title before the last must have a submenu, or the path can't go on.
        if ((level = found->menu()) == nullptr)
            return nullptr;
    }
    return nullptr;
}

struct AudioPluginSettingsPresetsTest : public SAudioPluginSettingsFixture {
    // Runs the window, cancelled once the test is done with it.
    void whileShown(CPresetTestPlugin& plugin, const std::function<void()>& test)
    {
        runModal(*mController, plugin, false, test);
    }
    QMenu& getMenu() const { return mController->getPresetsPopUpButton()->getPopUpMenu(); }
    std::vector<std::string> getPresetTitles() const
    {
        std::vector<std::string> titles = sTitles(getMenu());
        // Drops the window's fixed items at the top, so index 0 is the first item that belongs to
        // the presets.
        titles.erase(titles.begin(), titles.begin() + AudioPluginSettingsWindowController::kFixedItemCount);
        return titles;
    }
    // Opens the select sheet of the command and picks the shown row.
    SelectAudioPluginSettingsPresetWindow& selectRow(void (AudioPluginSettingsWindowController::*command)(),
                                                     int row)
    {
        // The row counts visible rows only, so what lies inside a closed folder has no number. The
        // command is called through get() because a unique_ptr has no ->* operator.
        SelectAudioPluginSettingsPresetWindow& sheet = *mController->getSelectPresetWindow();
        (mController.get()->*command)();
        QFOutlineView& outline = *sheet.getOutlineView();
        // Replaces any earlier selection and takes the whole row, as a click would.
        outline.selectionModel()->select(outline.itemAtRow(row),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return sheet;
    }

    std::unique_ptr<AudioPluginSettingsWindowController> mController =
            AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
};

TEST_F(AudioPluginSettingsPresetsTest, TheFilesAreFoldedIntoSubmenusNamedAsTheirFolders)
{
    CFilePresetTestPlugin plugin;
    whileShown(plugin, [&] {
        // An empty title precedes each section, and the section's items are indented by five
        // spaces. Kick is missing here because it sits inside the Drums submenu, where titles have
        // no indent.
        EXPECT_EQ(getPresetTitles(), (std::vector<std::string>{"", "User Presets", "     Top", "     Drums", "",
                                                                "Computer Presets", "     X"}));
        QAction* drums = sItem(getMenu(), {"     Drums"});
        ASSERT_NE(drums->menu(), nullptr);
        EXPECT_EQ(sTitles(*drums->menu()), std::vector<std::string>{"Kick"});
        QAction* kick = sItem(*drums->menu(), {"Kick"});
        ASSERT_NE(kick->menu(), nullptr);
        EXPECT_EQ(sTitles(*kick->menu()), (std::vector<std::string>{"One", "Two"}));
    });
}

TEST_F(AudioPluginSettingsPresetsTest, TheApplicationSectionIsTitledWithTheApplicationsName)
{
    CMacOSApplication application;
    std::string name = application.getApplicationName().getCString().getBytes();
    // With an empty name the expected title would be just " Presets" and would prove little.
    ASSERT_FALSE(name.empty());
    CPresetTestPlugin plugin;
    // Stored before the window runs, so that its menu already holds the preset. This plug-in has
    // no preset files, which leaves the application's section alone.
    ASSERT_EQ(CAudioPluginRegistry::createNewAudioPluginPreset(1, plugin, CString("Kept")), kNoError);
    whileShown(plugin, [&] {
        EXPECT_EQ(getPresetTitles(), (std::vector<std::string>{"", name + " Presets", "     Kept"}));
    });
}

// Each pick installs the preset's settings; Cancel gives back those from before the window.
TEST_F(AudioPluginSettingsPresetsTest, PicksInstallThePresetsUntilCancel)
{
    struct SPick {
        std::vector<std::string> mTitles;
        size_t mPlace;
    };
    // The places lead to gains of 0.1, 0.3 and 0.4, so each pick must change the gain left by the
    // one before.
    const SPick picks[] = {{{"     Top"}, 0}, {{"     Drums", "Kick", "Two"}, 2}, {{"     X"}, 3}};
    CFilePresetTestPlugin plugin;
    Float32 before = sGain(plugin);
    whileShown(plugin, [&] {
        for (const SPick& pick : picks) {
            QAction* item = sItem(getMenu(), pick.mTitles);
            ASSERT_NE(item, nullptr) << pick.mTitles.back();
            item->trigger();
            EXPECT_FLOAT_EQ(sGain(plugin), sPresetGain(pick.mPlace)) << pick.mTitles.back();
        }
    });
    // Compared exactly, since Cancel must bring back the very value read before the window ran.
    EXPECT_EQ(sGain(plugin), before);
}

struct SSheetRow {
    const char* mTitle;
    bool mIsExpanded;
    bool mIsSelectable;
};

// No application presets: their section is left out; sections open, folders closed, only presets picked.
TEST_F(AudioPluginSettingsPresetsTest, TheSelectSheetOpensSectionsAndPicksOnlyPresets)
{
    // Drums is closed, so Kick, One and Two don't count and X is row 4.
    const SSheetRow rows[] = {{"User Presets", true, false}, {"Top", false, true}, {"Drums", false, false},
                              {"Computer Presets", true, false}, {"X", false, true}};
    CFilePresetTestPlugin plugin;
    whileShown(plugin, [&] {
        for (int row = 0; row < (int) std::size(rows); row++) {
            SelectAudioPluginSettingsPresetWindow& sheet =
                    selectRow(&AudioPluginSettingsWindowController::updatePreset, row);
            QFOutlineView& outline = *sheet.getOutlineView();
            ASSERT_EQ(outline.numberOfRows(), (int) std::size(rows));
            QModelIndex index = outline.itemAtRow(row);
            EXPECT_EQ(index.data().toString().toStdString(), rows[row].mTitle);
            EXPECT_EQ(outline.isExpanded(index), rows[row].mIsExpanded) << rows[row].mTitle;
            // Null for a section or a folder, which the next line turns into an empty name to
            // compare with.
            CPluginPreset* picked = sheet.selectedPluginPreset();
            std::string pickedName = (picked != nullptr) ? picked->mName.getCString().getBytes() : "";
            EXPECT_EQ(pickedName, rows[row].mIsSelectable ? rows[row].mTitle : "") << rows[row].mTitle;
            EXPECT_EQ(sheet.getOKButton()->isEnabled(), rows[row].mIsSelectable) << rows[row].mTitle;
            // Cancelled on every pass, so no preset is updated and the next row starts with a
            // newly opened sheet.
            sheet.cancelSheet();
        }
    });
}

// What one choice of row should leave behind: the presets in the registry and the errors in the
// log.
struct SCreateCase {
    int mRow;
    UInt32 mRegistryPresets;
    size_t mErrors;
};

// Row 0 goes to the registry; row 1 to the plug-in, which here cannot write new files.
TEST_F(AudioPluginSettingsPresetsTest, ANewPresetNeedsANameAndGoesWhereItsRowSays)
{
    const SCreateCase cases[] = {{0, 1, 0}, {1, 0, 1}};
    for (const SCreateCase& test : cases) {
        // Without this, the preset stored by the first case would still be counted in the second,
        // which expects none.
        sClearRegistryPresets();
        CFilePresetTestPlugin plugin;
        whileShown(plugin, [&] {
            SLogRecorder log;
            std::vector<std::string> before = getPresetTitles();
            NewAudioPluginSettingsPresetNameWindow& sheet = *mController->getPresetNameWindow();
            mController->createPreset();
            sheet.getCreatePresetAsMatrix().selectButtonAtIndex(test.mRow);
            // The name is still empty, so OK must be off. Typing has to enable it, as clicking a
            // disabled button does nothing and the counts below would not be met.
            EXPECT_FALSE(sheet.getOKButton()->isEnabled());
            QTest::keyClicks(sheet.getPresetNameTextField(), "Mine");
            sheet.getOKButton()->click();
            EXPECT_EQ(log.countErrors("creating preset file"), test.mErrors) << test.mRow;
            // The total equals the count of the expected message, so no other error was logged.
            EXPECT_EQ(log.getErrors().size(), test.mErrors) << test.mRow;
            UInt32 count = CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString(kPluginName));
            ASSERT_EQ(count, test.mRegistryPresets) << test.mRow;
            if (count == 0) {
                EXPECT_EQ(getPresetTitles(), before);
                // Leaves only this callback; the loop goes on to the next case.
                return;
            }
            CPluginPreset* kept = CAudioPluginRegistry::getAudioPluginPresetAtIndex(kTestFamily, CString(kPluginName), 0);
            EXPECT_EQ(kept->getKind(), 1U);
            EXPECT_EQ(std::string(kept->mName.getCString().getBytes()), "Mine");
            // The application's section comes before the files'.
            EXPECT_EQ(getPresetTitles().at(2), "     Mine");
        });
    }
}

TEST_F(AudioPluginSettingsPresetsTest, UpdateRewritesTheFileAndKeepsTheMenu)
{
    CFilePresetTestPlugin plugin;
    whileShown(plugin, [&] {
        SLogRecorder log;
        QList<QAction*> before = getMenu().actions();
        CQFGainAudioPluginSettings changed = plugin.getPluginSettings();
        changed.mMasterInfo.mGain = 0.75F;
        // The plug-in must hold the new gain before the sheet is confirmed, since Update stores
        // its current settings.
        plugin.setSettings(changed.getAsDictionary());
        selectRow(&AudioPluginSettingsWindowController::updatePreset, 1).getOKButton()->click();
        // Row 1 is Top, place 0. Its file is read again from disk, where the gain was 0.1 before.
        CQFGainAudioPluginSettings written(sReadPreset(plugin.getFile(0)).mSettings);
        EXPECT_FLOAT_EQ(written.mMasterInfo.mGain, 0.75F);
        EXPECT_EQ(getMenu().actions(), before);
        EXPECT_TRUE(log.getErrors().empty());
    });
}

TEST_F(AudioPluginSettingsPresetsTest, RemoveDeletesTheFileOnTheNextPassAndRebuildsTheMenu)
{
    CFilePresetTestPlugin plugin;
    whileShown(plugin, [&] {
        // Row 4 is X, place 3, the computer's only preset.
        selectRow(&AudioPluginSettingsWindowController::removePreset, 4).getOKButton()->click();
        // The click alone leaves the file in place; it goes when the event loop next runs, so both
        // sides of processEvents are checked.
        EXPECT_TRUE(plugin.getFile(3).doesExist());
        QCoreApplication::processEvents();
        EXPECT_FALSE(plugin.getFile(3).doesExist());
        // With X gone, the computer's section disappears along with its title and the empty item
        // before it.
        EXPECT_EQ(getPresetTitles(), (std::vector<std::string>{"", "User Presets", "     Top", "     Drums"}));
    });
}

} // namespace
