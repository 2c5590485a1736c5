// The pictures of the library-file import: the window proposing the file found, and the importing window.

#include "SITunesImportFixture.h"

#include "CEvent.h"
#include "CMacOSApplication.h"
#include "CMediaAssetImporter.h"
#include "CPreferences.h"
#include "Database/ImportAssetFields.h"
#include "JobProgressBar.h"
#include "LayoutViews.h"
#include "SPictureTest.h"

#include <QLabel>
#include <QPushButton>

using namespace ITunesImportFixture;

TEST(ITunesImportPictureTests, TheChooseWindowWithTheFileFound)
{
    CMacOSApplication application;
    SInstalledColorRegistry colors;
    SPictureTest picture("itunes import");
    ChooseITunesDatabaseWindow window;
    // The file is proposed before the window shows, so the path control has its path when the
    // picture is drawn.
    window.setProposedFile(CFileX(ImportFixtures::sFolder("/home/someone/Music/iTunes"),
                                  CString("iTunes Library.xml"), 0));
    window.show();
    picture.render(window, "choose window");

    // The message, the path and the buttons must follow one another downwards without overlapping.
    // The message also needs a width of at least 460 pixels.
    QRect message = window.message1TextField()->geometry();
    EXPECT_GE(message.width(), 460);
    QRect path = window.pathControl()->geometry();
    EXPECT_GT(path.top(), message.bottom());
    for (QWidget* button : std::initializer_list<QWidget*>{window.cancelButton(), window.selectOtherButton(),
                                                           window.useFoundButton()}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_GT(button->geometry().top(), path.bottom());
    }
    // QRect::right() is the last pixel inside the rectangle. A button at x 20 with width 100 has a
    // right of 119, so the next may start at 120 at the earliest.
    EXPECT_LT(window.cancelButton()->geometry().right(), window.selectOtherButton()->geometry().left());
    EXPECT_LT(window.selectOtherButton()->geometry().right(), window.useFoundButton()->geometry().left());
}

TEST(ITunesImportPictureTests, TheImportingWindowDuringAnImport)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("itunes import");
    ImportingAssetsIntoDatabaseWindow window;
    // This event carries a text and a count but no asset, as when the import has no track to show
    // yet.
    CEvent event(CMediaAssetImporter::kFileKind);
    CString name("Reading contents...");
    // The text is passed by address, so the string has to stay in scope until the window has
    // handled the event.
    event.setObjectParameter(CMediaAssetImporter::kFilenameParameter, &name);
    UInt32 processed = 12;
    event.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(UInt32), &processed);
    window.updateUIFromEvent(event);
    window.show();
    picture.render(window, "importing window");

    ImportAssetFields& fields = *window.assetFields();
    EXPECT_EQ(fields.fileFilenameTextField()->text(), QStringLiteral("Reading contents..."));
    // With no asset in the event the text takes the file row, and the duration stays empty.
    EXPECT_TRUE(fields.fileDurationTextField()->text().isEmpty());
    // The test sets neither row preference itself. In the state it starts from, the disc and track
    // row is hidden and the comments row is there.
    EXPECT_FALSE(fields.databaseDiscTrackIndexTitleTextField()->isVisibleTo(&window));
    EXPECT_FALSE(fields.databaseDiscTrackIndexTextField()->isVisibleTo(&window));
    EXPECT_TRUE(fields.databaseSpotlightCommentsTextField()->isVisibleTo(&window));
    EXPECT_EQ(window.totalAssetsProcessedTextField()->text(), QStringLiteral("12"));
    // The count, the progress bar and the stop button must follow one another downwards, each
    // starting below the last pixel of the one before.
    EXPECT_GT(window.progressIndicator()->geometry().top(), window.totalAssetsProcessedTextField()->geometry().bottom());
    EXPECT_GT(window.stopButton()->geometry().top(), window.progressIndicator()->geometry().bottom());
    EXPECT_TRUE(window.pauseButton()->isVisible());
    EXPECT_FALSE(window.resumeButton()->isVisible());
}

TEST(ITunesImportPictureTests, TheImportingWindowHidesTheCommentsRowWhenCommentsAreNotRead)
{
    SInstalledColorRegistry colors;
    // The preference is off only while the window is built, since that is when the rows are
    // chosen. Putting it back at once leaves it on for later tests and also shows that a later
    // change doesn't bring the rows back.
    CPreferences::set(kImporterImportFinderCommentFlagPref, 0U);
    ImportingAssetsIntoDatabaseWindow window;
    CPreferences::set(kImporterImportFinderCommentFlagPref, 1U);

    // The window is never shown, so isVisible() would be false for its rows whatever their state.
    // isVisibleTo() tells whether a row would appear if the window did.
    EXPECT_FALSE(window.assetFields()->databaseSpotlightCommentsTitleTextField()->isVisibleTo(&window));
    EXPECT_FALSE(window.assetFields()->databaseSpotlightCommentsTextField()->isVisibleTo(&window));
    // The library row guards against a window that hides more than the comments row.
    EXPECT_TRUE(window.assetFields()->databaseLibraryTextField()->isVisibleTo(&window));
}
