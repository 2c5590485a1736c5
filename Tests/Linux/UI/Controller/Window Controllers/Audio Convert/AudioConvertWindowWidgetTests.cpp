// The convert window through its real widgets and the file system: a header click, the delete keys on the list,
// the Process button when the destination folder goes, a reveal of a name with a newline and a semicolon (and of
// a path that is no valid UTF-8), and a CSV export the file system refuses.

#include "SConvertWindowFixture.h"

#include "CMediaAssetProcessSettings.h"
#include "SEnvironmentScope.h"
#include "SLogRecorder.h"
#include "STemporaryFolder.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ConvertWindowFixture;

namespace {

// An opener first on PATH that writes the arguments it got, each ended by a NUL, after their count.
struct SArgumentsOpener {
    SArgumentsOpener()
    {
        std::string script = mFolder.mPath + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" << record() << ".part'\nmv '" << record()
                              << ".part' '" << record() << "'\n";
        chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        mSearchPath = mFolder.mPath + ":" + ((path != nullptr) ? path : "/usr/bin:/bin");
        mScope = std::make_unique<SEnvironmentScope>(
                std::initializer_list<std::pair<const char*, const char*>>{{"PATH", mSearchPath.c_str()}});
    }
    std::string record() const { return mFolder.mPath + "/arguments"; }
    // Once the opener ran (bounded wait: it is another process); none when it did not.
    std::vector<std::string> waitForArguments() const
    {
        for (int waited = 0; (waited < 10000) && !std::filesystem::exists(record()); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream stream(record(), std::ios::binary);
        std::vector<std::string> fields;
        for (std::string field; std::getline(stream, field, '\0');)
            fields.push_back(field);
        if (fields.empty() || (fields.front() != std::to_string(fields.size() - 1)))
            return {};
        return {fields.begin() + 1, fields.end()};
    }

    STemporaryFolder mFolder{"opener"};
    std::string mSearchPath;
    std::unique_ptr<SEnvironmentScope> mScope;
};

class AudioConvertWindowWidgetTests : public SConvertWindowTest {
protected:
    void importTwo()
    {
        writeWAVE("A", "b.wav");
        writeWAVE("A", "a.wav");
        dropPaths({mFolder.mPath + "/A"});
        ASSERT_EQ(list().allMediaAssets().getCount(), 2U);
    }
};

TEST_F(AudioConvertWindowWidgetTests, AHeaderClickSortsAndMarksTheSessionModified)
{
    open();
    mController->getWindow().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mController->getWindow()));
    importTwo();
    mController->getAudioConvertSession().setDirty(false);
    UInt32 typeBefore = 0;
    UInt32 orderBefore = 0;
    list().currentOutSortType(typeBefore, orderBefore);

    QHeaderView& header = *list().header();
    int clicked = header.logicalIndex(1);
    ASSERT_GE(clicked, 0);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header.sectionViewportPosition(clicked) + 10, header.height() / 2));
    mStage.pump();
    UInt32 type = 0;
    UInt32 order = 0;
    list().currentOutSortType(type, order);
    EXPECT_TRUE((type != typeBefore) || (order != orderBefore)) << type << " " << order;
    EXPECT_TRUE(mController->getAudioConvertSession().isDirty());
}

TEST_F(AudioConvertWindowWidgetTests, DeleteOnTheListAsksAndCtrlDeleteRemovesAtOnce)
{
    open();
    mController->showWindow();
    importTwo();
    list().setFocus();
    selectRows({0});
    mAlerts.script(1);
    QTest::keyClick(&list(), Qt::Key_Delete);
    mStage.pump();
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 2U);

    selectRows({0});
    QTest::keyClick(&list(), Qt::Key_Delete, Qt::ControlModifier);
    mStage.pump();
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 1U);
    EXPECT_EQ(mController->getAudioConvertSession().getMediaAssets().getCount(), 1U);
}

TEST_F(AudioConvertWindowWidgetTests, ProcessIsOffOnceTheDestinationFolderIsGone)
{
    open();
    importTwo();
    std::string destination = mFolder.make("out");
    CMediaAssetProcessSettings& settings = mController->getAudioConvertSession().getProcessSettings();
    settings.mDestFolderOption = 1;
    settings.mDestFolder = ImportFixtures::sFolder(destination);
    mController->updateUI();
    EXPECT_TRUE(mController->getProcessButton()->isEnabled());
    std::filesystem::remove(destination);
    mController->updateUI();
    EXPECT_FALSE(mController->getProcessButton()->isEnabled());
}

TEST_F(AudioConvertWindowWidgetTests, ANameWithANewlineAndASemicolonIsRevealedAsOneArgument)
{
    SArgumentsOpener opener;
    open();
    const std::string folder = "take\n1;rm -rf";
    // Imported by the file's bytes, as the importer hands them.
    TPtrArray<CFileX*> files(true);
    files.add(new CFileX(sFileAt(writeWAVE(folder, "a.wav"))));
    mController->getAudioConvertSession().addFiles(files);
    mController->getAudioConvertSession().startImport();
    waitForImport();
    ASSERT_EQ(list().allMediaAssets().getCount(), 1U);
    selectRows({0});
    mController->performAction(QStringLiteral("revealInFinder"));
    EXPECT_EQ(opener.waitForArguments(), (std::vector<std::string>{mFolder.mPath + "/" + folder}));
}

TEST_F(AudioConvertWindowWidgetTests, AFileWhosePathIsNoValidTextIsRevealedByItsBytes)
{
    // Bytes that are no UTF-8 beside a newline and a semicolon, in the folder's name and the file's.
    const std::string folder = mFolder.mPath + "/take\xff\n2;rm -rf";
    const std::string path = folder + "/b\xfe;\n.wav";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::ofstream(path) << "RIFF";
    SArgumentsOpener opener;
    EXPECT_EQ(sFileAt(path).revealInFinder(), kNoError);
    EXPECT_EQ(opener.waitForArguments(), (std::vector<std::string>{folder}));
}

TEST_F(AudioConvertWindowWidgetTests, ACSVExportTheFileSystemRefusesLogsOnceAlertsOnceAndLeavesNoFile)
{
    open();
    importTwo();
    const std::string path = "/proc/sonarium-convert-export.csv";
    SLogRecorder log;
    mPanels.scriptOK(path);
    mAlerts.script(0);
    mController->performAction(QStringLiteral("exportAssetListAsCSV"));
    mStage.pump();
    mStage.pump();
    EXPECT_EQ(log.getErrors().size(), 1U);
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(list().allMediaAssets().getCount(), 2U);
}

} // namespace
