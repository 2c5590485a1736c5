// The program's open panel, the non-native dialog itself, offscreen: the modes a request asks for, and a panel of
// files and folders that takes a folder and a file chosen together, where the dialog's own accept would open the
// folder; the confirming button keeps the request's prompt, and a panel opens in the last folder used or at home;
// the items a request refuses are shown greyed and are not taken, typed or not.

#include "FilePanels.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Opens a panel in its constructor and keeps it for one test. A test brings up a folder with show
// or select, confirms with choose or type, then reads mAnswer. Because the completion captures
// this, an instance must stay where it was built.
struct SOpenPanel {
    explicit SOpenPanel(const SFilePanelRequest& request)
    {
        // A cancel is stored as an empty vector, which a test can tell from no answer at all:
        // mAnswer has no value until the completion runs.
        mPanels.beginOpenPanel(request, &mWindow, [this](bool isOK, const std::vector<std::string>& paths) {
            mAnswer = isOK ? paths : std::vector<std::string>();
        });
        // The dialog is found as a child of this instance's own window, so two panels alive in one
        // test each find their own. It is null when no such dialog was made, hence the checks in
        // the tests.
        mDialog = mWindow.findChild<QFileDialog*>();
    }
    ~SOpenPanel()
    {
        // Closes a panel the test left open while the members are still alive, since the
        // completion writes to mAnswer.
        if ((mDialog != nullptr) && mDialog->isVisible())
            mDialog->reject();
        // Carries out pending deleteLater calls now, as no event loop may run between this test
        // and the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the folder, once the dialog's model has listed its items (bounded wait: it lists on a thread of its own).
    bool show(const std::string& folder, size_t count)
    {
        mDialog->setDirectory(QString::fromStdString(folder));
        auto* model = mDialog->findChild<QFileSystemModel*>();
        if (model == nullptr)
            return false;
        QModelIndex parent = model->index(QString::fromStdString(folder));
        // The count is a minimum, so extra rows do no harm. The wait gives up after about 10000
        // ms, and the return then tells whether the rows came.
        for (int waited = 0; (waited < 10000) && (model->rowCount(parent) < (int) count); waited += 10)
            QTest::qWait(10);
        return model->rowCount(parent) >= (int) count;
    }

    // The item's row as the list shows it, through the request's model when it has one.
    QModelIndex listIndex(const std::string& path) const
    {
        // The view works on the proxy's indexes when there is a proxy. A source index would not
        // fit its selection model, and its flags would miss what the proxy changes.
        QModelIndex index = mDialog->findChild<QFileSystemModel*>()->index(QString::fromStdString(path));
        return (mDialog->proxyModel() != nullptr) ? mDialog->proxyModel()->mapFromSource(index) : index;
    }

    // Shows the folder and selects the items.
    bool select(const std::string& folder, const std::vector<std::string>& names)
    {
        // The list view is looked up by the object name that Qt's own dialog gives it, so this
        // works only with the non-native dialog.
        auto* list = mDialog->findChild<QListView*>(QStringLiteral("listView"));
        if ((list == nullptr) || !show(folder, names.size()))
            return false;
        for (const std::string& name : names) {
            QModelIndex index = listIndex(folder + "/" + name);
            if (!index.isValid())
                return false;
            // Select adds to what is already selected, so each name of the loop stays selected;
            // ClearAndSelect would leave only the last one.
            list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    }

    // Types the name in the name field and presses the confirming button.
    void type(const std::string& name)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it, so the test
        // goes on to its own checks of mAnswer.
        auto* field = mDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromStdString(name));
        choose();
    }

    // The confirming button; null when the dialog has none.
    QPushButton* confirmingButton() const
    {
        auto* buttons = mDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // Looked up by its standard role and not by its text, so it is found whatever prompt the
        // request puts on it.
        return (buttons != nullptr) ? buttons->button(QDialogButtonBox::Open) : nullptr;
    }

    // The confirming button, as the user presses it.
    void choose()
    {
        QPushButton* open = confirmingButton();
        ASSERT_NE(open, nullptr);
        // click() does nothing on a disabled button, so this check tells a disabled button from a
        // press that gave no answer.
        EXPECT_TRUE(open->isEnabled());
        open->click();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the window, parent of the dialog, goes last,
    // after mPanels and mAnswer.
    QWidget mWindow;
    QtFilePanels mPanels;
    // Deleted once it closes.
    QPointer<QFileDialog> mDialog;
    std::optional<std::vector<std::string>> mAnswer;
};

} // namespace

TEST(FilePanelsTests, TheRequestChoosesTheDialogsMode)
{
    struct SCase {
        bool mFolders;
        bool mFiles;
        bool mMultiple;
        QFileDialog::FileMode mMode;
    };
    // With both flags off the panel still takes files. Folders alone give Directory even when
    // several items are allowed. Folders with files give ExistingFiles, as QFileDialog has no mode
    // for both.
    const SCase cases[] = {{false, false, false, QFileDialog::ExistingFile},
                           {false, false, true, QFileDialog::ExistingFiles},
                           {true, false, true, QFileDialog::Directory},
                           {true, true, true, QFileDialog::ExistingFiles}};
    for (const SCase& testCase : cases) {
        SFilePanelRequest request;
        request.mCanChooseFolders = testCase.mFolders;
        request.mCanChooseFiles = testCase.mFiles;
        request.mAllowsMultipleSelection = testCase.mMultiple;
        SOpenPanel panel(request);
        ASSERT_NE(panel.mDialog, nullptr);
        EXPECT_EQ(panel.mDialog->fileMode(), testCase.mMode) << testCase.mFolders << testCase.mFiles;
    }
}

TEST(FilePanelsTests, APanelOfFilesAndFoldersTakesAFolderAndAFileChosenTogether)
{
    STemporaryFolder folder("panels");
    std::filesystem::create_directory(folder.mPath + "/Rain");
    std::ofstream(folder.mPath + "/Storm.wav") << "RIFF";
    SFilePanelRequest request;
    request.mCanChooseFolders = true;
    request.mCanChooseFiles = true;
    request.mAllowsMultipleSelection = true;

    SOpenPanel both(request);
    ASSERT_NE(both.mDialog, nullptr);
    ASSERT_TRUE(both.select(folder.mPath, {"Rain", "Storm.wav"}));
    both.choose();
    ASSERT_TRUE(both.mAnswer.has_value());
    std::vector<std::string> answer = *both.mAnswer;
    // The order of the chosen paths is not part of what is tested, so they are sorted first:
    // "Rain" comes before "Storm.wav".
    std::sort(answer.begin(), answer.end());
    EXPECT_EQ(answer, (std::vector<std::string>{folder.mPath + "/Rain", folder.mPath + "/Storm.wav"}));

    // A folder alone is taken too, not opened.
    SOpenPanel one(request);
    ASSERT_TRUE(one.select(folder.mPath, {"Rain"}));
    one.choose();
    ASSERT_TRUE(one.mAnswer.has_value());
    EXPECT_EQ(*one.mAnswer, (std::vector<std::string>{folder.mPath + "/Rain"}));
}

TEST(FilePanelsTests, TheConfirmingButtonKeepsThePromptWhateverIsSelected)
{
    STemporaryFolder folder("panels");
    std::filesystem::create_directory(folder.mPath + "/Rain");
    std::ofstream(folder.mPath + "/Storm.wav") << "RIFF";
    struct SCase {
        bool mFolders;
        bool mFiles;
        std::vector<std::string> mSelected;
    };
    const SCase cases[] = {{false, false, {"Storm.wav"}},
                           {true, false, {"Rain"}},
                           {true, true, {"Rain"}},
                           {true, true, {"Rain", "Storm.wav"}}};
    for (const SCase& testCase : cases) {
        SFilePanelRequest request;
        request.mPrompt = "Import";
        request.mCanChooseFolders = testCase.mFolders;
        request.mCanChooseFiles = testCase.mFiles;
        request.mAllowsMultipleSelection = true;
        SOpenPanel panel(request);
        ASSERT_NE(panel.mDialog, nullptr);
        ASSERT_NE(panel.confirmingButton(), nullptr);
        EXPECT_EQ(panel.confirmingButton()->text(), QStringLiteral("Import"));
        ASSERT_TRUE(panel.select(folder.mPath, testCase.mSelected));
        // Checked again after the selection, because a file dialog can relabel its button when the
        // selected item changes, for instance from a file to a folder.
        EXPECT_EQ(panel.confirmingButton()->text(), QStringLiteral("Import"))
                << testCase.mFolders << testCase.mFiles << testCase.mSelected.size();
    }
}

// Each step builds a new SOpenPanel with a QtFilePanels of its own, so the last folder has to
// outlive the object that recorded it. The steps depend on their order: each expects what the one
// before left behind.
TEST(FilePanelsTests, APanelOpensInTheLastFolderUsedElseInTheHomeFolder)
{
    SFilePanelRequest request;
    request.mCanChooseFiles = true;
    // Both lambdas hold the request by reference, so the mDirectory set further down reaches the
    // later call. This one returns an empty string when there is no dialog, since ASSERT cannot be
    // used in a function that returns a value.
    auto shownFolder = [&request] {
        SOpenPanel panel(request);
        return (panel.mDialog != nullptr) ? panel.mDialog->directory().absolutePath().toStdString() : std::string();
    };
    auto chooseIn = [&request](const std::string& folder) {
        std::ofstream(folder + "/Storm.wav") << "RIFF";
        SOpenPanel panel(request);
        ASSERT_TRUE(panel.select(folder, {"Storm.wav"}));
        panel.choose();
        ASSERT_TRUE(panel.mAnswer.has_value());
    };

    // A last folder that is gone gives the home folder, never the working folder.
    {
        // The inner scope ends the temporary folder's life before the next panel opens, so the
        // remembered folder no longer exists by then.
        STemporaryFolder gone("panels");
        chooseIn(gone.mPath);
    }
    EXPECT_EQ(shownFolder(), QDir::homePath().toStdString());

    STemporaryFolder used("panels");
    chooseIn(used.mPath);
    // Both sides go through QDir::absolutePath, so that they are compared in the same form.
    EXPECT_EQ(shownFolder(), QDir(QString::fromStdString(used.mPath)).absolutePath().toStdString());

    // A folder the request names wins.
    STemporaryFolder named("panels");
    request.mDirectory = named.mPath;
    EXPECT_EQ(shownFolder(), QDir(QString::fromStdString(named.mPath)).absolutePath().toStdString());
}

TEST(FilePanelsTests, TheItemsARequestRefusesAreGreyedAndNeverTaken)
{
    STemporaryFolder folder("panels");
    std::filesystem::create_directory(folder.mPath + "/Rain");
    std::ofstream(folder.mPath + "/a.snef") << "SNEF";
    std::ofstream(folder.mPath + "/a.wav") << "RIFF";
    // Declared before the panel, so it outlives the dialog whose callback appends to it.
    std::vector<std::string> asked;
    SFilePanelRequest request;
    // Folders and .snef files are enabled and other files refused, which makes a.wav the one
    // greyed item of the three.
    request.mShouldEnablePath = [&asked](const std::string& path) {
        asked.push_back(path);
        return std::filesystem::is_directory(path) || (std::filesystem::path(path).extension() == ".snef");
    };
    struct SCase {
        const char* mName;
        bool mIsEnabled;
    };
    const SCase cases[] = {{"Rain", true}, {"a.snef", true}, {"a.wav", false}};

    SOpenPanel panel(request);
    ASSERT_NE(panel.mDialog, nullptr);
    ASSERT_TRUE(panel.show(folder.mPath, 3));
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::string path = folder.mPath + "/" + testCase.mName;
        Qt::ItemFlags flags = panel.listIndex(path).flags();
        EXPECT_EQ(flags.testFlag(Qt::ItemIsEnabled), testCase.mIsEnabled);
        EXPECT_EQ(flags.testFlag(Qt::ItemIsSelectable), testCase.mIsEnabled);
        // The callback must have been given the full path, spelled as the folder, a slash and the
        // name, not the bare name.
        EXPECT_NE(std::find(asked.begin(), asked.end(), path), asked.end());
    }

    // A refused name typed in keeps the panel open; an enabled folder typed in is entered, not taken.
    panel.type("a.wav");
    EXPECT_FALSE(panel.mAnswer.has_value());
    // The pointer turns null if the dialog was deleted, so this stops the test before isVisible is
    // called on nothing.
    ASSERT_NE(panel.mDialog, nullptr);
    EXPECT_TRUE(panel.mDialog->isVisible());
    panel.type("Rain");
    EXPECT_FALSE(panel.mAnswer.has_value());
    ASSERT_NE(panel.mDialog, nullptr);
    EXPECT_EQ(panel.mDialog->directory().absolutePath().toStdString(),
              QDir(QString::fromStdString(folder.mPath + "/Rain")).absolutePath().toStdString());
    // The panel now shows Rain, where a bare "a.snef" would be looked up, so the file is named by
    // its full path.
    panel.type(folder.mPath + "/a.snef");
    ASSERT_TRUE(panel.mAnswer.has_value());
    EXPECT_EQ(*panel.mAnswer, (std::vector<std::string>{folder.mPath + "/a.snef"}));
}

TEST(FilePanelsTests, ARefusedFolderIsNotEnteredAndWithoutACallbackEverythingIsEnabled)
{
    STemporaryFolder folder("panels");
    std::filesystem::create_directory(folder.mPath + "/Rain");
    std::ofstream(folder.mPath + "/a.wav") << "RIFF";
    SFilePanelRequest request;
    // The reverse of the usual filter: files are enabled and folders refused, to show that a
    // refused folder cannot be entered by typing its name.
    request.mShouldEnablePath = [](const std::string& path) { return !std::filesystem::is_directory(path); };
    SOpenPanel refusing(request);
    ASSERT_TRUE(refusing.show(folder.mPath, 2));
    EXPECT_FALSE(refusing.listIndex(folder.mPath + "/Rain").flags().testFlag(Qt::ItemIsEnabled));
    refusing.type("Rain");
    EXPECT_FALSE(refusing.mAnswer.has_value());
    ASSERT_NE(refusing.mDialog, nullptr);
    // The panel still shows the parent folder; had Rain been entered, this would end in "/Rain".
    EXPECT_EQ(refusing.mDialog->directory().absolutePath().toStdString(),
              QDir(QString::fromStdString(folder.mPath)).absolutePath().toStdString());

    // The extra parentheses are needed: without them this line would declare a function named all
    // instead of opening a panel. The default request has no mShouldEnablePath.
    SOpenPanel all((SFilePanelRequest()));
    ASSERT_TRUE(all.show(folder.mPath, 2));
    for (const char* name : {"Rain", "a.wav"}) {
        Qt::ItemFlags flags = all.listIndex(folder.mPath + "/" + name).flags();
        EXPECT_TRUE(flags.testFlag(Qt::ItemIsEnabled) && flags.testFlag(Qt::ItemIsSelectable)) << name;
    }
    all.type("a.wav");
    ASSERT_TRUE(all.mAnswer.has_value());
    EXPECT_EQ(*all.mAnswer, (std::vector<std::string>{folder.mPath + "/a.wav"}));
}
