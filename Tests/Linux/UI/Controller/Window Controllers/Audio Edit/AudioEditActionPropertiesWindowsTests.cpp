// The properties sheets of fades, loops, markers and regions on an editor's sheet host, and the editor's sheet of
// two markers to select between: the range rules, what OK, Cancel and Remove answer and write, the layout rules
// that depend on the request, and markup a user or a damaged document may hold.

#include "Audio Edit/AudioEditActionFadePropertiesWindow.h"
#include "Audio Edit/AudioEditActionLoopPropertiesWindow.h"
#include "Audio Edit/AudioEditActionMarkerPropertiesWindow.h"
#include "Audio Edit/AudioEditActionRegionPropertiesWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/SelectionSetBetweenMarkersSpecifiedWindow.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "SAudioEditWindowFixture.h"
#include "SSheetHostFixture.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "WindowSheets.h"
#include "../../UI Helpers/SChooserHost.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One rate serves the times made here, so sample counts can be compared directly and no case has
// to allow for conversion between rates.
constexpr Float32 kRate = 44100.0F;
// Assigned to mHUnits, it makes the sheets' time fields read and show plain sample counts, so a
// case can type "150" and expect sample 150.
constexpr UInt32 kSamplesUnits = 4;

CTimeInfo sSampleTime(UInt64 count)
{
    return CTimeInfo::samples(count, kRate);
}

// Turns Qt text into a std::string, so a failed comparison prints readable text beside the
// expected literal.
std::string sText(const QString& text)
{
    return text.toStdString();
}

// As Qt tells the pop-up's menu when the user opens it.
PopUpButton& sOpened(PopUpButton& popUp)
{
    emit popUp.getPopUpMenu().aboutToShow();
    return popUp;
}

// Reads the menu as it stands and does not open it. A pop-up that is filled on opening gives an
// empty list here unless it went through sOpened first.
std::vector<std::string> sTitles(const PopUpButton& popUp)
{
    std::vector<std::string> titles;
    for (const QAction* item : popUp.getPopUpMenu().actions())
        titles.push_back(sText(item->text()));
    return titles;
}

// Returns a raw pointer that the callers hand straight to addMarker; no test deletes the marker
// afterwards.
CMarker* sMarker(const char* name, UInt64 time)
{
    auto* marker = new CMarker();
    marker->mName = CString(name);
    marker->mTime = sSampleTime(time);
    return marker;
}

// Builds each request from its own members, so a test arranges mMarkup and mMaxDuration first,
// shows a sheet, edits it and closes it through end(). The answers collect in mHeard until a test
// clears them.
class AudioEditActionPropertiesWindowsTests : public SSheetHostTest {
protected:
    // The units are set before any sheet exists, because the requests carry the address of
    // mSettings and the fields take their text format from it.
    AudioEditActionPropertiesWindowsTests() { mSettings.mHUnits = kSamplesUnits; }

    // Each sheet set up over the fixture's markup and file duration, on the host as its pending request.
    AudioEditActionFadePropertiesWindow& showFade(CFade& fade, UInt16 channels = 2)
    {
        // The request holds addresses, not copies, of the fade, the markup and the file duration,
        // so these must outlive the sheet. SHeard::sAnswer receives &mHeard back and records the
        // answer code there.
        return show<AudioEditActionFadePropertiesWindow>(SAudioEditActionFadePropertiesUIInfo{
                &mSettings, SHeard::sAnswer, &fade, &mMarkup, &mMaxDuration, channels, &mHeard});
    }
    AudioEditActionLoopPropertiesWindow& showLoop(CLoop& loop)
    {
        return show<AudioEditActionLoopPropertiesWindow>(SAudioEditActionLoopPropertiesUIInfo{
                &mSettings, SHeard::sAnswer, &loop, &mMarkup, &mMaxDuration, &mHeard});
    }
    // Without a second marker the request carries null, which is how the sheet is asked to edit a
    // single marker.
    AudioEditActionMarkerPropertiesWindow& showMarker(CMarker& marker, CMarker* second = nullptr)
    {
        return show<AudioEditActionMarkerPropertiesWindow>(SAudioEditActionMarkerPropertiesUIInfo{
                &mSettings, SHeard::sAnswer, &marker, second, &mMarkup, &mMaxDuration, &mHeard});
    }
    AudioEditActionRegionPropertiesWindow& showRegion(CRegion& region)
    {
        return show<AudioEditActionRegionPropertiesWindow>(SAudioEditActionRegionPropertiesUIInfo{
                &mSettings, SHeard::sAnswer, &region, &mMarkup, &mMaxDuration, &mHeard});
    }
    // The field's text typed and its editing ended.
    static void type(QLineEdit& field, const char* text)
    {
        // The order matters: setText clears the field's modified flag and does not emit
        // editingFinished. The flag is therefore set afterwards and the signal sent by hand, as if
        // a user had typed the text and left the field.
        field.setText(QString::fromUtf8(text));
        field.setModified(true);
        emit field.editingFinished();
    }
    // Runs the closing action, then one pass of the event loop, so that what the closing posted is
    // delivered before the test checks answers and written values or shows the next sheet.
    void end(const std::function<void()>& press)
    {
        press();
        QTest::qWait(0);
    }

    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMarkup;
    // A file of 1000 samples, so the last valid position is 999. Tests that need another length
    // assign this before they show a sheet.
    CTimeInfo mMaxDuration = sSampleTime(1000);
};

} // namespace

// The end field shows the last sample inside the range: 100 samples from 100 end at 199. Typing
// start 150 keeps that end and leaves 199 - 150 + 1 = 50 samples. A typed edit that would cross
// the other edge leaves one sample, while a picked marker that crosses it gives length 0. In an
// empty file every result is 0.
TEST_F(AudioEditActionPropertiesWindowsTests, TypedTimesAndPickedMarkersStayInsideTheFile)
{
    enum EEdit { kStart, kEnd, kDuration, kStartMarker, kEndMarker };
    struct SCase {
        const char* mName;
        UInt64 mMaxDuration;
        EEdit mEdit;
        // The text to type or, for the two marker edits, the sample time of the marker to pick.
        const char* mText;
        UInt64 mStart;
        UInt64 mDuration;
        // Null in the cases that end with length 0, where there is no last sample to name; the end
        // field is then not compared.
        const char* mEndShown;
    };
    // The range before each edit is samples 100 to 199; markers lie at 50 and 300.
    const SCase cases[] = {
            {"start inside keeps the end", 1000, kStart, "150", 150, 50, "199"},
            {"start past the file: the last sample", 1000, kStart, "5000", 999, 1, "999"},
            {"start at the file's end", 1000, kStart, "1000", 999, 1, "999"},
            {"start after the end: one sample from it", 1000, kStart, "500", 500, 1, "500"},
            {"start below 0", 1000, kStart, "-5", 0, 200, "199"},
            {"start unreadable reads as 0", 1000, kStart, "abc", 0, 200, "199"},
            {"end inside keeps the start", 1000, kEnd, "149", 100, 50, "149"},
            {"end before the start: one sample at it", 1000, kEnd, "50", 100, 1, "100"},
            {"end past the file: its last sample", 1000, kEnd, "5000", 100, 900, "999"},
            {"duration inside", 1000, kDuration, "10", 100, 10, "109"},
            {"duration 0: one sample", 1000, kDuration, "0", 100, 1, "100"},
            {"duration too long: cut at the end", 1000, kDuration, "5000", 100, 900, "999"},
            {"start marker after the end: length 0", 1000, kStartMarker, "300", 300, 0, nullptr},
            {"start marker inside", 1000, kStartMarker, "50", 50, 150, "199"},
            {"end marker before the start: length 0", 1000, kEndMarker, "50", 50, 0, nullptr},
            {"end marker after the end", 1000, kEndMarker, "300", 100, 200, "299"},
            {"empty file, start", 0, kStart, "5", 0, 0, nullptr},
            {"empty file, end", 0, kEnd, "7", 0, 0, nullptr},
            {"empty file, duration", 0, kDuration, "3", 0, 0, nullptr},
    };
    // Added once, before the loop, because the cases share one markup. One marker lies before the
    // initial range and one after it, so either pop-up can be made to cross the opposite edge.
    mMarkup.addMarker(sMarker("early", 50));
    mMarkup.addMarker(sMarker("late", 300));
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Must come before showRegion, since the sheet is set up from the duration the request
        // points at.
        mMaxDuration = sSampleTime(test.mMaxDuration);
        // A fresh region for each case, declared before the sheet that points at it, so an earlier
        // OK cannot shift the starting range of 100 to 199.
        CRegion region;
        region.mStartTime = sSampleTime(100);
        region.mDuration = sSampleTime(100);
        AudioEditActionRegionPropertiesWindow& window = showRegion(region);
        // Opens the pop-up first, because its items exist only from then on, and finds the item by
        // its marker's time. The two times differ, so at most one item matches. A picked end
        // marker is the first sample after the range: 300 with start 100 gives 200 samples and
        // shows 299.
        auto pick = [](PopUpButton& popUp, const char* time) {
            for (QAction* item : sOpened(popUp).getPopUpMenu().actions())
                if (AudioEditActionPropertiesWindow::sGetMarker(item)->mTime.getSampleCount() == std::stoull(time))
                    SChooserHost::sChoose(popUp, *item);
        };
        switch (test.mEdit) {
            case kStart: type(*window.getStartTextField(), test.mText); break;
            case kEnd: type(*window.getEndTextField(), test.mText); break;
            case kDuration: type(*window.getDurationTextField(), test.mText); break;
            case kStartMarker: pick(*window.getStartMarkersPopUpButton(), test.mText); break;
            case kEndMarker: pick(*window.getEndMarkersPopUpButton(), test.mText); break;
        }
        // The range object and the texts are checked separately, as a clamped value must also be
        // put back in the field: a typed start of 5000 has to read 999 afterwards.
        EXPECT_EQ(window.getRange()->getStartTime().getSampleCount(), test.mStart);
        EXPECT_EQ(window.getRange()->getDuration().getSampleCount(), test.mDuration);
        EXPECT_EQ(sText(window.getStartTextField()->text()), std::to_string(test.mStart));
        EXPECT_EQ(sText(window.getDurationTextField()->text()), std::to_string(test.mDuration));
        if (test.mEndShown != nullptr)
            EXPECT_EQ(sText(window.getEndTextField()->text()), test.mEndShown);
        // What the sheet shows is what OK writes, a range of length 0 too.
        end([&] { window.getOKButton()->click(); });
        // Compares with the same numbers the sheet showed, so OK may not clamp or round once more
        // on its own.
        EXPECT_EQ(region.mStartTime.getSampleCount(), test.mStart);
        EXPECT_EQ(region.mDuration.getSampleCount(), test.mDuration);
    }
}

// A marker needs a sample to stand on, so times are held between 0 and the last sample: 1000 in a
// file of 1000 samples becomes 999. An empty file has no last sample and gives 0 instead of
// wrapping below zero.
TEST_F(AudioEditActionPropertiesWindowsTests, MarkerTimesAreHeldInsideTheFile)
{
    struct SCase {
        const char* mText;
        UInt64 mMaxDuration;
        // Serves as both the text expected in the field and, read as a number, the time expected
        // in the marker after OK.
        const char* mShown;
    };
    const SCase cases[] = {{"-44100", 1000, "0"}, {"500", 1000, "500"}, {"1000", 1000, "999"},
                           {"5000", 1000, "999"}, {"5", 0, "0"}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mText);
        mMaxDuration = sSampleTime(test.mMaxDuration);
        // Both markers are passed, so the second time field is in use and is shown to follow the
        // same limits as the first.
        CMarker first, second;
        AudioEditActionMarkerPropertiesWindow& window = showMarker(first, &second);
        type(*window.getTime1TextField(), test.mText);
        type(*window.getTime2TextField(), test.mText);
        EXPECT_EQ(sText(window.getTime1TextField()->text()), test.mShown);
        EXPECT_EQ(sText(window.getTime2TextField()->text()), test.mShown);
        end([&] { window.getOKButton()->click(); });
        EXPECT_EQ(std::to_string(first.mTime.getSampleCount()), test.mShown);
        EXPECT_EQ(std::to_string(second.mTime.getSampleCount()), test.mShown);
    }
}

// The codes are 0 for OK, 1 for Cancel and Escape, and 2 for Remove. The same edits are made
// before each ending, so an unchanged loop afterwards means that the sheet kept them to itself
// until OK.
TEST_F(AudioEditActionPropertiesWindowsTests, OnlyOKWritesAndEachWayAnswersItsCode)
{
    struct SCase {
        const char* mName;
        std::function<void(AudioEditActionPropertiesWindow&)> mEnd;
        UInt32 mAnswer;
        // Whether the loop should hold the edited values afterwards; it selects between the two
        // expected numbers in the checks below.
        bool mWritten;
    };
    const SCase cases[] = {
            {"OK", [](auto& window) { window.getOKButton()->click(); }, 0, true},
            {"Cancel", [](auto& window) { window.getCancelButton()->click(); }, 1, false},
            {"Remove", [](auto& window) { window.getRemoveButton()->click(); }, 2, false},
            {"Escape", [](auto& window) { QTest::keyClick(&window, Qt::Key_Escape); }, 1, false},
    };
    // Assigns into the existing object and does not make a new one, because the markup keeps the
    // pointer and the sheet must still find this loop there.
    auto reset = [](CLoop& loop) {
        loop = CLoop();
        loop.mName = CString("loop");
        loop.mStartTime = sSampleTime(100);
        loop.mDuration = sSampleTime(100);
        loop.mType = CLoop::kTypeForward;
        loop.mPlayCount = 3;
    };
    // The loop is put in the markup because the sheet offers Remove only for a loop found there.
    auto* loop = new CLoop();
    mMarkup.addLoop(loop);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Undoes what the OK case wrote. It has to run before showLoop, which fills the fields
        // from the loop.
        reset(*loop);
        mHeard.mAnswers.clear();
        AudioEditActionLoopPropertiesWindow& window = showLoop(*loop);
        // Stops the test here if the sheet did not come up, since the edits below would then say
        // nothing about a sheet on the host.
        ASSERT_EQ(sheet(), &window);
        EXPECT_EQ(mInfo.mCurrentAudioEditActionSheetWindowController, &window);
        EXPECT_EQ(window.getAudioEditActionUIInfo(), &mInfo);
        EXPECT_EQ(sText(window.getPlayCountTextField()->text()), "3");
        type(*window.getNameTextField(), "renamed");
        type(*window.getStartTextField(), "150");
        // Trailing words are ignored, so this is read as 12, the count expected after OK.
        type(*window.getPlayCountTextField(), "12 times");
        SChooserHost::sChoose(*window.getTypePopUpButton(), *window.getTypePopUpButton()->getPopUpMenu().actions()[3]);
        end([&] { test.mEnd(window); });
        // Comparing the whole list also catches a sheet that answers twice, for example once for
        // the button and again as it closes.
        EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{test.mAnswer});
        // Whichever way the sheet ends, the host, its pending request and the info must all let go
        // of it, or a later request would meet a stale window.
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(mHost->getRequestSheetWindow(), nullptr);
        EXPECT_EQ(mInfo.mCurrentAudioEditActionSheetWindowController, nullptr);
        EXPECT_EQ(loop->mName == CString("renamed"), test.mWritten);
        // Moving the start from 100 to 150 keeps the last sample at 199, so the written length
        // drops from 100 to 50.
        EXPECT_EQ(loop->mStartTime.getSampleCount(), test.mWritten ? 150U : 100U);
        EXPECT_EQ(loop->mDuration.getSampleCount(), test.mWritten ? 50U : 100U);
        EXPECT_EQ(loop->mPlayCount, test.mWritten ? 12U : 3U);
        // The fourth item of the type pop-up, chosen above, stands for kTypeForwardBackward.
        EXPECT_EQ(loop->mType, test.mWritten ? CLoop::kTypeForwardBackward : CLoop::kTypeForward);
    }
}

// Leading spaces are skipped and reading stops at the first character that is not a digit. Text
// without a number and negative numbers give 0. Values above 4294967295 are held there, even when
// they no longer fit 64 bits, as the last case does.
TEST_F(AudioEditActionPropertiesWindowsTests, PlayCountIsTheFieldsIntegerHeldToItsRange)
{
    struct SCase {
        const char* mText;
        UInt32 mCount;
    };
    const SCase cases[] = {{"7", 7},   {" 42", 42},         {"12 times", 12}, {"abc", 0}, {"", 0}, {"-3", 0},
                           {"4294967295", 4294967295U}, {"4294967296", 4294967295U}, {"99999999999999999999", 4294967295U}};
    for (const SCase& test : cases)
        EXPECT_EQ(AudioEditActionLoopPropertiesWindow::sPlayCountForText(QString::fromUtf8(test.mText)), test.mCount)
                << test.mText;
}

TEST_F(AudioEditActionPropertiesWindowsTests, RemoveIsOfferedForAnObjectInTheMarkupAndForEveryFade)
{
    // These four are never added to the markup and so count as new objects, while the four
    // allocated below are added. A fade gets its Remove button either way.
    CFade newFade;
    CLoop newLoop;
    CMarker newMarker;
    CRegion newRegion;
    auto* fade = new CFade();
    auto* loop = new CLoop();
    auto* marker = new CMarker();
    auto* region = new CRegion();
    mMarkup.addFade(fade);
    mMarkup.addLoop(loop);
    mMarkup.addMarker(marker);
    mMarkup.addRegion(region);
    using FShow = std::function<AudioEditActionPropertiesWindow&()>;
    struct SCase {
        const char* mName;
        FShow mShow;
        bool mShown;
    };
    // The return type is spelled out in each lambda because a deduced one would drop the reference
    // and try to return a window by value, which a QWidget does not allow.
    const SCase cases[] = {
            {"new fade", [&]() -> AudioEditActionPropertiesWindow& { return showFade(newFade); }, true},
            {"fade", [&]() -> AudioEditActionPropertiesWindow& { return showFade(*fade); }, true},
            {"new loop", [&]() -> AudioEditActionPropertiesWindow& { return showLoop(newLoop); }, false},
            {"loop", [&]() -> AudioEditActionPropertiesWindow& { return showLoop(*loop); }, true},
            {"new marker", [&]() -> AudioEditActionPropertiesWindow& { return showMarker(newMarker); }, false},
            {"marker", [&]() -> AudioEditActionPropertiesWindow& { return showMarker(*marker); }, true},
            {"new region", [&]() -> AudioEditActionPropertiesWindow& { return showRegion(newRegion); }, false},
            {"region", [&]() -> AudioEditActionPropertiesWindow& { return showRegion(*region); }, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        AudioEditActionPropertiesWindow& window = test.mShow();
        // isVisibleTo asks whether the button would show once its window does, so the result does
        // not depend on the sheet being on screen at this moment.
        EXPECT_EQ(window.getRemoveButton()->isVisibleTo(&window), test.mShown);
        // Closes this sheet before the next case asks the same host for another.
        end([&] { window.getCancelButton()->click(); });
    }
}

TEST_F(AudioEditActionPropertiesWindowsTests, EachFurtherChannelAddsATitledCheckBox)
{
    CFade fade;
    // Bits 1 and 3 are set, so the second and fourth boxes must start checked, which the index % 2
    // test below expects.
    fade.mChannelBitmap = 0b1010;
    fade.mChannelCount = 4;
    fade.mType = CFade::kTypeLinearOut;
    // The height with one channel is the base to measure against. This sheet is then cancelled,
    // which leaves the 1 at the front of mHeard.mAnswers.
    int oneChannelHeight = showFade(fade, 1).height();
    end([&] {
        static_cast<AudioEditActionPropertiesWindow*>(mHost->getRequestSheetWindow())->getCancelButton()->click();
    });
    AudioEditActionFadePropertiesWindow& window = showFade(fade, 4);
    // Four channels need three boxes beyond the one already in the layout, so the sheet grows by
    // three box heights and not four.
    EXPECT_EQ(window.height() - oneChannelHeight, 3 * AudioEditActionFadePropertiesWindow::kChannelCheckBoxHeight);
    const std::vector<QCheckBox*>& boxes = window.getChannelCheckBoxesArray();
    ASSERT_EQ(boxes.size(), 4U);
    // The first entry is the layout's own check box, not an additional one, so the array index
    // equals the bit number in the bitmap.
    EXPECT_EQ(boxes[0], window.getChannelIndex0CheckBox());
    const char* const titles[] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
    for (size_t index = 0; index < boxes.size(); index++) {
        EXPECT_EQ(sText(boxes[index]->text()), titles[index]);
        EXPECT_EQ(boxes[index]->isChecked(), (index % 2) == 1) << index;
        if (index > 0)
            EXPECT_EQ(boxes[index]->y() - boxes[index - 1]->y(), 26) << index;
    }
    std::vector<std::string> types = sTitles(*window.getTypePopUpButton());
    ASSERT_EQ(types.size(), 6U);
    EXPECT_EQ(types[0], "Fade In - Logarithmic 1");
    EXPECT_EQ(types[5], "Fade Out - Logarithmic 2");
    EXPECT_EQ(sText(window.getTypePopUpButton()->text()), "Fade Out - Linear");

    // Every box off: an empty bitmap; the type chosen is written, the channel count stays.
    for (QCheckBox* box : boxes)
        box->setChecked(false);
    // The third item maps to kTypeLogarithmic2In, so the position in the menu and the stored type
    // are checked together.
    SChooserHost::sChoose(*window.getTypePopUpButton(), *window.getTypePopUpButton()->getPopUpMenu().actions()[2]);
    end([&] { window.getOKButton()->click(); });
    // The 1 comes from the sheet cancelled at the beginning, the 0 from this OK.
    EXPECT_EQ(mHeard.mAnswers, (std::vector<UInt32>{1, 0}));
    EXPECT_EQ(fade.mChannelBitmap, 0U);
    EXPECT_EQ(fade.mType, (UInt32) CFade::kTypeLogarithmic2In);
    EXPECT_EQ(fade.mChannelCount, 4);

    // The fade now has an empty bitmap, so all boxes start off and the result can come only from
    // the two set here: bits 0 and 3 make 0b1001.
    AudioEditActionFadePropertiesWindow& again = showFade(fade, 4);
    again.getChannelCheckBoxesArray()[0]->setChecked(true);
    again.getChannelCheckBoxesArray()[3]->setChecked(true);
    end([&] { again.getOKButton()->click(); });
    EXPECT_EQ(fade.mChannelBitmap, 0b1001U);
}

TEST_F(AudioEditActionPropertiesWindowsTests, MarkerPopUpsListTheMarkersOrAreDisabledWithoutAny)
{
    CFade fade;
    CLoop loop;
    CRegion region;
    using FShow = std::function<AudioEditActionPropertiesRangeWindow&()>;
    // The three sheets share the range window as their base, so one loop can check the marker
    // pop-ups of all of them.
    const FShow shows[] = {[&]() -> AudioEditActionPropertiesRangeWindow& { return showFade(fade); },
                           [&]() -> AudioEditActionPropertiesRangeWindow& { return showLoop(loop); },
                           [&]() -> AudioEditActionPropertiesRangeWindow& { return showRegion(region); }};
    // The pass without markers has to come first, because the second pass adds to the markup and
    // nothing takes the markers out again.
    for (int markers : {0, 2}) {
        if (markers > 0) {
            // B at 300 goes in before A at 50, so a list sorted by name or by time would differ
            // from the markup's order and fail.
            mMarkup.addMarker(sMarker("B", 300));
            mMarkup.addMarker(sMarker("A", 50));
        }
        for (const FShow& show : shows) {
            AudioEditActionPropertiesRangeWindow& window = show();
            SCOPED_TRACE(sText(window.objectName()) + " with " + std::to_string(markers));
            for (PopUpButton* popUp : {window.getStartMarkersPopUpButton(), window.getEndMarkersPopUpButton()}) {
                // Checked before the menu is opened: whether there are markers is already decided
                // at set-up, although the items are not yet made.
                EXPECT_EQ(popUp->isEnabled(), markers > 0);
                // Filled as it opens, in the markup's own order.
                EXPECT_TRUE(popUp->getPopUpMenu().actions().isEmpty());
                EXPECT_EQ(sTitles(sOpened(*popUp)), markers ? (std::vector<std::string>{"B (300)", "A (50)"})
                                                   : std::vector<std::string>{});
            }
            end([&] { window.getCancelButton()->click(); });
        }
    }
}

TEST_F(AudioEditActionPropertiesWindowsTests, MarkerSheetShowsOneMarkerOrAPair)
{
    CMarker first, second;
    first.mName = CString("in");
    first.mTime = sSampleTime(10);
    second.mName = CString("out");
    second.mTime = sSampleTime(20);
    // The cast gives both list elements the type CMarker*, without which the list's type could not
    // be deduced. The first pass shows a single marker, the second a pair.
    for (CMarker* pair : {(CMarker*) nullptr, &second}) {
        // Restores the time, because OK in the previous pass wrote 11 into it.
        first.mTime = sSampleTime(10);
        AudioEditActionMarkerPropertiesWindow& window = showMarker(first, pair);
        EXPECT_EQ(sText(window.getName1TextField()->text()), "in");
        EXPECT_EQ(sText(window.getTime1TextField()->text()), "10");
        // The controls are of different widget classes, so the list names QWidget* as their common
        // type.
        for (QWidget* control : std::initializer_list<QWidget*>{window.getName2TitleTextField(),
                     window.getName2TextField(), window.getTime2TitleTextField(), window.getTime2TextField()})
            EXPECT_EQ(control->isEnabled(), pair != nullptr) << sText(control->objectName());
        EXPECT_EQ(sText(window.getName2TextField()->text()), pair ? "out" : "");
        // In the single pass this types into a disabled field with no marker behind it, and OK
        // must still finish and write the first marker.
        type(*window.getName2TextField(), "renamed");
        type(*window.getTime1TextField(), "11");
        end([&] { window.getOKButton()->click(); });
        EXPECT_EQ(first.mTime.getSampleCount(), 11U);
    }
    EXPECT_EQ(second.mName, CString("renamed"));
    // The second time was not edited, so OK leaves it at 20.
    EXPECT_EQ(second.mTime.getSampleCount(), 20U);
}

TEST_F(AudioEditActionPropertiesWindowsTests, BetweenMarkersSheetKeepsTheEndAfterTheStart)
{
    // The letters give the times: A at 100, B at 200, C at 300.
    for (const char* name : {"A", "B", "C"})
        mMarkup.addMarker(sMarker(name, 100 * (UInt64) (name[0] - 'A' + 1)));
    SelectionSetBetweenMarkersSpecifiedWindow window(mWindow.get());
    window.setupWithMediaFileMetadata(mMarkup, mSettings);
    PopUpButton& start = *window.getStartMarkersPopUpButton();
    // This local name hides the fixture's end() inside this test, which does not close a sheet
    // through the host.
    PopUpButton& end = *window.getEndMarkersPopUpButton();
    // The start list leaves out the last marker and the end list the first, so every start has a
    // later end to go with it. Item i of the end list is therefore marker i + 1. Both lists are
    // filled at set-up, without opening the menus.
    EXPECT_EQ(sTitles(start), (std::vector<std::string>{"A (100)", "B (200)"}));
    EXPECT_EQ(sTitles(end), (std::vector<std::string>{"B (200)", "C (300)"}));
    auto selected = [&](const PopUpButton& popUp) { return NSPopUpButtonAdditions::indexOfSelectedItem(popUp); };
    // Joins the names of the selected pair, so "AB" means start A and end B. The one call fills
    // both pointers.
    auto markers = [&] {
        const CMarker* marker1 = nullptr;
        const CMarker* marker2 = nullptr;
        window.getSelectedMarker1(marker1, marker2);
        return sText(SettingsControls::toQString(marker1->mName + marker2->mName));
    };
    EXPECT_EQ(markers(), "AB");
    // Start B while the end shows B: the end moves to C.
    SChooserHost::sChoose(start, *start.getPopUpMenu().actions()[1]);
    // Index 1 in the end list is C, because that list begins at B.
    EXPECT_EQ(selected(end), 1);
    EXPECT_EQ(markers(), "BC");
    // End B while the start shows B: the start moves to A.
    SChooserHost::sChoose(end, *end.getPopUpMenu().actions()[0]);
    EXPECT_EQ(selected(start), 0);
    EXPECT_EQ(markers(), "AB");

    // Markers out of time order pair in time order; the markup's list stays as it was.
    CMediaFileMetadata unsorted;
    unsorted.addMarker(sMarker("five", 5 * 44100));
    unsorted.addMarker(sMarker("one", 44100));
    unsorted.addMarker(sMarker("three", 3 * 44100));
    // A second set-up on the same window has to replace the old items, which the exact lists below
    // confirm.
    window.setupWithMediaFileMetadata(unsorted, mSettings);
    EXPECT_EQ(sTitles(start), (std::vector<std::string>{"one (44100)", "three (132300)"}));
    EXPECT_EQ(sTitles(end), (std::vector<std::string>{"three (132300)", "five (220500)"}));
    SChooserHost::sChoose(end, *end.getPopUpMenu().actions()[1]);
    EXPECT_EQ(markers(), "onefive");
    // The sorting must work on a list of its own: "five" was added first and is still first in the
    // markup.
    EXPECT_EQ(unsorted.getMarkers()[0]->mName, CString("five"));
}

TEST_F(AudioEditActionPropertiesWindowsTests, NamesReachTheSheetsLiterallyAndStayAsStoredUnlessEdited)
{
    // Line breaks, sequences that formatting functions would replace, and bytes that are not valid
    // UTF-8. If a title were built by using the name as a format, the percent names would come out
    // changed.
    const char* const names[] = {"take\n1", "line\nbreak", "%@", "%1", "%u%%", "\xff\xfe bad"};
    for (const char* name : names)
        mMarkup.addMarker(sMarker(name, 10));
    auto* region = new CRegion();
    // A name no longer what was stored, once read into a text.
    region->mName = CString("\xc3(");
    // Kept to compare after OK. The name's first byte opens a two-byte UTF-8 sequence that "("
    // does not complete, so a round trip through the text field would not give the same bytes
    // back.
    CString stored = region->mName;
    region->mStartTime = sSampleTime(1);
    region->mDuration = sSampleTime(5);
    mMarkup.addRegion(region);
    AudioEditActionRegionPropertiesWindow& window = showRegion(*region);
    std::vector<std::string> titles = sTitles(sOpened(*window.getStartMarkersPopUpButton()));
    ASSERT_EQ(titles.size(), 6U);
    // Stops before the sixth name, whose invalid bytes cannot come back unchanged from a QString.
    for (size_t index = 0; index < 5; index++)
        EXPECT_EQ(titles[index], std::string(names[index]) + " (10)");
    // The name field was not edited, so OK has to leave the stored name alone and not write back
    // the field's text.
    end([&] { window.getOKButton()->click(); });
    EXPECT_EQ(region->mName, stored);

    SelectionSetBetweenMarkersSpecifiedWindow between(mWindow.get());
    between.setupWithMediaFileMetadata(mMarkup, mSettings);
    // All six markers lie at 10, so finding the third name at index 2 also relies on equal times
    // keeping the markup's order.
    EXPECT_EQ(sTitles(*between.getStartMarkersPopUpButton())[2], "%@ (10)");
}

TEST_F(AudioEditActionPropertiesWindowsTests, AHundredThousandMarkersFillThePopUps)
{
    constexpr UInt64 kCount = 100000;
    // Times run down from 100000 to 1, so the list is in reverse order and the between-markers
    // sheet has to sort all of it.
    for (UInt64 index = 0; index < kCount; index++)
        mMarkup.addMarker(sMarker("m", kCount - index));
    CRegion region;
    AudioEditActionRegionPropertiesWindow& window = showRegion(region);
    // The sheet comes up at once: its pop-ups fill only as they open.
    EXPECT_TRUE(window.getStartMarkersPopUpButton()->isEnabled());
    EXPECT_TRUE(window.getEndMarkersPopUpButton()->getPopUpMenu().actions().isEmpty());
    end([&] { window.getCancelButton()->click(); });
    SelectionSetBetweenMarkersSpecifiedWindow between(mWindow.get());
    between.setupWithMediaFileMetadata(mMarkup, mSettings);
    // This sheet fills its pop-ups at set-up, so the titles are there without opening a menu,
    // starting with the marker that was added last.
    EXPECT_EQ(sTitles(*between.getStartMarkersPopUpButton()).front(), "m (1)");
    // One less than the number of markers, because the earliest cannot be an end.
    EXPECT_EQ(between.getEndMarkersPopUpButton()->getPopUpMenu().actions().size(), (qsizetype) (kCount - 1));
}

// The program's interface over a real editor: the four units reach their sheets on its window, others stay as
// they were.
class AudioEditActionPropertiesRoutingTests : public AudioEditWindowFixture::SAudioEditWindowTest {
protected:
    // installAudioEditActionUI replaces the interface for the whole program, so the fixture's own
    // is put back for whatever runs next.
    ~AudioEditActionPropertiesRoutingTests() override { CAudioEditActionUI::setInterface(&mUI); }

    SHeard mHeard;
};

TEST_F(AudioEditActionPropertiesRoutingTests, TheFourUnitsReachTheirSheets)
{
    AudioEditWindowController* controller = openWithFrames(44100);
    ASSERT_NE(controller, nullptr);
    // Has to come before the requests below, which go through the interface installed at that
    // moment.
    installAudioEditActionUI();
    SAudioEditActionUIInfo* info = &controller->getAudioEditActionUIInfo();
    QFWindow* window = &controller->getWindow();
    // The duration, the markup and the four objects stay alive until the test ends, because the
    // requests below pass their addresses.
    CTimeInfo duration = samples(44100);
    CMediaFileMetadata markup;
    CFade fade;
    CLoop loop;
    CMarker marker;
    CRegion region;
    CAudioDisplaySettings& display = settings();
    using FAsk = std::function<void()>;
    struct SCase {
        const char* mObjectName;
        FAsk mAsk;
    };
    // Each request names no window class. The expected object name is what proves that the unit
    // reached its own sheet and not a neighbour's.
    const SCase cases[] = {
            {"audioEditActionFadePropertiesWindow", [&] {
                 CAudioEditActionFadePropertiesUI::showPropertiesSheet(info, {&display, SHeard::sAnswer, &fade,
                         &markup, &duration, 2, &mHeard});
             }},
            {"audioEditActionLoopPropertiesWindow", [&] {
                 CAudioEditActionLoopPropertiesUI::showPropertiesSheet(info, {&display, SHeard::sAnswer, &loop,
                         &markup, &duration, &mHeard});
             }},
            {"audioEditActionMarkerPropertiesWindow", [&] {
                 CAudioEditActionMarkerPropertiesUI::showPropertiesSheet(info, {&display, SHeard::sAnswer, &marker,
                         nullptr, &markup, &duration, &mHeard});
             }},
            {"audioEditActionRegionPropertiesWindow", [&] {
                 CAudioEditActionRegionPropertiesUI::showPropertiesSheet(info, {&display, SHeard::sAnswer, &region,
                         &markup, &duration, &mHeard});
             }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mObjectName);
        mHeard.mAnswers.clear();
        test.mAsk();
        // Gives the event loop a pass, so the sheet is up before it is looked for on the editor's
        // window.
        QTest::qWait(0);
        QDialog* sheet = WindowSheets::getSheet(window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sText(sheet->objectName()), test.mObjectName);
        EXPECT_EQ(info->mCurrentAudioEditActionSheetWindowController, sheet);
        // Calls the removal directly, without the button, which the sheets hide for objects the
        // markup does not hold. It answers 2 and closes the sheet, so the next unit finds the
        // window free.
        static_cast<AudioEditActionPropertiesWindow*>(sheet)->remove();
        QTest::qWait(0);
        EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{2});
    }
    // Another unit keeps its answer: cancelled on the next pass, no sheet.
    mHeard.mAnswers.clear();
    // No sheet belongs to this name, so the request must still be answered, with the cancel code
    // 1, or its caller would wait for ever.
    CAudioEditActionUI::showSheet(info, CString("AudioEditActionUnknownUI"), SHeard::sAnswer, &mHeard);
    EXPECT_EQ(WindowSheets::getSheet(window), nullptr);
    // The answer does not come within the call, so events are pumped until it arrives or the limit
    // is reached.
    mStage.pumpUntil([this] { return !mHeard.mAnswers.empty(); }, 100);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{1});
}
