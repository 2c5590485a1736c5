// The job windows as a user meets them: a test window runs a real conversion on the stage's loop while Qt's loop
// shows the real sheets, and the user's clicks reach the job.

#include "CEvent.h"
#include "CEventHandler.h"
#include "MediaAssetProcessorFormatNotSupportedWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "MediaFileFormatUIHelper.h"
#include "PopUpButton.h"
#include "SAlertClicks.h"
#include "SUIFixtures.h"
#include "WindowSheets.h"
#include "../../../../Media Processors/SProcessorJob.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace ProcessorJob;

namespace {

// The window controller of a conversion: the progress sheet shown and fed as the search and convert windows do.
struct SJobWindow : MediaAssetProcessorUIHandler, CEventHandler {
    explicit SJobWindow(SJobListener& listener) : mListener(listener)
    {
        mWindow.resize(640, 420);
        mWindow.show();
        mProgress = new MediaAssetProcessorProgressWindow(&mWindow);
    }

    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override
    {
        mShows++;
        mProgress->beginSheet(&mWindow);
    }
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override { mProgress->endSheet(); }

    SError handleEvent(const CEvent& event) override
    {
        switch (event.getKind()) {
            case P::kKindStarted:
                mProgress->resetUI();
                mProgress->updateUIProgressMessage(
                        *static_cast<const CString*>(event.getObjectParameter(P::kParameterStartText)));
                break;
            case P::kKindProgress:
                mProgress->updateUIFromEvent(event);
                break;
            case P::kKindFinished:
                mProgress->endSheet();
                break;
            default:
                break;
        }
        return mListener.handleEvent(event);
    }

    SInstalledColorRegistry mColors;
    SJobListener& mListener;
    QFWindow mWindow;
    MediaAssetProcessorProgressWindow* mProgress;
    int mShows = 0;
};

// A conversion job on the window, its prompts the program's, both loops turning.
struct SWidgetJob : SJob {
    SWidgetJob() { MediaAssetProcessorUIPrompts::install(); }

    void startOnWindow()
    {
        SMediaAssetProcessorUIInfo info{static_cast<MediaAssetProcessorUIHandler*>(&mJobWindow), &mJobWindow.mWindow,
                                        -INFINITY, nullptr};
        mJob->setup(&info, &mJobWindow, &mSettings, mAssets, CQFMetadataRegistry::sGetShared());
        EXPECT_EQ(mJob->start(), kNoError);
    }
    bool turnUntil(const std::function<bool()>& condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mStage.pump();
            QApplication::processEvents();
        }
        return true;
    }
    MediaAssetProcessorFormatNotSupportedWindow* formatSheet() const
    {
        // The windows declare no meta-object of their own: found as dialogs.
        for (QDialog* dialog : mJobWindow.mWindow.findChildren<QDialog*>()) {
            auto* sheet = dynamic_cast<MediaAssetProcessorFormatNotSupportedWindow*>(dialog);
            if ((sheet != nullptr) && sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    SJobWindow mJobWindow{mListener};
};

QAction* sFindItem(const QMenu& menu, const std::function<bool(const QAction&)>& matches)
{
    for (QAction* item : menu.actions()) {
        if (item->menu() != nullptr) {
            if (QAction* found = sFindItem(*item->menu(), matches))
                return found;
        } else if (matches(*item)) {
            return item;
        }
    }
    return nullptr;
}

// As the user's choice arrives: the item's own signal, which its menu passes on; an item of a submenu reaches the
// pop-up's menu as a click does, through the menus that opened it.
void sChoose(PopUpButton& button, const std::function<bool(const QAction&)>& matches)
{
    QAction* item = sFindItem(button.getPopUpMenu(), matches);
    ASSERT_NE(item, nullptr) << button.objectName().toStdString();
    item->trigger();
    if (!button.getPopUpMenu().actions().contains(item))
        emit button.getPopUpMenu().triggered(item);
    QApplication::processEvents();
}

} // namespace

TEST(JobSheetsWidgetTests, TheRealSheetsSecondButtonReplacesTheFileItNamesAndAMarkedUpNameShowsAsItIs)
{
    SKIP_WITHOUT_SOX();
    SWidgetJob job;
    // A name that rich text would show bold with a picture (a file name holds no slash, so no closing tag).
    const std::string richName = "<b>x<img src=hostname>.wav";
    const std::string invalidName = "b.wav";
    job.addTone(richName);
    job.addTone(invalidName);
    ASSERT_EQ(job.mAssets.getCount(), 2u);
    job.writeFile(job.outputPath(richName), "old rich");
    job.writeFile(job.outputPath(invalidName), "old invalid");

    std::vector<QString> texts;
    std::vector<Qt::TextFormat> formats;
    auto remember = [&texts, &formats](QMessageBox& box) {
        texts.push_back(box.text());
        formats.push_back(box.textFormat());
    };
    // The second button (Replace) for the first question, the first (Skip) for the next.
    sClickAlertButtonWhenShown(QStringLiteral("Replace"), Qt::Unchecked, remember);
    job.startOnWindow();
    ASSERT_TRUE(job.turnUntil([&] { return texts.size() == 1; }));
    sClickAlertButtonWhenShown(QStringLiteral("Skip"), Qt::Unchecked, remember);
    ASSERT_TRUE(job.turnUntil([&] { return job.mListener.hasFinished(); }));

    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].toStdString(), "The file \"" + richName + "\" already exists.");
    EXPECT_EQ(texts[1].toStdString(), "The file \"b.wav\" already exists.");
    EXPECT_EQ(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    EXPECT_EQ(sSoxInfo(job.outputPath(richName), "-s"), "88200") << "replaced";
    EXPECT_EQ(sReadBytes(job.outputPath(invalidName)), "old invalid") << "skipped";
    EXPECT_FALSE(WindowSheets::hasSheet(&job.mJobWindow.mWindow));
}

TEST(JobSheetsWidgetTests, TheFormatSheetWritesTheEditedFormatOrSkips)
{
    SKIP_WITHOUT_SOX();
    const SUInt32Pref bound("converterAutoBoundOutputFormat", 1);
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Skip");
        SWidgetJob job;
        CPreferences::set(bound, 0);
        // 4-bit ADPCM at 192 kHz: not a format the WAVE writer takes for this tone.
        std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{'WAVE', 0x6D730011, 4, 1, 192000.0f});
        job.mSettings.mFileMediaInfo = *format;
        job.addTone("a.wav");
        job.startOnWindow();
        ASSERT_TRUE(job.turnUntil([&] { return job.formatSheet() != nullptr; }));
        MediaAssetProcessorFormatNotSupportedWindow& sheet = *job.formatSheet();
        EXPECT_EQ(sheet.sourceFileTypeTextField()->text(), "WAVE");
        EXPECT_EQ(sheet.unsupportedFileTypeTextField()->text(), "WAVE");
        EXPECT_EQ(sheet.unsupportedBitDepthTextField()->text(), "4");
        EXPECT_TRUE(sheet.unsupportedSampleRateTextField()->text().contains(QStringLiteral("192")));
        EXPECT_TRUE(WindowSheets::hasSheet(&job.mJobWindow.mWindow));
        if (ok) {
            MediaFileFormatUIHelper& helper = sheet.mediaFileFormatUIHelper();
            sChoose(*helper.getCodecPopUpButton(), [](const QAction& item) { return item.text() == "None"; });
            sChoose(*helper.getBitDepthPopUpButton(),
                    [](const QAction& item) { return NSMenuItemAdditions::getTag(item) == 16; });
            sChoose(*helper.getSampleRatePopUpButton(),
                    [](const QAction& item) { return NSMenuItemAdditions::getTag(item) == 44100; });
            QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(sheet.skipButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(job.turnUntil([&] { return job.mListener.hasFinished(); }));
        CPreferences::remove(bound);
        EXPECT_EQ(sExists(job.outputPath("a.wav")), ok);
        if (ok) {
            EXPECT_EQ(sSoxInfo(job.outputPath("a.wav"), "-b"), "16");
            EXPECT_EQ(sSoxInfo(job.outputPath("a.wav"), "-r"), "44100");
        }
    }
}
