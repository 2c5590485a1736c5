// The database windows' pictures: the folder import's status window with every row and with the two optional rows
// hidden, and the library-name dialog.

#include "SDatabaseWindowsFixture.h"
#include "SPictureTest.h"

#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "Database/ImportAssetFields.h"
#include "Database/ImportUpdateFoldersFilesStatusWindow.h"
#include "Database/LibraryNameForImportWindowController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The two status tests differ only in the flag they hand to renderStatus, so the picture and the
// layout checks stay the same for both. The dialog test takes just addLibrary and mPicture from
// here.
class DatabaseWindowsPictureTests : public SDatabaseWindowsTest {
protected:
    // A stereo take of a CD, with its comment, as the importer makes one.
    CMediaAsset* addTake(CMediaAssetLibrary* library)
    {
        auto* asset = new CMediaAsset(library);
        // The file info gets its name, type and audio track before the asset receives it, so the
        // asset is complete by the time an event carries it to the window.
        auto* file = new CFileMediaInfo(asset);
        file->setFilename(CString("Thunder_02_01.wav"));
        file->setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBitDepth(24);
        track->setSampleRate(48000);
        track->setChannels(2);
        asset->addFileMediaInfo(file);
        // These two strings belong to the optional rows: the first to the disc and track index,
        // the second to the comment. They are set even when the rows are hidden, so hiding depends
        // on the preferences and not on missing text.
        asset->setString('DBdt', CString("Thunder_02_01"));
        asset->setString('FlFC', CString("Recorded at dusk"));
        return asset;
    }

    // Fills a status window from one progress event, draws it, then checks the order of its rows.
    // A failed ASSERT leaves only this helper.
    void renderStatus(const std::string& name, bool withOptionalRows)
    {
        // Both preferences must be set before the window is built, because it decides then which
        // rows it hides.
        CPreferences::set(kImporterDecodeFilenameFlagPref, withOptionalRows ? 1 : 0);
        CPreferences::set(kImporterImportFinderCommentFlagPref, withOptionalRows ? 1 : 0);
        CMediaAssetLibrary* weather = addLibrary("Weather");
        // The asset sits in a child library with a folder of its own, so the library row has a
        // nested library to show.
        CMediaAssetLibrary* storms = weather->addChildLibrary(CDictionaryX(), 0);
        storms->setLocation(CFolderX(CURLCFImplementation(CString(mFolder.make("Weather/Storms").c_str()), true, 0)));
        CEvent event(CMediaAssetImporter::kFileKind);
        event.setObjectParameter(CMediaAssetImporter::kAssetParameter, addTake(storms));
        UInt32 count = 42;
        event.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(count), &count);
        ImportUpdateFoldersFilesStatusWindow window;
        // The event is handled before the window shows, so the first drawing already has the
        // texts.
        window.updateUIFromEvent(event);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mPicture.render(window, name);

        // The widgets are listed from top to bottom as they should appear. Hidden rows are left
        // out, since their positions would say nothing about the layout.
        const ImportAssetFields& fields = *window.assetFields();
        std::vector<QWidget*> column{fields.fileFilenameTextField(), fields.fileDurationTextField(),
                                     fields.audioChannelsTextField(), fields.videoFramerateTextField(),
                                     fields.databaseLibraryTextField()};
        if (withOptionalRows) {
            column.push_back(fields.databaseDiscTrackIndexTextField());
            column.push_back(fields.databaseSpotlightCommentsTextField());
        }
        column.push_back(window.stopButton());
        // Each widget is compared with the one before it, in window coordinates, so differing
        // parents don't matter. Without the optional rows the list has six entries and five
        // comparisons; with them it has eight and seven.
        for (size_t index = 1; index < column.size(); index++)
            EXPECT_LT(column[index - 1]->mapTo(&window, QPoint()).y(), column[index]->mapTo(&window, QPoint()).y())
                    << index;
        EXPECT_EQ(fields.databaseDiscTrackIndexTextField()->isVisible(), withOptionalRows);
        EXPECT_EQ(fields.databaseSpotlightCommentsTitleTextField()->isVisible(), withOptionalRows);
        // Nothing was paused, so only the pause button of the pair may show.
        EXPECT_TRUE(window.pauseButton()->isVisible());
        EXPECT_FALSE(window.resumeButton()->isVisible());
        EXPECT_EQ(fields.fileFilenameTextField()->text(), QStringLiteral("Thunder_02_01.wav"));
    }

    SPictureTest mPicture{"database windows"};
};

} // namespace

TEST_F(DatabaseWindowsPictureTests, StatusWindowWithEveryRow)
{
    renderStatus("import status", true);
}

TEST_F(DatabaseWindowsPictureTests, StatusWindowWithoutTheOptionalRows)
{
    renderStatus("import status two rows hidden", false);
}

TEST_F(DatabaseWindowsPictureTests, LibraryNameDialog)
{
    // The libraries must exist before the controller is built, so that its outline has rows to
    // draw.
    for (const char* name : {"Ambience", "Foley", "Weather"})
        addLibrary(name);
    LibraryNameForImportWindowController controller;
    // Queued before runModal, because that call blocks until the dialog is answered. The lambda
    // then runs inside the dialog's own event loop, while the controller it captures by reference
    // is still alive.
    QTimer::singleShot(0, [&] {
        QWidget& window = *controller.getWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        mPicture.render(window, "library name");
        QWidget* name = controller.getLibraryNameTextField();
        QWidget* outline = controller.getMediaAssetLibrariesOutlineView();
        EXPECT_LT(name->geometry().bottom(), outline->geometry().top());
        for (QPushButton* button : {controller.getCancelButton(), controller.getReplaceButton(),
                                    controller.getMergeButton()}) {
            // The three answer buttons lie below the outline and share one top edge with the New
            // button, which makes them a single row.
            EXPECT_LT(outline->geometry().bottom(), button->geometry().top());
            EXPECT_EQ(button->geometry().top(), controller.getNewButton()->geometry().top());
        }
        EXPECT_TRUE(controller.getMergeButton()->isDefault());
        // This ends the modal loop; without an answer runModal would not return.
        controller.cancel();
    });
    CString name("Foley");
    EXPECT_EQ(controller.runModal(name, true), LibraryNameForImportWindowController::kAnswerCancel);
}
