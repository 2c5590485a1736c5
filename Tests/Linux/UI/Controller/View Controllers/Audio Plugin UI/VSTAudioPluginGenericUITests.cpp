// The VST effects' interface over the test effects: which effects open their own editor in the container and how
// it is sized, idled and closed; the generic rows (names, value texts, slider moves, programs); the fit of the view
// to the screen; and effects that answer too much or nonsense.

#include "SVSTPluginUIFixture.h"

#include "CArrayX.h"
#include "CNumber.h"
#include "PopUpButton.h"
#include "VSTPluginInterface.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdint>

namespace {

using VSTAudioPluginGenericUITest = SVSTPluginUIFixture;
using TRow = VSTAudioPluginGenericUIParameterView;

void sRunPass()
{
    Host::CRunLoop::getMain().runOnePass();
}

void sConfigure(CVSTAudioPlugin& plugin, int32_t what, intptr_t value, void* pointer = nullptr)
{
    ASSERT_EQ(plugin.dispatch(kVSTTestConfigure, what, value, pointer, 0.0F), 1);
}

// The settings as stored: the program, then every parameter's value.
std::vector<float> sSettingsOf(CVSTAudioPlugin& plugin)
{
    CDictionaryX settings = plugin.retrieveSettings();
    std::vector<float> values{(float) settings.getSInt32(CString("factoryPresetNumber"), -1)};
    CArrayX parameters = settings.getArray(CString("currentSettings"));
    for (UInt32 index = 0; index < parameters.getCount(); index++)
        values.push_back(parameters.getNumberAtIndex(index).getFloat32());
    return values;
}

QString sRowTexts(const TRow& row)
{
    return row.getLabelTextField()->text() + QLatin1Char('|') + row.getUnitsTextField()->text();
}

} // namespace

TEST_F(VSTAudioPluginGenericUITest, TheCanDoAnswerChoosesTheEffectsOwnView)
{
    const struct {
        intptr_t mCanDo;
        bool mIsOwnView;
    } cases[] = {{0xBEEF0000, true}, {0xBEEF1234, true}, {0xBEEE0000, false}, {0, false}, {1, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mCanDo);
        CVSTAudioPlugin& plugin = makePlugin("OwnView");
        sConfigure(plugin, kConfigureCanDo, test.mCanDo);
        SVSTPluginEditor& editor = edit(plugin);
        ASSERT_NE(editor.find(), nullptr);
        EXPECT_EQ(editor.find()->isUsingPluginView(), test.mIsOwnView);
        EXPECT_EQ(getDispatches(kVSTEffectEditOpen).size(), test.mIsOwnView ? 1U : 0U);
        EXPECT_EQ(editor.find()->getView() == nullptr, test.mIsOwnView);
    }
}

// Offscreen there are no X11 windows for an editor to build in, so an effect with one gets its rows.
TEST_F(VSTAudioPluginGenericUITest, AnEffectsOwnEditorNeedsNativeWindows)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CVSTAudioPlugin& plugin = makePlugin("X11Editor");
    ASSERT_TRUE(plugin.hasOwnEditor());
    SVSTPluginEditor& editor = edit(plugin);
    EXPECT_FALSE(editor.find()->isUsingPluginView());
    EXPECT_EQ(editor.find()->getParameterViews().size(), 2U);
    EXPECT_TRUE(getDispatches(kVSTEffectEditOpen).empty());
}

// Whatever the effect answers, a real rectangle sizes the container; none, or one of no height, leaves it be.
TEST_F(VSTAudioPluginGenericUITest, TheEditorRectangleSizesTheContainerWhateverTheAnswer)
{
    const struct {
        const char* mName;
        intptr_t mAnswer;
        bool mHasRect;
        int16_t mRect[4];
        bool mIsSized;
    } cases[] = {
            {"answer 0", 0, true, {0, 0, 300, 400}, true},
            {"answer 1", 1, true, {0, 0, 300, 400}, true},
            {"answer 0x1234", 0x1234, true, {0, 0, 300, 400}, true},
            {"no rectangle", 1, false, {}, false},
            {"zero height", 1, true, {20, 0, 20, 400}, false},
            {"right before left", 1, true, {0, 400, 300, 0}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mName);
        CVSTAudioPlugin& plugin = makePlugin("OwnView");
        sConfigure(plugin, kConfigureRectAnswer, test.mAnswer);
        int16_t rect[4] = {test.mRect[0], test.mRect[1], test.mRect[2], test.mRect[3]};
        sConfigure(plugin, kConfigureRect, 0, test.mHasRect ? rect : nullptr);
        SVSTPluginEditor& editor = edit(plugin, QSize(300, 200));
        ASSERT_TRUE(editor.find()->isUsingPluginView());
        if (test.mIsSized) {
            EXPECT_GE(editor.mContainer->width(), 400);
            EXPECT_EQ(editor.mContainer->height(), 300);
        } else {
            EXPECT_EQ(editor.mContainer->size(), QSize(300, 1));
        }
    }
}

// The effect's size-window request resizes the container while its own editor is open, and only then.
TEST_F(VSTAudioPluginGenericUITest, AnOwnEditorAsksForAnotherSize)
{
    constexpr int32_t kTestCallHost = 0x7E57;
    CVSTAudioPlugin& plugin = makePlugin("OwnView");
    SVSTPluginEditor& editor = edit(plugin);
    EXPECT_EQ(plugin.dispatch(kTestCallHost, kVSTHostSizeWindow, 250, nullptr, 500.0F), 1);
    EXPECT_EQ(editor.mContainer->size(), QSize(500, 250));
    editor.close();
    EXPECT_EQ(plugin.dispatch(kTestCallHost, kVSTHostSizeWindow, 100, nullptr, 600.0F), 0);
    EXPECT_EQ(editor.mContainer->size(), QSize(500, 250));
}

// One idle call a tick of a tenth of a second; closing sends one editor-close and the ticks stop.
TEST_F(VSTAudioPluginGenericUITest, AnOwnEditorIsIdledUntilItIsClosedOnce)
{
    double time = 1000.0;
    Host::CRunLoop::setCurrentTime(time);
    CVSTAudioPlugin& plugin = makePlugin("OwnView");
    SVSTPluginEditor& editor = edit(plugin);
    ASSERT_TRUE(editor.find()->isIdling());
    // A repeating timer is due again an interval after it fired.
    for (int tick = 1; tick <= 5; tick++) {
        time += VSTAudioPluginGenericUIViewController::kIdleInterval + 0.001;
        Host::CRunLoop::setCurrentTime(time);
        sRunPass();
        sRunPass();
        EXPECT_EQ(getDispatches(kVSTEffectEditIdle).size(), (size_t) tick);
    }
    editor.close();
    EXPECT_EQ(getDispatches(kVSTEffectEditClose).size(), 1U);
    Host::CRunLoop::setCurrentTime(time + 2.0);
    sRunPass();
    EXPECT_EQ(getDispatches(kVSTEffectEditIdle).size(), 5U);
    EXPECT_EQ(getDispatches(kVSTEffectEditClose).size(), 1U);
}

// An editor that does not open leaves the effect its rows.
TEST_F(VSTAudioPluginGenericUITest, AnEditorThatFailsToOpenGivesTheRows)
{
    CVSTAudioPlugin& plugin = makePlugin("OwnView");
    sConfigure(plugin, kConfigureEditOpenAnswer, 0);
    SVSTPluginEditor& editor = edit(plugin);
    EXPECT_FALSE(editor.find()->isUsingPluginView());
    EXPECT_FALSE(editor.find()->isIdling());
    EXPECT_EQ(editor.find()->getParameterViews().size(), 2U);
    editor.close();
    EXPECT_TRUE(getDispatches(kVSTEffectEditClose).empty());
}

TEST_F(VSTAudioPluginGenericUITest, RowsShowTheEffectsNamesAndTexts)
{
    CVSTAudioPlugin& plugin = makePlugin("ThreeParameters");
    SVSTPluginEditor& editor = edit(plugin);
    VSTAudioPluginGenericUIViewController& controller = *editor.find();
    EXPECT_EQ(controller.getPluginNameTextField()->text(), QStringLiteral("ThreeParameters"));
    ASSERT_EQ(controller.getParameterViews().size(), 3U);
    EXPECT_EQ(sRowTexts(editor.getRow(0)), QStringLiteral("Gain:|0.25 dB"));
    EXPECT_EQ(sRowTexts(editor.getRow(1)), QStringLiteral("Mix:|0.50 "));
    EXPECT_EQ(sRowTexts(editor.getRow(2)), QStringLiteral("Level:|0.75 %"));
    EXPECT_EQ(editor.getRow(2).getSlider()->value(), 7500);
    // The rows stack downwards in parameter order.
    EXPECT_EQ(editor.getRow(0).y(), 0);
    EXPECT_EQ(editor.getRow(2).y(), 2 * TRow::kRowHeight);
}

// A move writes the parameter and the row shows the effect's own text for it; opening wrote nothing.
TEST_F(VSTAudioPluginGenericUITest, ASliderMoveWritesTheParameter)
{
    CVSTAudioPlugin& plugin = makePlugin("ThreeParameters");
    std::vector<float> before = sSettingsOf(plugin);
    SVSTPluginEditor& editor = edit(plugin);
    EXPECT_EQ(sSettingsOf(plugin), before);
    QSlider& slider = *editor.getRow(1).getSlider();
    slider.setFocus();
    slider.triggerAction(QAbstractSlider::SliderToMinimum);
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FLOAT_EQ(plugin.getParameter(1), 0.125F);
    EXPECT_EQ(sRowTexts(editor.getRow(1)), QStringLiteral("Mix:|0.12 "));
    EXPECT_NE(sSettingsOf(plugin), before);
    EXPECT_EQ(getDispatches(kVSTEffectSetProgram).size(), 3U) << "the two names read, and the program put back";
}

// Choosing a program refreshes every row; the program current before the pop-up was filled stays current.
TEST_F(VSTAudioPluginGenericUITest, ProgramsAreChosenFromThePopUp)
{
    CVSTAudioPlugin& plugin = makePlugin("ThreeParameters");
    plugin.setProgram(1);
    forgetRecord();
    SVSTPluginEditor& editor = edit(plugin);
    PopUpButton& programs = *editor.find()->getCurrentProgramPopUpButton();
    EXPECT_TRUE(programs.isEnabled());
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(programs), 1);
    EXPECT_EQ(plugin.getProgram(), 1);
    std::vector<std::string> setPrograms = getDispatches(kVSTEffectSetProgram);
    ASSERT_FALSE(setPrograms.empty());
    EXPECT_EQ(setPrograms.back(), "2 0 1 0");
    QList<QAction*> items = programs.getPopUpMenu().actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Unity"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Half"));
    EXPECT_EQ(editor.getRow(2).getSlider()->value(), 3750);

    items[0]->trigger();
    EXPECT_EQ(plugin.getProgram(), 0);
    EXPECT_EQ(editor.getRow(0).getSlider()->value(), 2500);
    EXPECT_EQ(editor.getRow(1).getSlider()->value(), 5000);
    EXPECT_EQ(sRowTexts(editor.getRow(2)), QStringLiteral("Level:|0.75 %"));
}

// Settings installed after a preset reach the rows on the next pass, and the pop-up shows their program.
TEST_F(VSTAudioPluginGenericUITest, InstalledSettingsMoveTheRows)
{
    CVSTAudioPlugin& plugin = makePlugin("ThreeParameters");
    SVSTPluginEditor& editor = edit(plugin);
    CDictionaryX settings = plugin.retrieveSettings();
    settings.setSInt32(CString("factoryPresetNumber"), 1);
    CArrayX values;
    for (float value : {0.9F, 0.8F, 0.7F})
        values += CNumber(value);
    settings.setArray(CString("currentSettings"), values);
    ASSERT_EQ(plugin.installSettings(settings), kNoError);
    sRunPass();
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*editor.find()->getCurrentProgramPopUpButton()), 1);
    EXPECT_EQ(editor.getRow(0).getSlider()->value(), 9000);
    EXPECT_EQ(sRowTexts(editor.getRow(2)), QStringLiteral("Level:|0.70 %"));
}

// A view left on screen after its editor closed writes nothing.
TEST_F(VSTAudioPluginGenericUITest, AViewLeftAfterItsEditorClosedWritesNothing)
{
    CVSTAudioPlugin& plugin = makePlugin("ThreeParameters");
    SVSTPluginEditor& editor = edit(plugin);
    TRow& row = editor.getRow(0);
    editor.close();
    row.getSlider()->setValue(10000);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.25F);
    EXPECT_EQ(sRowTexts(row), QStringLiteral("Gain:|0.25 dB"));
}

// More rows than the screen leaves the window scroll at the largest height, the first on top; an effect without
// parameters or programs keeps the view's own height and a disabled pop-up.
TEST_F(VSTAudioPluginGenericUITest, TheViewFitsTheScreen)
{
    int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    CVSTAudioPlugin& many = makePlugin("Parameters2000", false);
    SVSTPluginEditor& tall = edit(many, QSize(300, 200));
    ASSERT_NE(tall.find(), nullptr);
    QWidget& view = *tall.find()->getView();
    EXPECT_EQ(view.height(), tall.mContainer->maximumContentSize().height());
    EXPECT_LT(view.height(), screenHeight);
    EXPECT_EQ(tall.mContainer->height(), view.height());
    QScrollArea& scroll = *tall.find()->getParametersScrollView();
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
    EXPECT_EQ(tall.getRow(0).y(), 0);
    EXPECT_EQ(tall.find()->getCurrentProgramPopUpButton()->getPopUpMenu().actions().size(), 16);

    CVSTAudioPlugin& none = makePlugin("NoParameters", false);
    SVSTPluginEditor& empty = edit(none, QSize(300, 200));
    ASSERT_NE(empty.find(), nullptr);
    EXPECT_TRUE(empty.find()->getParameterViews().empty());
    EXPECT_FALSE(empty.find()->getCurrentProgramPopUpButton()->isEnabled());
    int emptyHeight = empty.find()->getView()->height();
    CVSTAudioPlugin& three = makePlugin("ThreeParameters", false);
    SVSTPluginEditor& rows = edit(three, QSize(300, 200));
    EXPECT_EQ(rows.find()->getView()->height(), emptyHeight + 3 * TRow::kRowHeight);
    // Shown, as the settings window shows it: every row fits, nothing scrolls.
    rows.mWindow->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rows.find()->getParametersScrollView()->viewport()->height(), 3 * TRow::kRowHeight);
    EXPECT_EQ(rows.find()->getParametersScrollView()->verticalScrollBar()->maximum(), 0);
}

// Texts without their end are cut at the buffer's last byte, invalid UTF-8 shows nothing; counts beyond reason
// are capped, negative ones are none.
TEST_F(VSTAudioPluginGenericUITest, EffectsAnsweringTooMuchAreShownWithinBounds)
{
    CVSTAudioPlugin& longTexts = makePlugin("LongTexts", false);
    SVSTPluginEditor& editor = edit(longTexts);
    EXPECT_EQ(editor.getRow(0).getLabelTextField()->text(), QString(1023, QLatin1Char('A')) + QLatin1Char(':'));
    EXPECT_EQ(editor.getRow(0).getUnitsTextField()->text(),
              QString(1023, QLatin1Char('A')) + QLatin1Char(' ') + QString(1023, QLatin1Char('A')));
    EXPECT_EQ(sRowTexts(editor.getRow(1)), QStringLiteral(":| "));
    for (QAction* item : editor.find()->getCurrentProgramPopUpButton()->getPopUpMenu().actions())
        EXPECT_LE(item->text().toUtf8().size(), 1023);

    CVSTAudioPlugin& huge = makePlugin("HugeCounts", false);
    std::vector<float> before = sSettingsOf(huge);
    SVSTPluginEditor& capped = edit(huge);
    EXPECT_EQ(capped.find()->getParameterViews().size(),
              (size_t) VSTAudioPluginGenericUIViewController::kMaximumParameterRows);
    EXPECT_FALSE(capped.find()->getCurrentProgramPopUpButton()->isEnabled());
    EXPECT_TRUE(capped.find()->getCurrentProgramPopUpButton()->getPopUpMenu().actions().isEmpty());
    EXPECT_EQ(sSettingsOf(huge), before);
}

// Offscreen the packaged equalizer, whose editor needs X11 windows, is set with its rows, named as it names them.
TEST_F(VSTAudioPluginGenericUITest, AnEditorOfItsOwnIsSetThroughItsRowsOffscreen)
{
    const char* path = "/usr/lib/vst/3BandEQ-vst.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    CVSTAudioPlugin& plugin = makePluginAt(path, "3BandEQ-vst");
    ASSERT_TRUE(plugin.hasOwnEditor());
    SVSTPluginEditor& editor = edit(plugin);
    ASSERT_FALSE(editor.find()->isUsingPluginView());
    ASSERT_EQ(editor.find()->getParameterViews().size(), (size_t) plugin.getNumParameters());
    for (int index = 0; index < plugin.getNumParameters(); index++) {
        QString name = TRow::readEffectText(plugin, kVSTEffectGetParameterName, index);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(editor.getRow((size_t) index).getLabelTextField()->text(), name + QLatin1Char(':'));
    }
}
