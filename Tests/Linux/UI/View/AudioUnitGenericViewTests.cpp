// The generic view of an effect unit over real LV2 plug-ins (the test bundles, swh's amplifier when installed):
// which control each kind of parameter gets, what each control writes, and that hostile bundles show safely and
// keep their values until a control is moved.

#include "AudioUnitGenericView.h"

#include "CAudioUnit.h"
#include "LV2TestBundles.h"
#include "PopUpButton.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Host::SAudioUnitParameterInfo;

// Rows of the controls bundle. The tests use them as parameter numbers too, in getValue and
// setParameter.
enum : int { kBypassRow = 0, kModeRow, kStepsRow, kFrequencyRow };

// A unit of the plug-in and, once asked for, its generic view.
struct SUnitView {
    // The test bundles are set up before the lookup. If the plug-in is not found, mUnit stays
    // null, so a test must check it before it calls open or getValues.
    explicit SUnitView(const char* uri)
    {
        sUseLV2TestBundles();
        if (const Host::CAudioComponent* component = sFindLV2Component(uri))
            mUnit = std::make_unique<Host::CAudioUnit>(*component);
    }
    AudioUnitGenericView& open()
    {
        mView = std::make_unique<AudioUnitGenericView>(mUnit.get());
        return *mView;
    }
    // Asks the unit and not the controls, so a test sees what was really written.
    std::vector<float> getValues() const
    {
        uint32_t count = 0;
        mUnit->getParameterCount(count);
        std::vector<float> values(count);
        for (uint32_t parameter = 0; parameter < count; parameter++)
            mUnit->getParameter(parameter, values[parameter]);
        return values;
    }
    // Relies on row n showing parameter n.
    float getValue(int row) const { return getValues()[static_cast<size_t>(row)]; }

    std::unique_ptr<Host::CAudioUnit> mUnit;
    // Declared after the unit, so it is destroyed first: the view was given a plain pointer to the
    // unit.
    std::unique_ptr<AudioUnitGenericView> mView;
};

std::vector<QString> sTitles(const PopUpButton& button)
{
    std::vector<QString> titles;
    for (const QAction* item : button.getPopUpMenu().actions())
        titles.push_back(item->text());
    return titles;
}

// Triggers the first item with this title, as a user's choice would. A title that is not in the
// menu fails the test and writes nothing.
void sChoose(const PopUpButton& button, const QString& title)
{
    for (QAction* item : button.getPopUpMenu().actions())
        if (item->text() == title)
            return item->trigger();
    ADD_FAILURE() << title.toStdString();
}

void sType(QLineEdit& field, const char* text)
{
    // With the old text selected, the first key replaces it. Return then confirms the new text,
    // which is what makes the view write it.
    field.selectAll();
    QTest::keyClicks(&field, QString::fromUtf8(text));
    QTest::keyClick(&field, Qt::Key_Return);
}

TEST(AudioUnitGenericViewTests, TheAmplifierHasOneGainRowFromMinus70To70)
{
    SUnitView unit(kSWHAmpURI);
    if (!unit.mUnit)
        GTEST_SKIP() << "swh-lv2 is not installed";
    AudioUnitGenericView& view = unit.open();
    ASSERT_EQ(view.getRowCount(), 1);
    const AudioUnitGenericView::SRow& row = view.getRow(0);
    EXPECT_EQ(row.mInfo.mSymbol, "gain");
    EXPECT_FLOAT_EQ(row.mInfo.mMinimum, -70.0f);
    EXPECT_FLOAT_EQ(row.mInfo.mMaximum, 70.0f);
    ASSERT_NE(row.mSlider, nullptr);
    EXPECT_EQ(row.mCheckBox, nullptr);
    EXPECT_EQ(row.mPopUpButton, nullptr);
    // The expected position is computed from the unit's present value, so the test assumes no
    // particular default gain.
    EXPECT_EQ(row.mSlider->value(), AudioUnitGenericView::getSliderPosition(row.mInfo, unit.getValue(0)));
}

// One control of each kind, in port order, showing the defaults.
TEST(AudioUnitGenericViewTests, TheFourKindsGiveTheirFourControls)
{
    SUnitView unit(kLV2ControlsURI);
    ASSERT_TRUE(unit.mUnit);
    AudioUnitGenericView& view = unit.open();
    ASSERT_EQ(view.getRowCount(), 4);
    struct SCase {
        int mRow;
        const char* mName;
        bool mIsCheckBox;
        bool mIsPopUp;
        int mMaximumPosition;  // slider rows
        const char* mValueText;
        const char* mUnitText;
    };
    const SCase cases[] = {
            {kBypassRow, "Bypass", true, false, 0, nullptr, ""},
            {kModeRow, "Mode", false, true, 0, nullptr, ""},
            {kStepsRow, "Steps", false, false, 10, "5", ""},
            {kFrequencyRow, "Frequency", false, false, AudioUnitGenericView::kSliderSteps, "1000.0", "Hz"},
    };
    // The pointers of a row tell its kind: a check box, a pop-up button, or a slider together with
    // a value field. The Steps slider has 10 as its highest position, one position for each whole
    // value, while Frequency uses the full kSliderSteps.
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        const AudioUnitGenericView::SRow& row = view.getRow(testCase.mRow);
        EXPECT_EQ(row.mNameTextField->text(), QString::fromLatin1(testCase.mName));
        EXPECT_EQ(row.mCheckBox != nullptr, testCase.mIsCheckBox);
        EXPECT_EQ(row.mPopUpButton != nullptr, testCase.mIsPopUp);
        bool isSlider = !testCase.mIsCheckBox && !testCase.mIsPopUp;
        // Asserted and not just expected, because the slider and the value field are dereferenced
        // below.
        ASSERT_EQ(row.mSlider != nullptr, isSlider);
        ASSERT_EQ(row.mValueTextField != nullptr, isSlider);
        if (isSlider) {
            EXPECT_EQ(row.mSlider->maximum(), testCase.mMaximumPosition);
            EXPECT_EQ(row.mValueTextField->text(), QString::fromLatin1(testCase.mValueText));
        }
        // Each row has a unit field; it is empty for a parameter without a unit.
        EXPECT_EQ(row.mUnitTextField->text(), QString::fromLatin1(testCase.mUnitText));
    }
    EXPECT_TRUE(view.getRow(kBypassRow).mCheckBox->isChecked());
    EXPECT_EQ(sTitles(*view.getRow(kModeRow).mPopUpButton),
              (std::vector<QString>{QStringLiteral("Narrow"), QStringLiteral("Middle"), QStringLiteral("Wide")}));
    EXPECT_EQ(view.getRow(kModeRow).mPopUpButton->text(), QStringLiteral("Middle"));
    EXPECT_EQ(view.getRow(kStepsRow).mSlider->value(), 5);
}

TEST(AudioUnitGenericViewTests, EachControlWritesItsKindOfValue)
{
    SUnitView unit(kLV2ControlsURI);
    ASSERT_TRUE(unit.mUnit);
    AudioUnitGenericView& view = unit.open();

    QCheckBox& bypass = *view.getRow(kBypassRow).mCheckBox;
    // The box starts checked, so three clicks write 0, 1 and 0.
    for (float expected : {0.0f, 1.0f, 0.0f}) {
        bypass.click();
        EXPECT_EQ(unit.getValue(kBypassRow), expected);
    }

    const PopUpButton& mode = *view.getRow(kModeRow).mPopUpButton;
    // The pop-up starts at Middle, so in this order each choice differs from the one before and
    // has to write a new value.
    const std::pair<const char*, float> points[] = {{"Wide", 2.0f}, {"Narrow", 0.0f}, {"Middle", 1.0f}};
    for (const auto& [title, value] : points) {
        sChoose(mode, QString::fromLatin1(title));
        EXPECT_EQ(unit.getValue(kModeRow), value) << title;
        EXPECT_EQ(mode.text(), QString::fromLatin1(title));
    }

    // Every position and every key a user may press lands on a whole value.
    QSlider& steps = *view.getRow(kStepsRow).mSlider;
    for (int position = steps.minimum(); position <= steps.maximum(); position++) {
        steps.setValue(position);
        EXPECT_EQ(unit.getValue(kStepsRow), static_cast<float>(position));
    }
    // The loop above leaves the slider at its highest position, so the keys that move it down come
    // first and have room to act.
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Home, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_End}) {
        QTest::keyClick(&steps, key);
        float value = unit.getValue(kStepsRow);
        EXPECT_EQ(value, std::round(value)) << key;
    }
    // 3.7 is rounded to 4 before it is written. The field and the slider then show the written
    // value and not the typed one.
    sType(*view.getRow(kStepsRow).mValueTextField, "3.7");
    EXPECT_EQ(unit.getValue(kStepsRow), 4.0f);
    EXPECT_EQ(view.getRow(kStepsRow).mValueTextField->text(), QStringLiteral("4"));
    EXPECT_EQ(steps.value(), 4);

    QSlider& frequency = *view.getRow(kFrequencyRow).mSlider;
    // The slider is logarithmic, so its middle is the geometric mean of the ends: the square root
    // of 20 * 20000, about 632.5, and not 10010. The tolerance is relative because the values span
    // a factor of 1000.
    const std::pair<int, double> positions[] = {
            {0, 20.0}, {AudioUnitGenericView::kSliderSteps / 2, std::sqrt(20.0 * 20000.0)},
            {AudioUnitGenericView::kSliderSteps, 20000.0}};
    for (const auto& [position, value] : positions) {
        frequency.setValue(position);
        EXPECT_NEAR(unit.getValue(kFrequencyRow), value, value * 1e-5) << position;
    }
}

// A typed value is written once confirmed; a field that only loses focus writes nothing.
TEST(AudioUnitGenericViewTests, ATypedValueIsWrittenAndAnUntouchedFieldWritesNothing)
{
    SUnitView unit(kLV2ControlsURI);
    ASSERT_TRUE(unit.mUnit);
    AudioUnitGenericView& view = unit.open();
    const AudioUnitGenericView::SRow& row = view.getRow(kFrequencyRow);
    sType(*row.mValueTextField, "440");
    EXPECT_FLOAT_EQ(unit.getValue(kFrequencyRow), 440.0f);
    // The slider follows a typed value to the position computed for it.
    EXPECT_EQ(row.mSlider->value(), AudioUnitGenericView::getSliderPosition(row.mInfo, 440.0f));
    // A refused text leaves the parameter alone, and the field goes back to the current value.
    // "inf" can be read as a number, so a test for readable numbers alone would let it through.
    for (const char* text : {"not a number", "inf"}) {
        sType(*row.mValueTextField, text);
        EXPECT_FLOAT_EQ(unit.getValue(kFrequencyRow), 440.0f) << text;
        EXPECT_EQ(row.mValueTextField->text(), QStringLiteral("440.0")) << text;
    }
    // Changes the parameter behind the view's back, so the field still shows 440.0. If losing the
    // focus wrote the field's text, it would put 440 back over the 500.
    unit.mUnit->setParameter(kFrequencyRow, 500.0f);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is sent straight to the field, so the test needs no shown window and no real
    // focus.
    QCoreApplication::sendEvent(row.mValueTextField, &focusOut);
    EXPECT_FLOAT_EQ(unit.getValue(kFrequencyRow), 500.0f);
    // The new value appears in the field after this refresh.
    view.updateValues();
    EXPECT_EQ(row.mValueTextField->text(), QStringLiteral("500.0"));
}

// Opening and refreshing show the values and write none, whatever the bundle holds.
TEST(AudioUnitGenericViewTests, OpeningChangesNoValue)
{
    for (const char* uri : {kSWHAmpURI, kLV2ControlsURI, kLV2HostileNamesURI, kLV2HostileRangesURI}) {
        SCOPED_TRACE(uri);
        SUnitView unit(uri);
        // A plug-in that is not installed is passed over, so the other bundles are still checked.
        if (!unit.mUnit)
            continue;
        // Read before the view exists, so a value written while it is being built would show as a
        // difference.
        std::vector<float> before = unit.getValues();
        unit.open().updateValues();
        std::vector<float> after = unit.getValues();
        ASSERT_EQ(after.size(), before.size());
        // The bytes are compared because == would call a NaN different from itself and would take
        // -0 for 0.
        for (size_t parameter = 0; parameter < before.size(); parameter++)
            EXPECT_EQ(std::memcmp(&after[parameter], &before[parameter], sizeof(float)), 0) << parameter;
    }
}

TEST(AudioUnitGenericViewTests, NamesAndLabelsShowAsSingleLinesOfValidText)
{
    // Each control character becomes one space, so "\r\n" gives two: "Tab and  break". A byte that
    // is not valid UTF-8 becomes the replacement character U+FFFD, whose bytes are EF BF BD.
    const std::pair<std::string, QString> cases[] = {
            {"Gain", QStringLiteral("Gain")},
            {"Two\nLines", QStringLiteral("Two Lines")},
            {"Tab\tand\r\nbreak", QStringLiteral("Tab and  break")},
            {"Bad \xFF byte", QString::fromUtf8("Bad \xEF\xBF\xBD byte")},
            {"Caf\xC3\xA9", QString::fromUtf8("Caf\xC3\xA9")},
            {"", QString()},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(AudioUnitGenericView::getDisplayText(bytes), text) << bytes;

    SUnitView unit(kLV2HostileNamesURI);
    ASSERT_TRUE(unit.mUnit);
    AudioUnitGenericView& view = unit.open();
    ASSERT_EQ(view.getRowCount(), 4);
    EXPECT_EQ(view.getRow(0).mNameTextField->text(), QStringLiteral("nameless"));
    EXPECT_EQ(view.getRow(1).mNameTextField->text(), QStringLiteral("Two Lines"));
    ASSERT_NE(view.getRow(1).mPopUpButton, nullptr);
    std::vector<QString> labels = sTitles(*view.getRow(1).mPopUpButton);
    // Asserted because both labels are read by index below.
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0], QStringLiteral("Up Down"));
    // Only the two ends of these texts are fixed. What stands between them must be free of control
    // characters and surrogates.
    for (const QString& text : {labels[1], view.getRow(2).mNameTextField->text()}) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Bad "))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" byte")) || text.endsWith(QStringLiteral(" name")))
                << text.toStdString();
        for (QChar character : text)
            EXPECT_FALSE(character.isSurrogate() || (character.category() == QChar::Other_Control));
    }
    // Unit symbols come from the bundle too and must be shown through the same conversion as names
    // and labels.
    for (int rowIndex : {2, 3}) {
        const AudioUnitGenericView::SRow& row = view.getRow(rowIndex);
        EXPECT_EQ(row.mUnitTextField->text(), AudioUnitGenericView::getDisplayText(row.mInfo.mUnitSymbol));
    }
    EXPECT_EQ(view.getRow(3).mUnitTextField->text(), QStringLiteral("wb"));
}

// Ranges the unit made usable: every slider reaches both ends and writes values within the range, finite.
TEST(AudioUnitGenericViewTests, HostileRangesGiveSlidersThatWriteFiniteValuesInRange)
{
    SUnitView unit(kLV2HostileRangesURI);
    ASSERT_TRUE(unit.mUnit);
    AudioUnitGenericView& view = unit.open();
    ASSERT_EQ(view.getRowCount(), 6);
    // A range may be a single value, so the two limits are allowed to be equal.
    for (int rowIndex = 0; rowIndex < view.getRowCount(); rowIndex++) {
        const AudioUnitGenericView::SRow& row = view.getRow(rowIndex);
        SCOPED_TRACE(row.mInfo.mSymbol);
        ASSERT_NE(row.mSlider, nullptr);
        EXPECT_LE(row.mInfo.mMinimum, row.mInfo.mMaximum);
        // The highest position comes first: moving from there to the lowest is a real change,
        // while setting a slider to the position it already has signals nothing. The loop ends at
        // the minimum, which the check after it relies on.
        for (int position : {row.mSlider->maximum(), row.mSlider->minimum()}) {
            row.mSlider->setValue(position);
            float value = unit.getValue(rowIndex);
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_GE(value, row.mInfo.mMinimum);
            EXPECT_LE(value, row.mInfo.mMaximum);
        }
        EXPECT_FLOAT_EQ(unit.getValue(rowIndex), row.mInfo.mMinimum);
    }
}

TEST(AudioUnitGenericViewTests, AtMostTheMaximumOfRowsTheRestLoggedOnce)
{
    SUnitView unit(kLV2ManyControlsURI);
    ASSERT_TRUE(unit.mUnit);
    // Created before the view is opened, since the rows are built and the message is logged while
    // it opens.
    SLogRecorder log;
    AudioUnitGenericView& view = unit.open();
    ASSERT_EQ(view.getRowCount(), static_cast<int>(Host::CAudioUnit::kMaximumParameterCount));
    EXPECT_EQ(log.countMessages("Effect parameters not shown"), 1U);
    // The message also states how many parameters were left out: the bundle's count less the
    // maximum.
    EXPECT_EQ(log.countMessages(std::to_string(kLV2ManyControlsCount - Host::CAudioUnit::kMaximumParameterCount)),
              1U);
    // The last row within the limit is still a complete one, with its name and its value text.
    const AudioUnitGenericView::SRow& last = view.getRow(view.getRowCount() - 1);
    EXPECT_EQ(last.mNameTextField->text(), QStringLiteral("Control 9999"));
    EXPECT_EQ(last.mValueTextField->text(), QStringLiteral("0.50"));
}

} // namespace
