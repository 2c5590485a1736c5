// The file types' settings windows: fill, change and read back, the typing focus, and the procedures running the
// real windows modally.

#include "CAIFFMediaFileSettings.h"
#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "CWAVEMediaFileSettings.h"
#include "Format Settings/MediaFileSettingsWindow.h"
#include "Format Settings/MediaFormatSettingsWindows.h"
#include "SDamagedData.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <random>

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Copies the settings' own array type into a std::vector, so that the tests can compare whole
// lists with == and take the first one with front().
std::vector<CString> sExtensions(const CWAVEMediaFileSettings& settings)
{
    TArray<CString> found = settings.getExtensions();
    std::vector<CString> extensions;
    for (UInt32 index = 0; index < found.getCount(); index++)
        extensions.push_back(found[index]);
    return extensions;
}

// Once the modal window is up, clicks its button of that name, or presses Escape.
void sAnswerModalWindow(const char* buttonName)
{
    // Has to be called before the procedure that opens the window, because that call does not
    // return until the window closes. The timer then fires from the modal window's own event loop.
    QTimer::singleShot(0, [buttonName] {
        // A null name means Escape; otherwise the name has to be that of an existing button, since
        // the result of findChild() is used unchecked. The pointer is kept until the timer fires,
        // which suits string literals.
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        if (buttonName == nullptr)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->findChild<QPushButton*>(QString::fromLatin1(buttonName))->click();
    });
}

// On the radio button's own mark: a wide row takes clicks only on its mark and title.
void sClickCell(QAbstractButton* cell)
{
    // Eight pixels in from the left edge and halfway down the row.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(8, cell->height() / 2));
}

} // namespace

TEST(MediaFileSettingsWindowTests, WAVERowsAndIndices)
{
    SInstalledColorRegistry colors;
    // The three-row window has rows for the indices 0, 1 and 4. Indices 2 and 3 have none and open
    // on row 0, while index 4, the custom extension, is row 2. In the five-row window the row is
    // the index itself.
    const int rowsForIndex[] = {0, 1, 0, 0, 2};
    for (UInt32 index = 0; index < 5; index++) {
        CWAVEMediaFileSettings settings;
        settings.mExtensionIndex = index;
        WAVEMediaFileSettingsWindow window(false);
        window.fill(settings);
        EXPECT_EQ(window.getSelectedRow(), rowsForIndex[index]) << index;
        WAVEMediaFileSettingsWindow broadcast(true);
        broadcast.fill(settings);
        EXPECT_EQ(broadcast.getSelectedRow(), static_cast<int>(index));
        CWAVEMediaFileSettings readBack = settings;
        broadcast.readBack(readBack);
        EXPECT_EQ(readBack.mExtensionIndex, index);
    }
    // The way back: row 2 has to be stored as 4, not 2, so that the custom extension has one index
    // in both forms of the window.
    const UInt32 indexForRow[] = {0, 1, 4};
    for (int row = 0; row < 3; row++) {
        WAVEMediaFileSettingsWindow window(false);
        window.fill(CWAVEMediaFileSettings());
        // Comes after fill(), which sets the row from the record and would undo an earlier choice.
        window.selectRow(row);
        CWAVEMediaFileSettings settings;
        window.readBack(settings);
        EXPECT_EQ(settings.mExtensionIndex, indexForRow[row]);
    }
}

TEST(MediaFileSettingsWindowTests, TheWave64Note)
{
    SInstalledColorRegistry colors;
    for (int row = 0; row < 3; row++) {
        for (int largeFile = 0; largeFile < 2; largeFile++) {
            WAVEMediaFileSettingsWindow window(false);
            window.fill(CWAVEMediaFileSettings());
            window.selectRow(row);
            // Rows and entries are chosen from code here, so both handlers are called by hand to
            // bring the note up to date.
            window.fileExtensionSelectionChanged();
            NSPopUpButtonAdditions::selectItemAtIndex(*window.getLargeFileTypePopUpButton(), largeFile);
            window.largeFileTypeChanged();
            // The note needs a row other than the custom one together with the second entry, WV64.
            // Row 2 with WV64 hides it.
            EXPECT_EQ(window.getLargeFileWAVE64MessageTextField()->isVisibleTo(&window), (row != 2) && (largeFile == 1))
                    << row << " " << largeFile;
            CWAVEMediaFileSettings settings;
            window.readBack(settings);
            // The format is stored whether or not the note is visible: row 2 with the second entry
            // still gives WV64.
            EXPECT_EQ(settings.mLargeFileFormat, (largeFile == 1) ? 'WV64' : 'RF64');
        }
    }
}

TEST(MediaFileSettingsWindowTests, AnAbandonedCustomTextIsKeptButNotUsed)
{
    SInstalledColorRegistry colors;
    for (UInt32 largeFile : {(UInt32) 'RF64', (UInt32) 'WV64'}) {
        WAVEMediaFileSettingsWindow window(false);
        CWAVEMediaFileSettings settings;
        settings.mLargeFileFormat = largeFile;
        window.fill(settings);
        window.selectRow(2);
        window.getFileExtensionTextField()->setText("bw");
        // Leaves the custom row after text was typed there. The text still goes into the record,
        // but the stored index is 0.
        window.selectRow(0);
        window.readBack(settings);
        EXPECT_EQ(settings.mCustomExtension, CString("bw"));
        EXPECT_EQ(settings.mExtensionIndex, 0U);
        // Row 0 stands for "wav", and WV64 adds "w64" after it. The typed "bw" has to be missing
        // in both cases.
        std::vector<CString> expected = {CString("wav")};
        if (largeFile == 'WV64')
            expected.push_back(CString("w64"));
        EXPECT_EQ(sExtensions(settings), expected);
    }
}

TEST(MediaFileSettingsWindowTests, WAVEControlsRoundTrip)
{
    SInstalledColorRegistry colors;
    CWAVEMediaFileSettings settings;
    settings.mIsExtensible = true;
    settings.mID3TagVersionIndex = 0;
    settings.mCustomExtension = CString("bwv");
    // Index 4 selects the custom row, so the custom text above is also the extension in use.
    settings.mExtensionIndex = 4;
    settings.mLargeFileFormat = 'WV64';
    WAVEMediaFileSettingsWindow window(false);
    window.fill(settings);
    EXPECT_EQ(window.getFileExtensionTextField()->text(), "bwv");
    EXPECT_TRUE(window.getIncludeChannelMaskCheckBox()->isChecked());
    // A fresh record, so that equal data shows the values came through the controls.
    CWAVEMediaFileSettings readBack;
    window.readBack(readBack);
    EXPECT_EQ(readBack.getData(), settings.getData());
}

TEST(MediaFileSettingsWindowTests, AIFFAndMP3AndSingleExtensions)
{
    SInstalledColorRegistry colors;
    for (UInt32 choice = 0; choice < 3; choice++) {
        CAIFFMediaFileSettings settings;
        // Here the choice and the row are the same number, without the mapping of the WAVE window.
        settings.mExtensionChoice = choice;
        AIFFMediaFileSettingsWindow window;
        window.fill(settings);
        EXPECT_EQ(window.getSelectedRow(), static_cast<int>(choice));
        CAIFFMediaFileSettings readBack;
        window.readBack(readBack);
        EXPECT_EQ(readBack.mExtensionChoice, choice);
    }

    CMP3MediaFileSettings mp3;
    mp3.mWriteID3v2Tag = false;
    mp3.mID3v2VersionIndex = 0;
    MP3MediaFileSettingsWindow mp3Window;
    mp3Window.fill(mp3);
    EXPECT_FALSE(mp3Window.getID3v2TagsVersionPopUpButton()->isEnabled());
    // click() acts like the user and runs the window's own reaction, which enables the pop-up.
    mp3Window.getExportID3TagsV2CheckBox()->click();
    EXPECT_TRUE(mp3Window.getID3v2TagsVersionPopUpButton()->isEnabled());
    // Switches the tag off again. The version index has to be read back as 0 even though its
    // pop-up is disabled by then.
    mp3Window.getExportID3TagsV2CheckBox()->click();
    CMP3MediaFileSettings mp3ReadBack;
    mp3Window.readBack(mp3ReadBack);
    EXPECT_FALSE(mp3ReadBack.mWriteID3v2Tag);
    EXPECT_EQ(mp3ReadBack.mID3v2VersionIndex, 0U);

    const std::vector<std::pair<UInt32, const char*>> types = {
            {'MP4 ', "m4a"}, {'FLAC', "flac"}, {'.snd', "au"}, {'OGG ', "ogg"}, {'Sd2f', "sd2"}};
    for (const auto& [fileTypeID, extension] : types) {
        SingleExtensionMediaFileSettingsWindow window(fileTypeID);
        // Checked before fill(): the first row's title comes from the file type given to the
        // constructor.
        EXPECT_EQ(window.getFileExtensionMatrix().button(0)->text(), extension);
        // The braces matter, since with parentheses C++ would read this line as the declaration of
        // a function.
        CMP4MediaFileSettings settings{CData(), CString(extension)};
        window.fill(settings);
        window.selectRow(1);
        window.getFileExtensionTextField()->setText("mine");
        window.readBack(settings);
        EXPECT_EQ(settings.getExtension(), CString("mine"));
        // Back on row 0 the extension is the type's own again, so getExtension() goes by the
        // chosen row and not by the text typed before.
        window.selectRow(0);
        window.readBack(settings);
        EXPECT_EQ(settings.getExtension(), CString(extension));
    }
}

TEST(MediaFileSettingsWindowTests, TheTypingFocusFollowsTheCustomRow)
{
    SInstalledColorRegistry colors;
    AIFFMediaFileSettingsWindow window;
    window.fill(CAIFFMediaFileSettings());
    window.show();
    // A widget has the keyboard focus just while its window is active, so the window is shown,
    // activated and given its pending events before the first check.
    window.activateWindow();
    QApplication::processEvents();
    // Opened on row 0: the row's button has the focus, not the field.
    EXPECT_FALSE(window.getFileExtensionTextField()->hasFocus());
    EXPECT_EQ(window.getSelectedRow(), 0);

    // A click on the custom row puts the focus in the field.
    sClickCell(window.getFileExtensionMatrix().button(2));
    EXPECT_EQ(window.getSelectedRow(), 2);
    EXPECT_TRUE(window.getFileExtensionTextField()->hasFocus());
    // Another row ends the typing; the text stays.
    window.getFileExtensionTextField()->setText("aifc");
    sClickCell(window.getFileExtensionMatrix().button(1));
    EXPECT_EQ(window.getSelectedRow(), 1);
    EXPECT_FALSE(window.getFileExtensionTextField()->hasFocus());
    EXPECT_EQ(window.getFileExtensionTextField()->text(), "aifc");
    // A click into the field selects the custom row; so does Tab into it.
    QTest::mouseClick(window.getFileExtensionTextField(), Qt::LeftButton);
    EXPECT_EQ(window.getSelectedRow(), 2);
    sClickCell(window.getFileExtensionMatrix().button(0));
    EXPECT_EQ(window.getSelectedRow(), 0);
    // setFocus() alone does not check a Qt radio button, so row 0 is still selected here. The
    // change to row 2 then comes from Tab reaching the field.
    window.getFileExtensionMatrix().button(2)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(window.getFileExtensionTextField()->hasFocus());
    EXPECT_EQ(window.getSelectedRow(), 2);
    window.hide();
}

TEST(MediaFileSettingsWindowTests, TheProcedureRunsTheRealWindow)
{
    SInstalledColorRegistry colors;
    CMediaFormatSettingsWindows::install();
    CFileMediaInfo file(nullptr);
    file.addAudioTrackMediaInfo();
    CWAVEMediaFileSettings edited;
    edited.mExtensionIndex = 1;
    file.setFileSettings(edited.getData());
    // Points at the file, and the procedure writes its result through that pointer, so the file
    // has to outlive the calls.
    SMediaFormatSettingsUIInfo info{&file, nullptr};

    // Escape: the record as it was.
    sAnswerModalWindow(nullptr);
    sWAVEMediaFileSettingsProc(&info, SMediaFormatSettingsUIInfo::kModeShowWindow);
    EXPECT_EQ(file.getFileSettings(), edited.getData());

    // OK after choosing the custom row.
    QTimer::singleShot(0, [] {
        // The cast also checks that the modal window is the WAVE one. The row and text have to be
        // set before the click on OK, which closes the window and lets the procedure go on.
        auto* window = dynamic_cast<WAVEMediaFileSettingsWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->selectRow(2);
        window->getFileExtensionTextField()->setText("bwv");
        window->getOKButton()->click();
    });
    sWAVEMediaFileSettingsProc(&info, SMediaFormatSettingsUIInfo::kModeShowWindow);
    CWAVEMediaFileSettings stored(file.getFileSettings());
    // Row 2 was stored as 4, which shows that the procedure opened the three-row form; in the
    // five-row form the same row would be index 2.
    EXPECT_EQ(stored.mExtensionIndex, 4U);
    EXPECT_EQ(sExtensions(stored).front(), CString("bwv"));

    // Cancel on empty data stores the defaults.
    file.setFileSettings(CData());
    sAnswerModalWindow("cancelButton");
    sWAVEMediaFileSettingsProc(&info, SMediaFormatSettingsUIInfo::kModeShowWindow);
    // Unlike the Escape case above, where an existing record stayed as it was, the file starts
    // without one here and still ends up with complete settings.
    EXPECT_EQ(file.getFileSettings(), CWAVEMediaFileSettings().getData());
    // Clears the interface again, so that later tests in the same process do not run into the real
    // windows.
    MediaFormatSettingsUI::setInterface(nullptr);
}

// Seeded: damaged file settings of every type filled into its window and read back; long and invalid texts too.
TEST(MediaFileSettingsWindowTests, FuzzedRecordsThroughFillAndReadBack)
{
    SInstalledColorRegistry colors;
    std::mt19937 random(7402);
    auto fuzzed = [&random](const CData& seed) { return sDamagedData(seed, random); };
    CWAVEMediaFileSettings seedWAVE;
    // One character more than a 16-bit length can count.
    seedWAVE.mCustomExtension = CString(std::string(65536, 'x').c_str());
    // Braces again: with parentheses this would declare a function.
    CMP4MediaFileSettings seedSingle{CData()};
    // Selects the custom row, so that the text below is the extension in use unless the damage
    // changes the choice.
    seedSingle.mExtensionChoice = 1;
    // Not valid UTF-8: C3 announces a second byte that 28 cannot be, and FF does not occur in
    // UTF-8 at all.
    seedSingle.mCustomExtension = CString("\xC3\x28\xFF");
    // The five-row form, in which the indices 0 to 4 each have a row of their own.
    WAVEMediaFileSettingsWindow waveWindow(true);
    AIFFMediaFileSettingsWindow aiffWindow;
    MP3MediaFileSettingsWindow mp3Window;
    SingleExtensionMediaFileSettingsWindow singleWindow('OGG ');
    for (int round = 0; round < 60; round++) {
        CWAVEMediaFileSettings wave(fuzzed(seedWAVE.getData()));
        waveWindow.fill(wave);
        waveWindow.readBack(wave);
        // What the window leaves behind has to be stable: stored, read and stored again, it gives
        // the same bytes.
        EXPECT_EQ(CWAVEMediaFileSettings(wave.getData()).getData(), wave.getData());
        CAIFFMediaFileSettings aiff(fuzzed(CAIFFMediaFileSettings().getData()));
        aiffWindow.fill(aiff);
        aiffWindow.readBack(aiff);
        CMP3MediaFileSettings mp3(fuzzed(CMP3MediaFileSettings().getData()));
        mp3Window.fill(mp3);
        mp3Window.readBack(mp3);
        CMP4MediaFileSettings single(fuzzed(seedSingle.getData()), CString("ogg"));
        singleWindow.fill(single);
        singleWindow.readBack(single);
        // With choice 0 the type's own extension applies and cannot be empty, however damaged the
        // data was. An empty custom text is allowed.
        EXPECT_FALSE(single.getExtension().isEmpty() && (single.mExtensionChoice == 0));
    }
}
