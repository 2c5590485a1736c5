/*
 * Feeds hand-built importer events and in-memory media assets to the import progress sheets and
 * compares the labels with the texts that the registries and media info formatters give for the
 * same values. An event paired with an asset goes through updateUIFromMediaAsset, while an event
 * on its own goes through updateUIFromEvent and leaves only the name line and the file total
 * filled. The remaining tests cover reset against setup, the button actions on a shown sheet, and
 * the order of the fields on screen. Media startup runs before a test body, because the expected
 * type and codec names are looked up in the registries.
 */
#include "Audio Convert/AudioConvertImportProgressSheets.h"

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "CVideoTrackMediaInfo.h"
#include "SPictureTest.h"
#include "../../../../../Media Info/FileMediaInfoFixtures.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <vector>

namespace {

using I = CMediaAssetImporter;

std::string sText(const QLabel* field)
{
    return field->text().toStdString();
}

std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// An 'Imp5' event as the importer sends it: the file's name or status text and the files processed.
CEvent sFileEvent(const char* text, UInt32 filesProcessed)
{
    CEvent event(I::kFileKind);
    event.setStringParameter(I::kFilenameParameter, CString(text));
    // The count is stored as raw bytes, and sizeof follows the parameter's type, so a change from
    // UInt32 also changes how many bytes the event carries.
    event.setParameter(I::kFilesProcessedParameter, 'magn', sizeof(filesProcessed), &filesProcessed);
    return event;
}

// The returned pointer is used after the asset has taken the file, so a test can still add a video
// track to it. The extension in the name has no influence on the type: a "clip.mov" made here is
// still a wave file.
CFileMediaInfo* sAddFile(CMediaAsset& asset, const char* name, UInt16 channels)
{
    CFileMediaInfo* file = newWaveFile(name, 2, channels);
    asset.addFileMediaInfo(file);
    return file;
}

// The nine labels that describe a file's format. The file name and the total are left out on
// purpose, because they keep text when an event comes without an asset.
std::vector<QLabel*> sFormatFields(const AudioImportProgressSheet& sheet)
{
    return {sheet.fileFileTypeTextField(),    sheet.fileDurationTextField(),  sheet.audioCodecTypeTextField(),
            sheet.audioBitDepthTextField(),   sheet.audioSampleRateTextField(), sheet.audioChannelsTextField(),
            sheet.videoCodecTypeTextField(),  sheet.videoFrameSizeTextField(), sheet.videoFramerateTextField()};
}

class AudioConvertImportProgressSheetsTests : public testing::Test {
protected:
    void SetUp() override { CMediaStartUp::run(); }

    // As a member it is constructed before SetUp and outlives the sheets, which are locals of the
    // test bodies.
    SInstalledColorRegistry mColors;
};

} // namespace

TEST_F(AudioConvertImportProgressSheetsTests, TwoMonoFilesShowTheChannelTextOfTheirCount)
{
    AudioConvertAudioVideoImportProgressSheet sheet;
    CMediaAsset asset(nullptr);
    // Each file has one channel, so the expected text for 2 can only come from adding up the
    // channels over the files of the asset.
    sAddFile(asset, "take.L.wav", 1);
    sAddFile(asset, "take.R.wav", 1);
    sheet.updateUIFromMediaAsset(asset, sFileEvent("take.L.wav", 2));

    EXPECT_EQ(sText(sheet.audioChannelsTextField()), sText(CAudioTrackMediaInfo::sGetChannelsAsString(2, true)));
    // Shows that the texts for one and two channels differ; if they were equal, the check above
    // could not tell a sum from the first file's own count.
    EXPECT_NE(sText(sheet.audioChannelsTextField()), sText(CAudioTrackMediaInfo::sGetChannelsAsString(1, true)));
    EXPECT_EQ(sText(sheet.fileFilenamesTextField()), sText(asset.getFilenamesAsString()));
    EXPECT_EQ(sText(sheet.fileFileTypeTextField()), sText(CMediaFileRegistry::getFileTypeNameForID('WAVE')));
    EXPECT_EQ(sText(sheet.audioCodecTypeTextField()), sText(CAudioCodecRegistry::getDecoderNameForID('NONE')));
    EXPECT_EQ(sText(sheet.audioBitDepthTextField()), "24");
    EXPECT_EQ(sText(sheet.audioSampleRateTextField()),
              sText(CAudioTrackMediaInfo::sGetSampleRateAsString(true, 48000.0f)));
    EXPECT_EQ(sText(sheet.totalFilesProcessedTextField()), "2");
    EXPECT_FALSE(sheet.fileDurationTextField()->text().isEmpty());
}

TEST_F(AudioConvertImportProgressSheetsTests, AudioOnlyEmptiesTheVideoFieldsAndAVideoTrackFillsThem)
{
    AudioRapidConvertImportProgressSheet sheet;
    CMediaAsset movie(nullptr);
    CFileMediaInfo* file = sAddFile(movie, "clip.mov", 2);
    CVideoTrackMediaInfo* video = file->addVideoTrackMediaInfo();
    video->setFrameSize(640.0f, 480.0f);
    video->setFrameRate(25.0f);
    // Whole numbers lose their decimals in the labels: 640.0 by 480.0 reads "640 x 480", and 25.0
    // reads "25 fps".
    sheet.updateUIFromMediaAsset(movie, sFileEvent("clip.mov", 1));
    EXPECT_EQ(sText(sheet.videoFrameSizeTextField()), "640 x 480");
    EXPECT_EQ(sText(sheet.videoFramerateTextField()), "25 fps");
    // The codec name is looked up under the file's type as well as the codec ID, and that type is
    // 'WAVE' here in spite of the .mov name.
    EXPECT_EQ(sText(sheet.videoCodecTypeTextField()),
              sText(CMediaFileRegistry::getVideoCodecNameForID('WAVE', video->getCodecTypeID())));
    EXPECT_EQ(sText(sheet.audioChannelsTextField()), sText(CAudioTrackMediaInfo::sGetChannelsAsString(2, true)));

    CMediaAsset sound(nullptr);
    sAddFile(sound, "take.wav", 2);
    // The same sheet is reused, so the video texts of the movie are still in the labels and this
    // update has to clear them.
    sheet.updateUIFromMediaAsset(sound, sFileEvent("take.wav", 2));
    for (QLabel* field : {sheet.videoCodecTypeTextField(), sheet.videoFrameSizeTextField(),
                          sheet.videoFramerateTextField()})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_FALSE(sheet.audioChannelsTextField()->text().isEmpty());

    // An asset without files has no type and no tracks.
    CMediaAsset empty(nullptr);
    // With no file to describe, the format labels go empty, but the total still comes from the
    // event and reads 3.
    sheet.updateUIFromMediaAsset(empty, sFileEvent("", 3));
    EXPECT_TRUE(sheet.fileFileTypeTextField()->text().isEmpty());
    EXPECT_TRUE(sheet.audioCodecTypeTextField()->text().isEmpty());
    EXPECT_EQ(sText(sheet.totalFilesProcessedTextField()), "3");
}

TEST_F(AudioConvertImportProgressSheetsTests, AnEventWithoutAnAssetShowsTheStatusText)
{
    AudioConvertAudioVideoImportProgressSheet sheet;
    CMediaAsset asset(nullptr);
    sAddFile(asset, "take.wav", 2);
    // Fills the format labels first; on a fresh sheet the emptiness checked below would prove
    // nothing.
    sheet.updateUIFromMediaAsset(asset, sFileEvent("take.wav", 4));
    // The status text travels under the same parameter as a file name, so it lands in the file
    // name label. The total moves from 4 to 5.
    sheet.updateUIFromEvent(sFileEvent("Reading contents...", 5));
    EXPECT_EQ(sText(sheet.fileFilenamesTextField()), "Reading contents...");
    for (QLabel* field : sFormatFields(sheet))
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(sText(sheet.totalFilesProcessedTextField()), "5");
}

TEST_F(AudioConvertImportProgressSheetsTests, ResetEmptiesEveryFieldAndSetupOnlySwapsTheButtons)
{
    AudioConvertAudioVideoImportProgressSheet convert;
    convert.updateUIFromEvent(sFileEvent("Reading contents...", 9));
    convert.importerDidPause();
    // isHidden is asked instead of isVisible because the sheet is not shown in this test, and a
    // child of an unshown window is not visible whatever its own state.
    EXPECT_TRUE(convert.pauseButton()->isHidden());
    EXPECT_FALSE(convert.resumeButton()->isHidden());
    // Reset goes further than setup: it also writes "0" into the total and empties the name,
    // besides bringing back the pause button.
    convert.resetUI();
    EXPECT_EQ(sText(convert.totalFilesProcessedTextField()), "0");
    EXPECT_TRUE(convert.fileFilenamesTextField()->text().isEmpty());
    EXPECT_FALSE(convert.pauseButton()->isHidden());
    EXPECT_TRUE(convert.resumeButton()->isHidden());

    AudioRapidConvertImportProgressSheet rapid;
    rapid.updateUIFromEvent(sFileEvent("Reading contents...", 9));
    rapid.importerDidPause();
    // Setup may only put the pause button back; the name and the 9 from the event have to survive
    // it.
    rapid.setupUI();
    EXPECT_EQ(sText(rapid.fileFilenamesTextField()), "Reading contents...");
    EXPECT_EQ(sText(rapid.totalFilesProcessedTextField()), "9");
    EXPECT_FALSE(rapid.pauseButton()->isHidden());
    EXPECT_TRUE(rapid.resumeButton()->isHidden());
}

TEST_F(AudioConvertImportProgressSheetsTests, TheButtonsActOnTheController)
{
    // The window first: the sheet, taken into it, goes before it.
    QFWindow owner;
    AudioRapidConvertImportProgressSheet sheet;
    std::vector<std::string> actions;
    // The three actions write to one vector, so a single comparison checks both that a button
    // reaches its own action and that the calls come in order.
    sheet.setPauseAction([&actions] { actions.push_back("pause"); });
    sheet.setResumeAction([&actions] { actions.push_back("resume"); });
    sheet.setStopAction([&actions] { actions.push_back("stop"); });
    owner.show();
    sheet.beginSheet(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::mouseClick(sheet.pauseButton(), Qt::LeftButton);
    // The pause action only records a word here, so the test itself tells the sheet that the
    // importer paused. That brings up the resume button for the next click.
    sheet.importerDidPause();
    QTest::mouseClick(sheet.resumeButton(), Qt::LeftButton);
    QTest::mouseClick(sheet.stopButton(), Qt::LeftButton);
    EXPECT_EQ(actions, (std::vector<std::string>{"pause", "resume", "stop"}));
    // Escape leaves the import running.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    sheet.endSheet();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(AudioConvertImportProgressSheetsTests, ThePicture)
{
    SPictureTest picture("import sheet");
    AudioConvertAudioVideoImportProgressSheet sheet;
    sheet.resetUI();
    CMediaAsset asset(nullptr);
    sAddFile(asset, "Door Slam 01.wav", 2);
    sheet.updateUIFromMediaAsset(asset, sFileEvent("Door Slam 01.wav", 12));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    picture.render(sheet, "import sheet");
    // The fields in one column, top to bottom, the buttons below them.
    std::vector<QLabel*> column{sheet.fileFilenamesTextField(), sheet.fileFileTypeTextField(),
                                sheet.fileDurationTextField(), sheet.audioCodecTypeTextField(),
                                sheet.videoFramerateTextField(), sheet.totalFilesProcessedTextField()};
    // Starts at 1 because each field is compared with the one before it. The tops must strictly
    // grow and the left edges must be equal; geometry is relative to the parent, so this relies on
    // the fields sharing one.
    for (size_t index = 1; index < column.size(); index++) {
        EXPECT_LT(column[index - 1]->geometry().top(), column[index]->geometry().top()) << index;
        EXPECT_EQ(column[index - 1]->geometry().left(), column[index]->geometry().left()) << index;
    }
    EXPECT_GT(sheet.stopButton()->geometry().top(), sheet.totalFilesProcessedTextField()->geometry().bottom());
    // The sheet is on screen here, so isVisible gives the real state of the buttons.
    EXPECT_TRUE(sheet.pauseButton()->isVisible());
    EXPECT_FALSE(sheet.resumeButton()->isVisible());
}
