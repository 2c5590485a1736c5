/*
 * Checks the gain and DC offset interfaces on real plug-ins: typed text, slider keys and button
 * clicks go in at the widgets, and the results are read back from the plug-in's settings, the
 * controller's own copy of them and the texts shown. Settings also travel the other way, when
 * installSettings on a plug-in must reach the controller bound to it. The two interfaces share
 * their helpers through traits, and most tests open an editor directly, while the cancel test goes
 * through the settings window. Each plug-in is declared before its editor and so outlives it.
 */
#include "Audio Plugin UI/QFDCOffsetAudioPluginUIViewController.h"
#include "Audio Plugin UI/QFGainAudioPluginUIViewController.h"
#include "SBuiltInPluginUIFixture.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "PopUpButton.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CMediaAssetArray.h"
#include "StringsTable.h"
#include "ValueSlider.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using SGainEditor = TBuiltInPluginEditor<CQFGainAudioPlugin, QFGainAudioPluginUIViewController>;
using SDCOffsetEditor = TBuiltInPluginEditor<CQFDCOffsetAudioPlugin, QFDCOffsetAudioPluginUIViewController>;

// Short names for the template instances. The settings makers take the master flag, the master
// value and the channel values; as these are function pointers, no default arguments apply and a
// call must give all three.
constexpr auto sGainSettings = sChannelValueSettings<SQFGainAudioPluginUITraits>;
constexpr auto sDCOffsetSettings = sChannelValueSettings<SQFDCOffsetAudioPluginUITraits>;
constexpr auto sGainChannels = sChannelValues<SQFGainAudioPluginUITraits>;
constexpr auto sOffsetChannels = sChannelValues<SQFDCOffsetAudioPluginUITraits>;

// The search goes through all descendants and the channel rows reuse the same object names, so
// pass the row itself as the parent to reach the field of one channel.
QLineEdit& sField(const QWidget& parent, const char* name)
{
    auto* field = parent.findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return *field;
}

std::string sText(const QWidget& parent, const char* name)
{
    return sField(parent, name).text().toStdString();
}

// With a reference level of 1.0 the level is the gain factor itself: -60 dB gives 0.001 and 12 dB
// about 3.981.
Float32 sFactorAt(double decibels)
{
    return CAudioTrackMediaInfo::sDecibelsToLevel(static_cast<Float32>(decibels), 1.0F);
}

// A gain plug-in the registry knows under a family of the tests, as the settings window asks it for presets.
class CRegisteredGainPlugin : public CQFGainAudioPlugin {
public:
    static constexpr OSType kFamily = 'TsGU';

    explicit CRegisteredGainPlugin(const CQFGainAudioPluginSettings& settings) : CQFGainAudioPlugin(settings)
    {
        // A static local is initialized once, so the family and the plug-in are registered by the
        // first instance and not again by later ones. The family goes in before the plug-in that
        // names it. The creating function returns null because the tests construct the plug-in
        // themselves.
        static const bool sRegistered = [] {
            CAudioPluginRegistry::registerAudioPluginFamily(kFamily, CString("Interface Tests"), nullptr, [] {});
            CAudioPluginRegistry::registerAudioPluginInfo(
                    kFamily, CString(kName), [](const CString&) { return true; },
                    [](const CString&, const CDictionaryX&) -> CAudioPlugin* { return nullptr; });
            return true;
        }();
        (void) sRegistered;
    }
    // Must be the family registered above, or a lookup by this plug-in's family would not lead to
    // that entry.
    OSType getFamilyID() const override { return kFamily; }
};

// Every text the interface asked of its table is there.
void sExpectNoMissingStrings(const char* unit)
{
    // Searching backwards from position 0 can match only at the start, so only keys beginning with
    // the unit's name and a colon fail; keys missing from other units are ignored.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_NE(missing.rfind(std::string(unit) + ":", 0), 0U) << missing;
}

} // namespace

// Two plug-ins of the same class with equal settings are edited at once, so a controller looked up
// by class instead of by plug-in would show.
TEST(QFAudioPluginUIBindingTests, EachPluginHasItsOwnControllerUntilItsEditorCloses)
{
    CQFGainAudioPlugin first(sGainSettings(true, 1.0F, {1.0F, 1.0F}));
    CQFGainAudioPlugin second(sGainSettings(true, 1.0F, {1.0F, 1.0F}));
    EXPECT_TRUE(first.hasEditor());
    SGainEditor firstEditor(first);
    SGainEditor secondEditor(second);
    ASSERT_NE(firstEditor.find(), nullptr);
    ASSERT_NE(secondEditor.find(), nullptr);
    EXPECT_NE(firstEditor.find(), secondEditor.find());
    EXPECT_EQ(&firstEditor.get().plugin(), &first);

    // Only the first plug-in gets 0.25, so its controller must follow while the second one's copy
    // stays at 1.0.
    EXPECT_EQ(first.installSettings(sGainSettings(true, 0.25F, {1.0F, 1.0F}).getAsDictionary()), kNoError);
    EXPECT_FLOAT_EQ(firstEditor.get().getPluginSettings().mMasterInfo.mGain, 0.25F);
    EXPECT_FLOAT_EQ(secondEditor.get().getPluginSettings().mMasterInfo.mGain, 1.0F);

    // Kept to show that closing the first editor neither removes nor replaces the second
    // controller.
    QFGainAudioPluginUIViewController* secondController = secondEditor.find();
    firstEditor.close(true);
    EXPECT_EQ(firstEditor.find(), nullptr);
    EXPECT_EQ(secondEditor.find(), secondController);

    // A settings update after the close finds no controller; the first view, still in its container, acts on
    // nothing.
    EXPECT_EQ(first.installSettings(sGainSettings(true, 0.5F, {1.0F, 1.0F}).getAsDictionary()), kNoError);
    EXPECT_FLOAT_EQ(secondEditor.get().getPluginSettings().mMasterInfo.mGain, 1.0F);
    // If the old view still reached the plug-in, the text would store about 0.251 and the Home key
    // then 0.001, instead of the 0.5 installed after the close.
    sEnter(sField(*firstEditor.mContainer, "allChannelsDBValueTextField"), "-12");
    QTest::keyClick(firstEditor.mContainer->findChild<ValueSlider*>(QStringLiteral("allChannelsSlider")), Qt::Key_Home);
    EXPECT_FLOAT_EQ(first.getPluginSettings().mMasterInfo.mGain, 0.5F);
}

TEST(QFAudioPluginUIBindingTests, CancelAfterTheEditorClosedTouchesOnlyThePlugin)
{
    SInstalledColorRegistry colors;
    CRegisteredGainPlugin plugin(sGainSettings(true, 1.0F, {1.0F, 1.0F}));
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    // Queued before the window is shown, because showSettingsForPlugin returns only once the
    // window is closed. The event loop it runs fires the timer, and the captured references stay
    // valid as this function is still waiting in that call.
    QTimer::singleShot(0, [&controller, &plugin] {
        PluginContainerView& container = *controller->getPluginContainerView();
        ASSERT_NE(SGainEditor::TUnit::sFindViewControllerForPlugin(plugin), nullptr);
        sEnter(sField(container, "allChannelsPercentValueTextField"), "50");
        // The edit reaches the plug-in at once, before any confirmation, so the 1.0 expected at
        // the end can only come from Cancel putting the earlier settings back.
        EXPECT_FLOAT_EQ(plugin.getPluginSettings().mMasterInfo.mGain, 0.5F);
        QTest::mouseClick(controller->getCancelButton(), Qt::LeftButton);
    });
    CMediaAssetArray assets;
    controller->showSettingsForPlugin(plugin, assets);
    // The controller is already gone when the call returns, yet the plug-in holds its old gain
    // again.
    EXPECT_EQ(SGainEditor::TUnit::sFindViewControllerForPlugin(plugin), nullptr);
    EXPECT_FLOAT_EQ(plugin.getPluginSettings().mMasterInfo.mGain, 1.0F);
}

// What a field shows and stores, for the master value and for a channel row.
enum class EGainField { kDecibels, kPercent };

// The master controls and the channel rows name their fields differently, so the name depends on
// both the place and the unit.
const char* sGainFieldName(bool isMaster, EGainField field)
{
    if (field == EGainField::kDecibels)
        return isMaster ? "allChannelsDBValueTextField" : "dbValueTextField";
    return isMaster ? "allChannelsPercentValueTextField" : "percentValueTextField";
}

// One typed text and its outcome: the gain factor stored in the plug-in, then the texts of both
// the decibel and the percent field, as editing one must update the other.
struct SGainEntry {
    EGainField mField;
    const char* mText;
    ECommit mCommit;
    Float32 mFactor;
    const char* mDecibels;
    const char* mPercent;
};

TEST(QFGainAudioPluginUITests, FieldsAreReadAsDecibelsOrPercentBoundedByTheSlider)
{
    // Values are limited in decibels, also when typed as percent: 0 percent has no decibels and
    // goes to the slider's -60 dB, a factor of 0.001 shown as 0.1 percent, while 20 dB stops at 12
    // dB, shown as 398.1 percent. Text without a number counts as 0, which means a factor of 1.0
    // in the decibel field but the slider's minimum in the percent field.
    const SGainEntry kEntries[] = {
            {EGainField::kPercent, "50", ECommit::kReturn, 0.5F, "-6.0", "50.0"},
            {EGainField::kPercent, "50", ECommit::kFocusLoss, 0.5F, "-6.0", "50.0"},
            {EGainField::kPercent, "0", ECommit::kReturn, sFactorAt(-60.0), "-60.0", "0.1"},
            {EGainField::kPercent, "-5", ECommit::kReturn, sFactorAt(-60.0), "-60.0", "0.1"},
            {EGainField::kDecibels, "20", ECommit::kReturn, sFactorAt(12.0), "12.0", "398.1"},
            {EGainField::kDecibels, "-6.0206", ECommit::kFocusLoss, 0.5F, "-6.0", "50.0"},
            {EGainField::kDecibels, "abc", ECommit::kReturn, 1.0F, "0.0", "100.0"},
            {EGainField::kPercent, "abc", ECommit::kReturn, sFactorAt(-60.0), "-60.0", "0.1"},
    };
    for (bool isMaster : {true, false}) {
        for (const SGainEntry& entry : kEntries) {
            // No entry expects 0.75, so an edit that never arrived cannot pass. A new plug-in and
            // editor for each entry keep the cases independent.
            CQFGainAudioPlugin plugin(sGainSettings(isMaster, 0.75F, {0.75F, 0.75F}));
            SGainEditor editor(plugin);
            QWidget& parent = isMaster ? static_cast<QWidget&>(editor.get().getAllChannelsControls())
                                       : *editor.get().getChannelViews()[1];
            const char* field = sGainFieldName(isMaster, entry.mField);
            sEnter(sField(parent, field), entry.mText, entry.mCommit);

            CQFGainAudioPluginSettings settings = plugin.getPluginSettings();
            Float32 stored = isMaster ? settings.mMasterInfo.mGain : settings.mChannelInfos[1]->mGain;
            EXPECT_NEAR(stored, entry.mFactor, 1e-6) << field << " " << entry.mText;
            // The edit was made in the second row, so the first channel must keep its value.
            if (!isMaster) {
                EXPECT_FLOAT_EQ(settings.mChannelInfos[0]->mGain, 0.75F);
            }
            EXPECT_EQ(sText(parent, sGainFieldName(isMaster, EGainField::kDecibels)), entry.mDecibels)
                    << field << " " << entry.mText;
            EXPECT_EQ(sText(parent, sGainFieldName(isMaster, EGainField::kPercent)), entry.mPercent)
                    << field << " " << entry.mText;
        }
    }
    sExpectNoMissingStrings(SQFGainAudioPluginUITraits::kUnit);
}

// Return in an untouched field must not store the text shown. The slider cannot show a NaN gain,
// so reading the field back would replace it with an ordinary number.
TEST(QFGainAudioPluginUITests, AFieldTheUserDidNotEditIsNotRead)
{
    CQFGainAudioPlugin plugin(sGainSettings(true, std::numeric_limits<Float32>::quiet_NaN(), {}));
    SGainEditor editor(plugin);
    QLineEdit& field = sField(editor.get().getView(), "allChannelsDBValueTextField");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(std::isnan(plugin.getPluginSettings().mMasterInfo.mGain));
}

// The text typed, the offset stored and the text shown afterwards, which has two decimals.
struct SDCOffsetEntry {
    const char* mText;
    Float32 mOffset;
    const char* mShown;
};

TEST(QFDCOffsetAudioPluginUITests, FieldsAreReadAsTheOffsetBoundedByTheSlider)
{
    // Offsets are limited to -1 through 1, so -2 becomes -1 and 3 becomes 1. Text without a number
    // counts as 0, and in "0.25xyz" the leading number is used and the rest dropped.
    const SDCOffsetEntry kEntries[] = {
            {"0.5", 0.5F, "0.50"},
            {"-2", -1.0F, "-1.00"},
            {"3", 1.0F, "1.00"},
            {"abc", 0.0F, "0.00"},
            {"0.25xyz", 0.25F, "0.25"},
    };
    for (bool isMaster : {true, false}) {
        for (const SDCOffsetEntry& entry : kEntries) {
            // The starting offset of 0.1 differs from every expected one, so an edit that was
            // ignored would show.
            CQFDCOffsetAudioPlugin plugin(sDCOffsetSettings(isMaster, 0.1F, {0.1F}));
            SDCOffsetEditor editor(plugin);
            QWidget& parent = isMaster ? static_cast<QWidget&>(editor.get().getAllChannelsControls())
                                       : *editor.get().getChannelViews()[0];
            const char* field = isMaster ? "allChannelsValueTextField" : "valueTextField";
            sEnter(sField(parent, field), entry.mText);

            CQFDCOffsetAudioPluginSettings settings = plugin.getPluginSettings();
            EXPECT_FLOAT_EQ(isMaster ? settings.mMasterInfo.mOffset : settings.mChannelInfos[0]->mOffset,
                            entry.mOffset)
                    << field << " " << entry.mText;
            EXPECT_EQ(sText(parent, field), entry.mShown) << field << " " << entry.mText;
        }
    }
    sExpectNoMissingStrings(SQFDCOffsetAudioPluginUITraits::kUnit);
}

// Rows: one per stored channel value whatever their number, and by hand up to 10, each new one bound to a new
// channel value that reaches the plug-in only with the next change.
TEST(QFChannelValueAudioPluginUITests, RowsAreMadeAtSetupAndByTheAddButtonUpToTen)
{
    {
        CQFDCOffsetAudioPlugin plugin{CDictionaryX()};
        // The plug-in's own channels replaced by the settings structure's default, which has none.
        plugin.setSettings(CQFDCOffsetAudioPluginSettings().getAsDictionary());
        SDCOffsetEditor editor(plugin);
        editor.get().channelIndependentSelected();
        ASSERT_TRUE(editor.get().getChannelViews().empty());
        // Taken with no rows present, so the growth after the click is exactly one row.
        int height = editor.get().getView().height();
        sClick(editor.get().getChannelIndependentAddChannelButton());
        ASSERT_EQ(editor.get().getChannelViews().size(), 1U);
        // The new channel is in the controller's copy with an offset of 0, while the plug-in still
        // has no channel: adding a row hands nothing over.
        EXPECT_EQ(sOffsetChannels(editor.get().getPluginSettings()), std::vector<Float32>{0.0F});
        EXPECT_EQ(plugin.getPluginSettings().mChannelInfos.getCount(), 0U);
        EXPECT_EQ(editor.get().getView().height(), height + editor.get().getChannelViews()[0]->sizeHint().height());
        // The container has to grow along with the view, or the new row would be cut off.
        EXPECT_EQ(editor.mContainer->height(), editor.get().getView().height());
    }
    CQFGainAudioPlugin plugin{CDictionaryX()};
    SGainEditor editor(plugin);
    editor.get().channelIndependentSelected();
    // The button is checked before each click, so it must still be enabled with nine rows and is
    // disabled only after the tenth. Channel numbers shown to the user start at 1.
    for (UInt32 count = 1; count <= 10; count++) {
        ASSERT_TRUE(editor.get().getChannelIndependentAddChannelButton()->isEnabled()) << count;
        sClick(editor.get().getChannelIndependentAddChannelButton());
        ASSERT_EQ(editor.get().getChannelViews().size(), count);
        auto& row = static_cast<QFGainAudioPluginUIChannelView&>(*editor.get().getChannelViews().back());
        EXPECT_EQ(row.getChannelNumberTextField().text(), QString::number(count));
        EXPECT_EQ(sText(row, "dbValueTextField"), "0.0");
    }
    EXPECT_FALSE(editor.get().getChannelIndependentAddChannelButton()->isEnabled());
    // A new gain channel starts at a factor of 1.0, the 0.0 dB seen in its row, where a new offset
    // starts at 0.
    EXPECT_EQ(sGainChannels(editor.get().getPluginSettings()), std::vector<Float32>(10, 1.0F));

    // Ten limits only what the button adds: twelve stored channels all get rows when the editor
    // opens, but no more can be added by hand.
    CQFGainAudioPlugin many(sGainSettings(false, 1.0F, std::vector<Float32>(12, 0.5F)));
    SGainEditor manyEditor(many);
    EXPECT_EQ(manyEditor.get().getChannelViews().size(), 12U);
    EXPECT_FALSE(manyEditor.get().getChannelIndependentAddChannelButton()->isEnabled());

    // Rows made at setup have a higher limit of their own, so 100 stored channels do not give 100
    // rows.
    CQFGainAudioPlugin tooMany(sGainSettings(false, 1.0F, std::vector<Float32>(100, 0.5F)));
    SGainEditor tooManyEditor(tooMany);
    EXPECT_EQ(tooManyEditor.get().getChannelViews().size(), QFAudioPluginViewController::kMaxChannelViewsMade);
}

TEST(QFChannelValueAudioPluginUITests, TheModeButtonsHandOverOnlyTheMasterFlag)
{
    // Three different values, so that channels swapped or overwritten by a mode change would show.
    const std::vector<Float32> kChannels = {0.5F, 2.0F, 0.25F};
    CQFGainAudioPlugin plugin(sGainSettings(true, 0.75F, kChannels));
    SGainEditor editor(plugin);
    QFGainAudioPluginUIViewController& controller = editor.get();
    // Checks the controls and the plug-in together. Exactly one group can be edited, the master
    // slider or the rows with their add button, and apart from the master flag the plug-in's
    // values are those it started with.
    auto expectMode = [&](bool allChannels) {
        EXPECT_EQ(controller.getAllChannelsRadioButton()->isChecked(), allChannels);
        EXPECT_EQ(controller.getChannelIndependentRadioButton()->isChecked(), !allChannels);
        EXPECT_EQ(controller.getChannelIndependentAddChannelButton()->isEnabled(), !allChannels);
        EXPECT_EQ(controller.getAllChannelsControls().getSlider().isEnabled(), allChannels);
        for (QFAudioPluginUIChannelView* row : controller.getChannelViews())
            EXPECT_EQ(row->findChild<QLineEdit*>(QStringLiteral("dbValueTextField"))->isEnabled(), !allChannels);
        CQFGainAudioPluginSettings settings = plugin.getPluginSettings();
        EXPECT_EQ(settings.mUseMasterGain, allChannels);
        EXPECT_FLOAT_EQ(settings.mMasterInfo.mGain, 0.75F);
        EXPECT_EQ(sGainChannels(settings), kChannels);
    };
    expectMode(true);
    EXPECT_EQ(controller.getAllChannelsRadioButton()->text(), QStringLiteral("All Channels"));
    // There and back again, as the change to one mode must not spoil the values used by the other.
    sClick(controller.getChannelIndependentRadioButton());
    expectMode(false);
    sClick(controller.getAllChannelsRadioButton());
    expectMode(true);
}

// New settings rebuild the copy's channel values: the rows follow them instead of pointing at freed ones.
TEST(QFChannelValueAudioPluginUITests, RowsFollowNewSettingsChannelValues)
{
    CQFGainAudioPlugin plugin(sGainSettings(false, 1.0F, {0.5F, 0.5F, 0.5F, 0.5F}));
    SGainEditor editor(plugin);
    QFGainAudioPluginUIViewController& controller = editor.get();
    ASSERT_EQ(controller.getChannelViews().size(), 4U);
    // The height with four rows is the base for the later checks, which count rows more or fewer
    // than four.
    int fourRowsHeight = controller.getView().height();
    int rowHeight = controller.getChannelViews()[0]->sizeHint().height();

    // Fewer channels than before: two of the four rows go, and the view shrinks by their height.
    EXPECT_EQ(plugin.installSettings(sGainSettings(false, 1.0F, {0.25F, 0.25F}).getAsDictionary()), kNoError);
    ASSERT_EQ(controller.getChannelViews().size(), 2U);
    EXPECT_EQ(controller.getView().height(), fourRowsHeight - 2 * rowHeight);
    EXPECT_EQ(sText(*controller.getChannelViews()[1], "percentValueTextField"), "25.0");
    // Moves a row that outlived the change. Its new value must reach the second of the new
    // channels, giving 0.25 and 0.001, which shows that the row is bound to the current copy.
    QTest::keyClick(controller.getChannelViews()[1]->findChild<ValueSlider*>(), Qt::Key_Home);
    EXPECT_EQ(sGainChannels(plugin.getPluginSettings()), (std::vector<Float32>{0.25F, sFactorAt(-60.0)}));

    // More channels than rows: from two rows to six, two above the four-row base, and all of them
    // show the new factor of 2.0 as 200.0 percent.
    EXPECT_EQ(plugin.installSettings(sGainSettings(false, 1.0F, std::vector<Float32>(6, 2.0F)).getAsDictionary()),
              kNoError);
    ASSERT_EQ(controller.getChannelViews().size(), 6U);
    EXPECT_EQ(controller.getView().height(), fourRowsHeight + 2 * rowHeight);
    for (QFAudioPluginUIChannelView* row : controller.getChannelViews())
        EXPECT_EQ(sText(*row, "percentValueTextField"), "200.0");
    // The last row was made by the update, not at setup, and must be bound as well: 0 dB stores
    // 1.0 in the sixth channel only.
    sEnter(sField(*controller.getChannelViews()[5], "dbValueTextField"), "0");
    EXPECT_EQ(sGainChannels(plugin.getPluginSettings()), (std::vector<Float32>{2.0F, 2.0F, 2.0F, 2.0F, 2.0F, 1.0F}));

    // An open editor adds rows for new settings only up to ten, although twelve values arrive; an
    // editor opened on twelve makes all twelve. The master flag in the new settings also switches
    // the mode shown.
    EXPECT_EQ(plugin.installSettings(sGainSettings(true, 1.0F, std::vector<Float32>(12, 1.0F)).getAsDictionary()),
              kNoError);
    EXPECT_EQ(controller.getChannelViews().size(), 10U);
    EXPECT_TRUE(controller.isAllChannelsSelected());
}
