/*
 * Drives a MediaInfosViewController on real Qt widgets and checks which view it picks for a
 * selection and what that view then shows. The fixture builds assets in memory, passes them to the
 * controller through setMediaInfos, and reads the result back from labels, the pop-up menu and the
 * shown pane. A listener with a settable answer stands behind the reveal button, and a small event
 * handler feeds assets-updated events back into the controller for the editing test. The order
 * matters within a test: values set on an asset or the listener come before the setMediaInfos call
 * or refresh that is expected to show them.
 */
#include "MediaInfosViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaInfoMetadataItems.h"
#include "CQFMetadataRegistry.h"
#include "CVideoTrackMediaInfo.h"
#include "LayoutViews.h"
#include "PopUpButton.h"
#include "SLogRecorder.h"
#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string sText(const QLabel* label)
{
    return label->text().toStdString();
}

std::string sLocalized(const char* key)
{
    return StringsTable::get("MediaInfosView").getString(std::string(key));
}

std::string sMultipleValues()
{
    return "<MULTIPLE VALUES PLACEHOLDER>";
}

// Answers the controller's question from mCanReveal and counts the reveals, so a test can switch
// the button off or on and then see that a click arrived. A changed mCanReveal is followed by a
// new setMediaInfos before the button is checked.
struct SRecordingListener : MediaInfosViewControllerListener {
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController&) override { return mCanReveal; }
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController&) override { mReveals++; }

    bool mCanReveal = true;
    int mReveals = 0;
};

class MediaInfosViewControllerTests : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The comma expression registers the families while initialising a function static, so it
        // runs once per process even if the suite is set up again, for example when the tests are
        // repeated.
        static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
        (void) sIsRegistered;
    }

    MediaInfosViewControllerTests()
    {
        mController.setupWithQFMetadataRegistry(CQFMetadataRegistry::sGetShared(), {}, 0);
        mController.setListener(&mListener);
    }

    // An asset of one file with audio tracks of those bit depths (44.1 kHz, peaks unmeasured); a library given
    // owns it.
    CMediaAsset* addAsset(std::vector<UInt8> bitDepths, CMediaAssetLibrary* library = nullptr)
    {
        // With a library the raw pointer is left to that library; without one it goes into
        // mAssets. Putting a library's asset there too would delete it twice.
        auto* asset = new CMediaAsset(library);
        if (library == nullptr)
            mAssets.emplace_back(asset);
        auto* file = new CFileMediaInfo(asset);
        asset->addFileMediaInfo(file);
        for (UInt8 bits : bitDepths) {
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setBitDepth(bits);
            track->setSampleRate(44100.0f);
            track->setChannels(2);
            // A negative peak or RMS stands for unmeasured; the track view is expected to print
            // "Unknown" for it.
            track->setPeakValue(-1.0f);
            track->setRMSValue(-1.0f);
        }
        return asset;
    }

    // The initializer list converts pointers to different info classes to CMediaInfo*, so one call
    // can mix an asset with a track. The order given is kept, which matters where the first
    // asset's value is used.
    static TPtrArray<CMediaInfo*> sInfos(std::initializer_list<CMediaInfo*> infos)
    {
        TPtrArray<CMediaInfo*> array;
        for (CMediaInfo* info : infos)
            array.add(info);
        return array;
    }

    // Titles come back in menu order, so a title's position here is the index choosePopUpItem
    // takes: 0 is "General" and the tracks follow.
    std::vector<std::string> getPopUpTitles() const
    {
        std::vector<std::string> titles;
        for (QAction* item : mController.getMediaInfoMediaAssetsView()->getPopUpButton()->getPopUpMenu().actions())
            titles.push_back(item->text().toStdString());
        return titles;
    }
    // Triggers the menu's action as a user's pick would, so the controller's own handling runs.
    // The index is not checked and must lie within the titles that getPopUpTitles gives.
    void choosePopUpItem(int index) const
    {
        mController.getMediaInfoMediaAssetsView()->getPopUpButton()->getPopUpMenu().actions()[index]->trigger();
    }
    // Looks for the first direct child that is not explicitly hidden, or gives null if all are. It
    // uses isHidden because isVisible is false for every child while the window itself has not
    // been shown, as in most of these tests.
    QWidget* getShownPane() const
    {
        QWidget* parent = mController.getMediaInfoMediaAssetsView()->getPaneParentView();
        for (QWidget* pane : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!pane->isHidden())
                return pane;
        return nullptr;
    }
    MediaInfoMediaAssetsGeneralPaneView& getGeneralPane() const
    {
        return *mController.getMediaInfoMediaAssetsView()->getGeneralPaneView();
    }

    // Declared before the listener and the controller, so it is destroyed after them: the
    // controller goes first, while the assets and the listener it was given still exist.
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    SRecordingListener mListener;
    MediaInfosViewController mController;
};

// Builds the dictionary from which a CMediaAssetLibrary is made. Name and path are separate
// entries, so a test can tell which of the two a field shows.
CDictionaryX sLibraryForm(const char* name, const char* path)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("locationPath"), CString(path));
    return dictionary;
}

// Calls the controller's refresh on every assets-updated event, as the windows do.
struct SUpdateForwarder : CEventHandler {
    explicit SUpdateForwarder(MediaInfosViewController& controller) : mController(controller)
    {
        // Registration lasts as long as the object: the destructor must unregister it, or a later
        // event would reach a dead handler.
        CEvent::registerHandler(kClassAndKind, this);
    }
    ~SUpdateForwarder() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent&) override
    {
        mUpdates++;
        mController.currentMediaInfosUpdated();
        return 0;
    }

    // The event class fills the upper 32 bits and the kind the lower 32. The cast to UInt64 must
    // come before the shift, since a character constant is an int and cannot be shifted by 32.
    static constexpr UInt64 kClassAndKind = ((UInt64) 'Cust' << 32) | CMediaAssetArray::kAssetsUpdatedKind;
    // Held by reference, so the forwarder must not outlive the controller. As a local of the test
    // body it is destroyed before the fixture's members.
    MediaInfosViewController& mController;
    int mUpdates = 0;
};

} // namespace

// Walks one controller through selections of each sort. Neighbouring cases expect different views,
// so each step proves a real switch: "empty" comes after "audio", for example, and cannot pass
// just because the no-selection view was there from the start.
TEST_F(MediaInfosViewControllerTests, TheSelectionChoosesTheView)
{
    CMediaAsset* asset = addAsset({16});
    CAudioTrackMediaInfo* audio = asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    CVideoTrackMediaInfo* video = asset->getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo();
    EXPECT_EQ(mController.getCurrentMediaInfoView(), mController.getMediaInfoNoSelectionView());
    struct SCase {
        const char* mName;
        TPtrArray<CMediaInfo*> mInfos;
        MediaInfoView* mView;
    } cases[] = {
        {"audio", sInfos({audio}), mController.getMediaInfoAudioTracksView()},
        {"empty", sInfos({}), mController.getMediaInfoNoSelectionView()},
        {"varied", sInfos({asset, audio}), mController.getMediaInfoVariedSelectionView()},
        {"video", sInfos({video}), mController.getMediaInfoVideoTracksView()},
        {"assets", sInfos({asset}), mController.getMediaInfoMediaAssetsView()},
    };
    for (const SCase& c : cases) {
        // The view pointers were taken before the loop, so the comparison also requires that the
        // controller keeps the same view objects from one selection to the next.
        mController.setMediaInfos(c.mInfos);
        EXPECT_EQ(mController.getCurrentMediaInfoView(), c.mView) << c.mName;
        EXPECT_FALSE(c.mView->isHidden()) << c.mName;
    }
    // The recorder starts just before the one call expected to log. A file info is neither an
    // asset nor a track: it gives one error naming its type, and the assets view, which the last
    // case left in place, is current afterwards.
    SLogRecorder log;
    mController.setMediaInfos(sInfos({asset->getFileMediaInfoAtIndex(0)}));
    EXPECT_EQ(mController.getCurrentMediaInfoView(), mController.getMediaInfoMediaAssetsView());
    EXPECT_EQ(SLogRecorder::countErrors("Unknown media type 'CFMI'"), 1u);
}

// The two tracks share the rate, 44100 Hz, but have 16 and 24 bits. The rate is therefore printed
// once as "44.100 kHz", while the bit depth gives way to the multiple-values text. With the first
// track alone the title turns singular and the depth reads "16".
TEST_F(MediaInfosViewControllerTests, TrackViewsShowSharedValuesAndTheMultipleValuesText)
{
    CMediaAsset* first = addAsset({16});
    CMediaAsset* second = addAsset({24});
    auto track = [](CMediaAsset* asset) {
        return asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    };
    MediaInfoAudioTracksView& view = *mController.getMediaInfoAudioTracksView();
    mController.setMediaInfos(sInfos({track(first), track(second)}));
    EXPECT_EQ(sText(view.getTitleTextField()), sLocalized("audioTracksTitle"));
    EXPECT_EQ(sText(view.getField('ARte')), "44.100 kHz");
    EXPECT_EQ(sText(view.getField('ABts')), sMultipleValues());
    EXPECT_EQ(sText(view.getField('APek')), "Unknown");
    EXPECT_EQ(sText(view.getField('ARMS')), "Unknown");
    mController.setMediaInfos(sInfos({track(first)}));
    EXPECT_EQ(sText(view.getTitleTextField()), sLocalized("audioTrackTitle"));
    EXPECT_EQ(sText(view.getField('ABts')), "16");

    // An empty array: the plural title and empty fields.
    view.setMediaInfos(sInfos({}));
    // The view is called directly here because the controller answers an empty selection with
    // another view, so this state of the track view could not be reached through it.
    view.currentMediaInfosUpdated();
    EXPECT_EQ(sText(view.getTitleTextField()), sLocalized("audioTracksTitle"));
    EXPECT_EQ(sText(view.getField('ARte')), "");
}

// Checks the track counts at their edges: an asset with no file gives a null file and two zeros
// rather than failing, and two audio tracks in one file count as 2.
TEST_F(MediaInfosViewControllerTests, AnAssetWithoutFilesHasNoRepresentativeFileAndNoTracks)
{
    mAssets.push_back(std::make_unique<CMediaAsset>(nullptr));
    MediaInfoMediaAssetsViewMediaAssetInfo info(mAssets.back().get());
    EXPECT_EQ(info.getRepresentativeFileMediaInfo(), nullptr);
    EXPECT_EQ(info.getAudioTrackCount(), 0u);
    EXPECT_EQ(info.getVideoTrackCount(), 0u);
    CMediaAsset* asset = addAsset({16, 16});
    MediaInfoMediaAssetsViewMediaAssetInfo withFile(asset);
    EXPECT_EQ(withFile.getAudioTrackCount(), 2u);
    asset->getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo();
    // The video track was added after withFile had been built and read, so reset is called before
    // counting again. The test says nothing about a count read without it.
    withFile.reset();
    EXPECT_EQ(withFile.getVideoTrackCount(), 1u);
}

// The three assets have 1, 2 and 0 audio tracks. The menu follows the largest number, 2, so it
// offers "General" and two track items even though one asset has no track at all.
TEST_F(MediaInfosViewControllerTests, TheTrackPanesFollowTheAssetWithTheMostTracks)
{
    CMediaAsset* one = addAsset({16});
    CMediaAsset* two = addAsset({8, 24});
    CMediaAsset* none = addAsset({});
    mController.setMediaInfos(sInfos({one, two, none}));
    EXPECT_EQ(getPopUpTitles(), (std::vector<std::string>{"General", "Audio Track 1", "Audio Track 2"}));
    EXPECT_EQ(getShownPane(), &getGeneralPane());

    // Index 2 is "Audio Track 2". Among the selected assets just the second has such a track, so
    // the pane shows its 24 bits and not the multiple-values text, with a message that must
    // contain the digit 2.
    choosePopUpItem(2);
    auto* audioPane = mController.getMediaInfoMediaAssetsView()->getAudioTrackPaneView();
    EXPECT_EQ(getShownPane(), audioPane);
    EXPECT_EQ(sText(audioPane->getField('ABts')), "24");
    EXPECT_FALSE(audioPane->getMessageTextField()->isHidden());
    EXPECT_NE(sText(audioPane->getMessageTextField()).find('2'), std::string::npos);

    // The choice survives a refresh while its pane exists, and falls back to general when it does not.
    mController.currentMediaInfosUpdated();
    EXPECT_EQ(getShownPane(), audioPane);
    // The remaining asset has one track, so the chosen second item disappears and the general pane
    // returns. Choosing item 1 then shows 16 bits with the message hidden, as the whole selection
    // has that track.
    mController.setMediaInfos(sInfos({one}));
    EXPECT_EQ(getPopUpTitles(), (std::vector<std::string>{"General", "Audio Track 1"}));
    EXPECT_EQ(getShownPane(), &getGeneralPane());
    choosePopUpItem(1);
    EXPECT_TRUE(audioPane->getMessageTextField()->isHidden());
    EXPECT_EQ(sText(audioPane->getField('ABts')), "16");
    // "Audio Track 1" is still on offer with two tracks in the menu, so the choice is kept even
    // though the selection changed.
    mController.setMediaInfos(sInfos({one, two}));
    EXPECT_EQ(getShownPane(), audioPane);
}

TEST_F(MediaInfosViewControllerTests, TheGeneralPaneShowsOneLibraryOrTheMultipleValuesText)
{
    // Names and folder names differ in case, "Effects" against "effects", so the checks below can
    // tell the library's name from the last part of its path.
    CMediaAssetLibrary effects(nullptr, sLibraryForm("Effects", "/sounds/effects"), 0);
    CMediaAssetLibrary music(nullptr, sLibraryForm("Music", "/sounds/music"), 0);
    CMediaAsset* a = addAsset({16}, &effects);
    CMediaAsset* b = addAsset({16}, &effects);
    CMediaAsset* c = addAsset({16}, &music);
    MediaInfoMediaAssetsGeneralPaneView& pane = getGeneralPane();

    // Two assets of one library count as one value: name and path are shown, and the path sits in
    // the path control while the plain text field is hidden.
    mController.setMediaInfos(sInfos({a, b}));
    EXPECT_EQ(sText(pane.getLibraryTextField()), "Effects");
    EXPECT_FALSE(pane.getLibraryPathControl()->isHidden());
    EXPECT_TRUE(pane.getLibraryPathTextField()->isHidden());
    EXPECT_EQ(pane.getLibraryPathControl()->getPath(), "/sounds/effects");
    EXPECT_TRUE(pane.getRevealInFinderButton()->isEnabled());
    EXPECT_EQ(sText(pane.getLibraryTitleTextField()),
              sLocalized("showMediaAssetLibraryLibraryTitle"));

    // The listener's answer is changed before the selection, because the button is expected to
    // take its state from it when the new selection is shown. With two libraries the path control
    // also gives way to a text field.
    mListener.mCanReveal = false;
    mController.setMediaInfos(sInfos({a, c}));
    std::string multiple = sLocalized("multipleValues");
    EXPECT_EQ(sText(pane.getLibraryTextField()), multiple);
    EXPECT_EQ(sText(pane.getLibraryPathTextField()), multiple);
    EXPECT_TRUE(pane.getLibraryPathControl()->isHidden());
    EXPECT_FALSE(pane.getLibraryPathTextField()->isHidden());
    EXPECT_FALSE(pane.getRevealInFinderButton()->isEnabled());

    // The convert window shows the folder's name.
    mController.setupWithQFMetadataRegistry(CQFMetadataRegistry::sGetShared(), {}, 1);
    // The pane reference was taken before this second setup and is used again here, so setup has
    // to change the existing pane and not replace it.
    EXPECT_FALSE(pane.getShowMediaAssetLibrary());
    EXPECT_EQ(sText(pane.getLibraryTitleTextField()),
              sLocalized("showMediaAssetFolderLibraryTitle"));
    // The button must be enabled again before the click below, since a disabled QPushButton
    // ignores click() and the count would stay 0.
    mListener.mCanReveal = true;
    mController.setMediaInfos(sInfos({a}));
    EXPECT_EQ(sText(pane.getLibraryTextField()), "effects");

    pane.getRevealInFinderButton()->click();
    EXPECT_EQ(mListener.mReveals, 1);
}

// A tab area shorter than the general pane scrolls it, each field at its own height, and stops scrolling once the
// pane fits.
TEST_F(MediaInfosViewControllerTests, AShortAreaScrollsThePaneRatherThanSqueezingItsRows)
{
    mController.setMediaInfos(sInfos({addAsset({16})}));
    QWidget* view = mController.getView();
    auto* scrollArea = view->findChild<QScrollArea*>(QStringLiteral("mediaInfosScrollArea"));
    ASSERT_NE(scrollArea, nullptr);
    // The height of 120 is meant to be too small for the pane. The view must really be shown and
    // the events processed before the checks, because layout and the scroll bar's visibility are
    // settled only then.
    view->resize(520, 120);
    view->show();
    QApplication::processEvents();
    EXPECT_TRUE(scrollArea->verticalScrollBar()->isVisible());
    for (QLabel* field : getGeneralPane().findChildren<QLabel*>()) {
        // Skips labels that would not appear with the view, such as those in hidden fields, whose
        // heights the layout does not keep up to date.
        if (field->isVisibleTo(view))
            EXPECT_GE(field->height(), field->minimumSizeHint().height()) << field->objectName().toStdString();
    }
    view->resize(520, 900);
    QApplication::processEvents();
    EXPECT_FALSE(scrollArea->verticalScrollBar()->isVisible());
}

// The forwarder refreshes the controller on each update, so typing goes on in a field that is
// being refreshed. Starting from "a", the keys b and c must still give "abc" in both assets, which
// fails if a refresh loses the text or moves the cursor.
TEST_F(MediaInfosViewControllerTests, EachKeystrokeInTheCommentsWritesEveryShownAssetWithoutARebuild)
{
    CMediaAsset* a = addAsset({16});
    CMediaAsset* b = addAsset({16});
    a->setString('FlFC', CString("a"));
    b->setString('FlFC', CString("a"));
    SUpdateForwarder forwarder(mController);
    mController.setMediaInfos(sInfos({a, b}));
    QLineEdit* field = getGeneralPane().getSpotlightCommentsTextField();
    EXPECT_EQ(field->text().toStdString(), "a");
    QAction* firstItem = mController.getMediaInfoMediaAssetsView()->getPopUpButton()->getSelectedItem();
    QTest::keyClicks(field, "bc");
    EXPECT_EQ(std::string(a->getString('FlFC').getCString().getBytes()), "abc");
    EXPECT_EQ(std::string(b->getString('FlFC').getCString().getBytes()), "abc");
    // Two keys give two updates although two assets are written each time, so the assets share one
    // event per key.
    EXPECT_EQ(forwarder.mUpdates, 2);
    // Compares the menu item by address: a rebuilt menu would hold new QAction objects even if
    // their titles were the same.
    EXPECT_EQ(mController.getMediaInfoMediaAssetsView()->getPopUpButton()->getSelectedItem(), firstItem);
}

TEST_F(MediaInfosViewControllerTests, EditingDifferingCommentsStartsFromTheFirstAssets)
{
    CMediaAsset* a = addAsset({16});
    CMediaAsset* b = addAsset({16});
    a->setString('FlFC', CString("a"));
    b->setString('FlFC', CString("b"));
    mController.setMediaInfos(sInfos({a, b}));
    QLineEdit* field = getGeneralPane().getSpotlightCommentsTextField();
    EXPECT_EQ(field->text().toStdString(), sMultipleValues());
    // The view is never shown in this test, so the field gets no focus by itself and the event is
    // sent by hand. On focus the multiple-values text is replaced by the first asset's "a"; typing
    // x then stores "ax" in both, and the second asset's "b" is gone.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &focus);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(std::string(a->getString('FlFC').getCString().getBytes()), "ax");
    EXPECT_EQ(std::string(b->getString('FlFC').getCString().getBytes()), "ax");
}

TEST_F(MediaInfosViewControllerTests, OddTextsAreShownAsTheyAre)
{
    CMediaAsset* asset = addAsset({16});
    // The text joins a line break, two format specifiers and a broken UTF-8 pair: C3 opens a
    // two-byte sequence, but 28 cannot continue it. The field must still show something, and the
    // specifiers have no arguments to be filled from.
    asset->setString('FlFC', CString("two\nlines %@ %s \xC3\x28"));
    mController.setMediaInfos(sInfos({asset}));
    EXPECT_FALSE(getGeneralPane().getSpotlightCommentsTextField()->text().isEmpty());
    // A track of rate -40 shows what its items give for it.
    CAudioTrackMediaInfo* track = asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    track->setSampleRate(-40.0f);
    mController.setMediaInfos(sInfos({track}));
    // Rendering to a pixmap makes the widgets lay out and paint without a window on screen.
    // Nothing is compared; the step passes if the painting completes.
    mController.getView()->grab();
}

TEST_F(MediaInfosViewControllerTests, TheAreaKeepsNoSettingsAndTheTableHasEveryKey)
{
    EXPECT_EQ(mController.getUISettings().getCount(), 0u);
    const StringsTable& table = StringsTable::get("MediaInfosView");
    // Each key is named on failure, so a missing table entry can be found at once. A key the views
    // start to use should be added here.
    for (const char* key : {"audioTrackTitle", "audioTracksTitle", "videoTrackTitle", "videoTracksTitle",
                            "multipleValues", "generalPaneTitle", "audioTrackPaneTitleFormat",
                            "videoTrackPaneTitleFormat", "showMediaAssetFolderLibraryTitle",
                            "showMediaAssetFolderLibraryPathTitle", "showMediaAssetLibraryLibraryTitle",
                            "showMediaAssetLibraryLibraryPathTitle", "audioTracksMessageFormat",
                            "videoTracksMessageFormat", "noSelection", "multipleSelection", "needsToBeRippedFromCD",
                            "noAudioTrack"})
        EXPECT_TRUE(table.hasKey(key)) << key;
    // Has no expectation: the call only has to return.
    MediaInfosViewController::preferencesWereUpdated();
}
