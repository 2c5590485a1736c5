/*
 * Drives the waveform pane through its selection states and checks which of its messages or views
 * is shown, whether an analyzer exists and what the listener hears. sMakeAsset builds assets that
 * differ only in the media information they carry, sArray turns them into a selection, and
 * SShownPane holds a fresh pane with a recording listener. A test hands a selection to
 * setMediaAssets, may then send an update, a playhead time or a mouse event, and reads the result
 * back from the pane. The assets are owned by the test and are declared before the pane that shows
 * them.
 */
#include "MediaAssetAudioWaveformViewController.h"

#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "StringsTable.h"
#include "../../View/SWaveformFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <string>
#include <vector>

namespace {

using SPane = MediaAssetAudioWaveformViewController;

// Keeps the calls in the order they arrive, as short words, so that a test can compare a whole
// sequence at once. The times are dropped; of the arguments only the preview flag is kept, as part
// of the word.
struct SRecordingListener : MediaAssetAudioWaveformViewControllerListener {
    void mediaAssetAudioWaveformViewControllerSelectionWillChange(SPane&) override { mCalls.push_back("will"); }
    void mediaAssetAudioWaveformViewController(SPane&, const CTimeInfo&, const CTimeInfo&,
                                               bool playPreview) override
    {
        mCalls.push_back(playPreview ? "changed, preview" : "changed");
    }
    void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(SPane&) override { mCalls.push_back("did"); }

    std::vector<std::string> mCalls;
};

enum EAssetKind { kAnalysed, kNotAnalysed, kFromCD, kVideoOnly };

// The kinds differ by how far the asset is filled. From CD it has no file at all, video only it
// has a file without an audio track, not analysed it has an audio track with format and length but
// no waveform, and analysed it comes complete from sAddWaveformFile.
std::unique_ptr<CMediaAsset> sMakeAsset(EAssetKind kind)
{
    auto asset = std::make_unique<CMediaAsset>(nullptr);
    if (kind == kFromCD)
        return asset;
    if (kind == kAnalysed) {
        sAddWaveformFile(*asset, 10 * 44100, 2);
        return asset;
    }
    auto* file = new CFileMediaInfo(asset.get());
    asset->addFileMediaInfo(file);
    if (kind == kVideoOnly) {
        file->addVideoTrackMediaInfo();
        return asset;
    }
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setChannels(2);
    track->setSampleRate(44100.0f);
    // 10 * 44100 is 441000 samples, ten seconds at the rate set above, the same length as the
    // analysed kind.
    track->getDuration() = sSamples(10 * 44100);
    return asset;
}

CMediaAssetArray sArray(std::initializer_list<CMediaAsset*> assets)
{
    CMediaAssetArray array;
    for (CMediaAsset* asset : assets)
        array.add(asset);
    return array;
}

// The members are destroyed in reverse order, so the listener and the colors outlive this
// reference to the pane. The view is resized but not shown, which is why the helpers ask isHidden:
// isVisible would be false for a child of a view that is not on screen.
struct SShownPane {
    SShownPane() : mPane(SPane::create())
    {
        mPane->setListener(&mListener);
        mPane->getView()->resize(600, 120);
    }

    // Which message is shown ("" none), whether the overview and the preparing view are.
    std::string getMessage() const
    {
        const std::pair<QLabel*, const char*> messages[] = {
            {mPane->getNoSelectionTextField(), "none"}, {mPane->getMultipleSelectionTextField(), "several"},
            {mPane->getNeedsToBeRippedFromCDTextField(), "rip"}, {mPane->getNoAudioTrackTextField(), "no audio"}};
        // Names of all visible labels are joined, so two messages shown together give a text such
        // as "noneseveral" and fail the comparison.
        std::string shown;
        for (const auto& [label, name] : messages)
            if (!label->isHidden())
                shown += name;
        return shown;
    }
    // A visible view is not enough: it must also have been given an element to draw.
    bool showsOverview() const
    {
        return !mPane->getAudioWaveformOverviewView()->isHidden() &&
                (mPane->getAudioWaveformOverviewView()->getElement() != nullptr);
    }
    bool showsPreparing() const { return !mPane->getPreparingAudioWaveformView()->isHidden(); }

    SWaveformColors mColors;
    SRecordingListener mListener;
    std::shared_ptr<SPane> mPane;
};

} // namespace

TEST(MediaAssetAudioWaveformViewControllerTests, EachSelectionShowsItsOwnState)
{
    auto analysed = sMakeAsset(kAnalysed), analysed2 = sMakeAsset(kAnalysed), notAnalysed = sMakeAsset(kNotAnalysed),
         fromCD = sMakeAsset(kFromCD), videoOnly = sMakeAsset(kVideoOnly);
    // One pane goes through the cases in this order, so each case also checks that the state left
    // by the one before is cleared. "not analysed" creates an analyzer, for example, and "video
    // only" right after it must have none.
    struct SCase {
        const char* mName;
        CMediaAssetArray mAssets;
        std::string mMessage;
        bool mOverview;
        bool mPreparing;
        bool mAnalyzer;
    } cases[] = {
        {"none", sArray({}), "none", false, false, false},
        {"two", sArray({analysed.get(), analysed2.get()}), "several", false, false, false},
        {"from CD", sArray({fromCD.get()}), "rip", false, false, false},
        {"analysed", sArray({analysed.get()}), "", true, false, false},
        {"not analysed", sArray({notAnalysed.get()}), "", false, true, true},
        {"video only", sArray({videoOnly.get()}), "no audio", false, false, false},
    };
    SShownPane shown;
    EXPECT_EQ(shown.getMessage(), "none");
    for (const SCase& c : cases) {
        shown.mPane->setMediaAssets(c.mAssets);
        EXPECT_EQ(shown.getMessage(), c.mMessage) << c.mName;
        EXPECT_EQ(shown.showsOverview(), c.mOverview) << c.mName;
        EXPECT_EQ(shown.showsPreparing(), c.mPreparing) << c.mName;
        EXPECT_EQ(shown.mPane->getMediaAssetAnalyzer() != nullptr, c.mAnalyzer) << c.mName;
        // The pane names an asset only when exactly one is selected; with none or two it answers
        // null.
        EXPECT_EQ(shown.mPane->getMediaAsset(), (c.mAssets.getCount() == 1) ? c.mAssets.getItemAt(0) : nullptr)
                << c.mName;
    }
}

TEST(MediaAssetAudioWaveformViewControllerTests, TheMessagesComeFromTheShippedTable)
{
    SShownPane shown;
    const StringsTable& table = StringsTable::get("MediaInfosView");
    for (const char* key : {"noSelection", "multipleSelection", "needsToBeRippedFromCD", "noAudioTrack"})
        EXPECT_TRUE(table.hasKey(key)) << key;
    // The label is compared with the table's own text, so rewording the table does not break the
    // test.
    EXPECT_EQ(shown.mPane->getNoAudioTrackTextField()->text().toStdString(),
              table.getString(std::string("noAudioTrack")));
}

TEST(MediaAssetAudioWaveformViewControllerTests, ASecondUnanalysedAssetReplacesTheAnalyzer)
{
    auto first = sMakeAsset(kNotAnalysed), second = sMakeAsset(kNotAnalysed);
    SShownPane shown;
    shown.mPane->setMediaAssets(sArray({first.get()}));
    ASSERT_NE(shown.mPane->getMediaAssetAnalyzer(), nullptr);
    EXPECT_TRUE(shown.mPane->getMediaAssetAnalyzer()->hasMediaAsset(*first));
    shown.mPane->setMediaAssets(sArray({second.get()}));
    // The analyzer now at hand measures the second asset alone: the first one's was dropped with it.
    CMediaAssetAnalyzer* analyzer = shown.mPane->getMediaAssetAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_TRUE(analyzer->hasMediaAsset(*second));
    EXPECT_FALSE(analyzer->hasMediaAsset(*first));
    EXPECT_EQ(shown.mPane->getMediaAsset(), second.get());
}

TEST(MediaAssetAudioWaveformViewControllerTests, OnlyAnUpdateOfTheShownAssetShowsItsWaveform)
{
    auto shownAsset = sMakeAsset(kNotAnalysed), other = sMakeAsset(kAnalysed);
    SShownPane shown;
    shown.mPane->setMediaAssets(sArray({shownAsset.get()}));
    CMediaAssetAnalyzer* analyzer = shown.mPane->getMediaAssetAnalyzer();
    // The updated asset is not the shown one, even though it has a waveform. The analyzer must
    // stay the same object, since a new one would mean the measurement had been restarted.
    shown.mPane->notifyMediaAssetsUpdated(sArray({other.get()}));
    EXPECT_EQ(shown.mPane->getMediaAssetAnalyzer(), analyzer);
    EXPECT_TRUE(shown.showsPreparing());
    // The analysis stored an overview in the asset.
    sFillWaveformTrack(*shownAsset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0), 10 * 44100, 2);
    // The shown asset comes second in the array, so the pane has to search the whole update and
    // not just look at its first item.
    shown.mPane->notifyMediaAssetsUpdated(sArray({other.get(), shownAsset.get()}));
    EXPECT_EQ(shown.mPane->getMediaAssetAnalyzer(), nullptr);
    EXPECT_TRUE(shown.showsOverview());
    EXPECT_FALSE(shown.showsPreparing());
}

TEST(MediaAssetAudioWaveformViewControllerTests, ASelectionStartsAtZeroAndPreviewsOnlyWhenItsStartMoves)
{
    auto asset = sMakeAsset(kAnalysed);
    SShownPane shown;
    // Moves the playhead before an asset is there, so that the zero expected below proves a reset
    // by setMediaAssets and not just an untouched default. The playhead also takes on the asset's
    // rate of 44100.
    shown.mPane->playheadChangedToTime(CTimeInfo(3.0f));
    shown.mPane->setMediaAssets(sArray({asset.get()}));
    const CAudioDisplaySettings& settings = shown.mPane->getAudioDisplaySettings();
    EXPECT_EQ(settings.mSelectionStartTime.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mSelectionDuration.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSampleRate(), 44100.0f);
    EXPECT_FALSE(settings.mSnapToGridEnabled);
    EXPECT_FALSE(settings.mSnapToZeroCrossingEnabled);

    QFAudioWaveformOverviewView& view = *shown.mPane->getAudioWaveformOverviewView();
    shown.mPane->audioWaveformOverviewViewSelectionChanged(view, sSamples(44100), sSamples(100));
    // The start stays at sample 44100 and only the length grows from 100 to 200, so this call is
    // reported without preview. The call before moved the start from 0 to 44100 and did preview.
    shown.mPane->audioWaveformOverviewViewSelectionChanged(view, sSamples(44100), sSamples(200));
    EXPECT_EQ(shown.mListener.mCalls, (std::vector<std::string>{"changed, preview", "changed"}));
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSampleCount(), 44100u);
    EXPECT_EQ(settings.mSelectionDuration.getSampleCount(), 200u);

    shown.mPane->playheadChangedToTime(CTimeInfo(2.5f));
    // 2.5 has an exact float representation, so comparing for equality is sound here.
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSecondCount(), 2.5f);
}

TEST(MediaAssetAudioWaveformViewControllerTests, AClickOnTheOverviewIsBracketedForTheListener)
{
    auto asset = sMakeAsset(kAnalysed);
    SShownPane shown;
    shown.mPane->getView()->show();
    shown.mPane->setMediaAssets(sArray({asset.get()}));
    QFAudioWaveformOverviewView& view = *shown.mPane->getAudioWaveformOverviewView();
    // The middle of the view lies away from the zero start of a new selection, so the click moves
    // the start and the change comes with a preview.
    QPointF point(view.width() / 2.0, view.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, point, view.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, view.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(shown.mListener.mCalls, (std::vector<std::string>{"will", "changed, preview", "did"}));
}

TEST(MediaAssetAudioWaveformViewControllerTests, TheTimeUnitsFollowThePreferencesNotification)
{
    // The default is static and shared with other tests, so it is saved here and put back at the
    // end.
    UInt32 saved = CAudioDisplaySettings::getDefaultHUnits();
    SShownPane shown;
    EXPECT_EQ(shown.mPane->getAudioDisplaySettings().mHUnits, (SInt32) saved);
    CAudioDisplaySettings::setDefaultHUnits(4);
    // Setting the default alone does not reach a pane that already exists; it takes the new unit
    // only at preferencesWereUpdated, which is static and needs no pane to be named.
    EXPECT_EQ(shown.mPane->getAudioDisplaySettings().mHUnits, (SInt32) saved);
    SPane::preferencesWereUpdated();
    EXPECT_EQ(shown.mPane->getAudioDisplaySettings().mHUnits, 4);
    CAudioDisplaySettings::setDefaultHUnits(saved);
    SPane::preferencesWereUpdated();
}

TEST(MediaAssetAudioWaveformViewControllerTests, ThePaneKeepsNoSettingsAndHandlesNoEvent)
{
    SShownPane shown;
    EXPECT_EQ(shown.mPane->getUISettings().getCount(), 0u);
    // An event the pane has no use for must be answered with kNotHandledError and not with
    // success.
    CEvent event('Cust', 'AsUp');
    EXPECT_EQ(shown.mPane->handleEvent(&event), CEvent::kNotHandledError);
}
