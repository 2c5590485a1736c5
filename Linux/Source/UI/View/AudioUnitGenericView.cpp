/*
 * Builds a grid of controls from the unit's parameter descriptions and keeps it in step with the
 * unit, which holds the values. The constructor adds the rows, connects their signals and then
 * shows the current values. A change by the user goes through write or writeTypedValue to the
 * unit, and showValue reads back what the unit holds. Slider positions are whole numbers, so two
 * static functions convert between them and values, and must stay inverses of each other.
 */
#include "AudioUnitGenericView.h"

#include "CLogServices.h"
#include "CString.h"
#include "PopUpButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

using Host::SAudioUnitParameterInfo;

namespace {

// Whole values a slider can step through without leaving an int.
constexpr double kIntegerLimit = 1.0e8;
constexpr int kSliderMinimumWidth = 200;
constexpr int kValueFieldWidth = 80;

bool sHasFlag(const SAudioUnitParameterInfo& info, uint32_t flag)
{
    return (info.mFlags & flag) != 0;
}

// The scale uses the ratio of maximum to minimum, so a flagged parameter starting at 0 or below is
// treated as linear.
bool sIsLogarithmic(const SAudioUnitParameterInfo& info)
{
    return sHasFlag(info, SAudioUnitParameterInfo::kFlagLogarithmic) && (info.mMinimum > 0.0f) &&
           (info.mMaximum > info.mMinimum);
}

bool sIsWhole(const SAudioUnitParameterInfo& info)
{
    return sHasFlag(info, SAudioUnitParameterInfo::kFlagInteger) ||
           sHasFlag(info, SAudioUnitParameterInfo::kFlagToggled);
}

// The whole values of an integer parameter's range: the first, and how many follow it.
std::pair<int, int> sIntegerSteps(const SAudioUnitParameterInfo& info)
{
    // Rounding inwards keeps both ends inside the range: 0.5 to 3.7 gives first 1 and last 3, so
    // two steps follow the first.
    double first = std::clamp(std::ceil(static_cast<double>(info.mMinimum)), -kIntegerLimit, kIntegerLimit);
    double last = std::clamp(std::floor(static_cast<double>(info.mMaximum)), -kIntegerLimit, kIntegerLimit);
    // A range without a whole value, such as 0.2 to 0.8, gives first 1 and last 0; the difference
    // of -1 becomes 0 steps.
    return {static_cast<int>(first), static_cast<int>(std::max(0.0, last - first))};
}

QString sValueText(const SAudioUnitParameterInfo& info, float value)
{
    if (sIsWhole(info))
        return QString::number(std::lround(value));
    // A range of 0 to 1 shows two decimals, while one of 10 or wider shows one.
    int digits = ((info.mMaximum - info.mMinimum) < 10.0f) ? 2 : 1;
    return QString::number(static_cast<double>(value), 'f', digits);
}

} // namespace

AudioUnitGenericView::AudioUnitGenericView(Host::CAudioUnit* unit, QWidget* parent) : QWidget(parent), mUnit(unit)
{
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    uint32_t count = 0;
    uint32_t leftOut = 0;
    if ((mUnit != nullptr) && (mUnit->getParameterCount(count, &leftOut) == 0)) {
        mRows.reserve(count);
        for (uint32_t parameter = 0; parameter < count; parameter++) {
            SAudioUnitParameterInfo info;
            // A parameter whose description fails gets no row and leaves no gap in the grid. Row
            // index and parameter number can then differ, which is why each row keeps its own
            // mParameter.
            if (mUnit->getParameterInfo(parameter, info) == 0)
                addRow(*grid, parameter, info);
        }
    }
    if (leftOut > 0)
        CLogServices::logMessage(CString("Effect parameters not shown, past the first ") +
                                 CString(Host::CAudioUnit::kMaximumParameterCount) + CString(": ") + CString(leftOut));
    // The handlers capture the row's index, which stays valid because rows are added only during
    // construction.
    for (size_t row = 0; row < mRows.size(); row++)
        connectRow(row);
    updateValues();
}

float AudioUnitGenericView::getSliderValue(const SAudioUnitParameterInfo& info, int position)
{
    // Tested before the logarithmic case, so an integer parameter moves in even whole steps even
    // when it carries both flags.
    if (sHasFlag(info, SAudioUnitParameterInfo::kFlagInteger))
        return static_cast<float>(sIntegerSteps(info).first + position);
    double fraction = static_cast<double>(std::clamp(position, 0, kSliderSteps)) / kSliderSteps;
    double minimum = info.mMinimum;
    double maximum = info.mMaximum;
    // Equal slider distances multiply the value by equal factors: from 20 to 20000, position 500
    // gives 20 times the square root of 1000, about 632.5.
    if (sIsLogarithmic(info))
        return static_cast<float>(minimum * std::pow(maximum / minimum, fraction));
    return static_cast<float>(minimum + ((maximum - minimum) * fraction));
}

int AudioUnitGenericView::getSliderPosition(const SAudioUnitParameterInfo& info, float value)
{
    if (sHasFlag(info, SAudioUnitParameterInfo::kFlagInteger)) {
        auto [first, steps] = sIntegerSteps(info);
        double position = std::round(static_cast<double>(value)) - first;
        // Clamped while still a double, so a value far outside the range ends at the nearest end
        // of the slider instead of overflowing the int.
        return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(steps)));
    }
    double minimum = info.mMinimum;
    double maximum = info.mMaximum;
    // The negated comparison also catches limits that are not numbers. An empty range would divide
    // by zero below.
    if (!(maximum > minimum) || !std::isfinite(value))
        return 0;
    // Raising the value to the minimum first keeps the logarithm defined: a value of 0 on a scale
    // from 20 becomes 20, so fraction 0.
    double fraction = sIsLogarithmic(info) ? (std::log(std::max(static_cast<double>(value), minimum) / minimum) /
                                              std::log(maximum / minimum))
                                           : ((value - minimum) / (maximum - minimum));
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kSliderSteps));
}

QString AudioUnitGenericView::getDisplayText(const std::string& bytes)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (QChar& character : text)
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char(' ');
    return text;
}

void AudioUnitGenericView::updateValues()
{
    if (mUnit == nullptr)
        return;
    for (const SRow& row : mRows)
        showValue(row, true);
}

void AudioUnitGenericView::addRow(QGridLayout& grid, uint32_t parameter, const SAudioUnitParameterInfo& info)
{
    int rowIndex = static_cast<int>(mRows.size());
    // The reference holds only until another row is appended, since the vector may then move its
    // elements.
    SRow& row = mRows.emplace_back();
    row.mParameter = parameter;
    row.mInfo = info;
    row.mNameTextField = new QLabel(getDisplayText(info.mName), this);
    row.mNameTextField->setObjectName(QStringLiteral("nameTextField"));
    // Left to detect the format itself, the label would render a name that looks like markup as
    // rich text.
    row.mNameTextField->setTextFormat(Qt::PlainText);
    grid.addWidget(row.mNameTextField, rowIndex, 0);
    addControl(grid, row, rowIndex);
    row.mUnitTextField = new QLabel(getDisplayText(info.mUnitSymbol), this);
    row.mUnitTextField->setObjectName(QStringLiteral("unitTextField"));
    row.mUnitTextField->setTextFormat(Qt::PlainText);
    grid.addWidget(row.mUnitTextField, rowIndex, 3);
}

void AudioUnitGenericView::addControl(QGridLayout& grid, SRow& row, int rowIndex)
{
    const SAudioUnitParameterInfo& info = row.mInfo;
    if (sHasFlag(info, SAudioUnitParameterInfo::kFlagToggled)) {
        row.mCheckBox = new QCheckBox(this);
        row.mCheckBox->setObjectName(QStringLiteral("checkBox"));
        // Spans the slider and field columns, so that the unit symbols of all rows line up in
        // column 3.
        grid.addWidget(row.mCheckBox, rowIndex, 1, 1, 2);
        return;
    }
    // An enumeration without scale points has nothing to list and falls through to a slider.
    if (sHasFlag(info, SAudioUnitParameterInfo::kFlagEnumeration) && !info.mScalePoints.empty()) {
        row.mPopUpButton = new PopUpButton(this);
        row.mPopUpButton->setObjectName(QStringLiteral("popUpButton"));
        // Items stand in the order of the scale points. connectRow and showValue match the two by
        // index, so the menu must hold no other items and must not be sorted.
        for (const auto& point : info.mScalePoints)
            row.mPopUpButton->getPopUpMenu().addAction(getDisplayText(point.second));
        grid.addWidget(row.mPopUpButton, rowIndex, 1, 1, 2, Qt::AlignLeft);
        return;
    }
    row.mSlider = new QSlider(Qt::Horizontal, this);
    row.mSlider->setObjectName(QStringLiteral("slider"));
    row.mSlider->setMinimumWidth(kSliderMinimumWidth);
    if (sHasFlag(info, SAudioUnitParameterInfo::kFlagInteger)) {
        // Positions count from 0 whatever the minimum: a range of -3 to 5 becomes 0 to 8.
        row.mSlider->setRange(0, sIntegerSteps(info).second);
        // A short range would otherwise divide to a page step of 0, as 8 / 10 does.
        row.mSlider->setPageStep(std::max(1, row.mSlider->maximum() / 10));
    } else {
        row.mSlider->setRange(0, kSliderSteps);
        row.mSlider->setPageStep(kSliderSteps / 10);
    }
    row.mValueTextField = new QLineEdit(this);
    row.mValueTextField->setObjectName(QStringLiteral("valueTextField"));
    row.mValueTextField->setFixedWidth(kValueFieldWidth);
    row.mValueTextField->setAlignment(Qt::AlignRight);
    grid.addWidget(row.mSlider, rowIndex, 1);
    grid.addWidget(row.mValueTextField, rowIndex, 2);
}

void AudioUnitGenericView::connectRow(size_t rowIndex)
{
    const SRow& row = mRows[rowIndex];
    if (row.mCheckBox != nullptr)
        connect(row.mCheckBox, &QCheckBox::toggled, this, [this, rowIndex](bool on) {
            write(rowIndex, on ? 1.0f : 0.0f);
        });
    if (row.mPopUpButton != nullptr)
        connect(&row.mPopUpButton->getPopUpMenu(), &QMenu::triggered, this, [this, rowIndex](QAction* chosen) {
            const SRow& chosenRow = mRows[rowIndex];
            qsizetype point = chosenRow.mPopUpButton->getPopUpMenu().actions().indexOf(chosen);
            if (point >= 0)
                write(rowIndex, chosenRow.mInfo.mScalePoints[static_cast<size_t>(point)].first);
        });
    if (row.mSlider != nullptr) {
        connect(row.mSlider, &QSlider::valueChanged, this, [this, rowIndex](int position) {
            write(rowIndex, getSliderValue(mRows[rowIndex].mInfo, position));
        });
        connect(row.mValueTextField, &QLineEdit::editingFinished, this,
                [this, rowIndex] { writeTypedValue(rowIndex); });
    }
}

// The control the user moved stays where it is; the rest of the row follows the unit.
void AudioUnitGenericView::write(size_t rowIndex, float value)
{
    if (mUnit == nullptr)
        return;
    const SRow& row = mRows[rowIndex];
    mUnit->setParameter(row.mParameter, value);
    // If the unit turns 632.5 into 630 on a scale from 20 to 20000, the field shows 630.0 but the
    // handle stays at 500, although 630 belongs to position 499.
    showValue(row, false);
}

// Only a text the user edited, so that a field that merely loses focus writes nothing.
void AudioUnitGenericView::writeTypedValue(size_t rowIndex)
{
    const SRow& row = mRows[rowIndex];
    if ((mUnit == nullptr) || !row.mValueTextField->isModified())
        return;
    bool isNumber = false;
    // The C locale matches the decimal point that sValueText writes. Only the first word counts,
    // so "12.5 dB" is read as 12.5.
    float value = QLocale::c().toFloat(row.mValueTextField->text().trimmed().section(QLatin1Char(' '), 0, 0),
                                       &isNumber);
    if (isNumber && std::isfinite(value))
        mUnit->setParameter(row.mParameter, value);
    // Runs for rejected text too, which is thereby replaced by the unit's value.
    showValue(row, true);
}

// Callers check mUnit first, as it is used here without a test.
void AudioUnitGenericView::showValue(const SRow& row, bool showControl)
{
    // The default is what the row shows if the read leaves the variable untouched.
    float value = row.mInfo.mDefault;
    mUnit->getParameter(row.mParameter, value);
    if (row.mValueTextField != nullptr) {
        row.mValueTextField->setText(sValueText(row.mInfo, value));
        // writeTypedValue tests this flag. Without it, leaving the field would write the rounded
        // text back, 632.5 over 632.456.
        row.mValueTextField->setModified(false);
    }
    if (!showControl)
        return;
    if (row.mSlider != nullptr) {
        // Unblocked, the slider would write its coarser value back: a typed 630 moves it to
        // position 499, which stands for about 628.1.
        QSignalBlocker blocker(row.mSlider);
        row.mSlider->setValue(getSliderPosition(row.mInfo, value));
    }
    if (row.mCheckBox != nullptr) {
        QSignalBlocker blocker(row.mCheckBox);
        row.mCheckBox->setChecked(value > 0.0f);
    }
    if (row.mPopUpButton != nullptr) {
        const auto& points = row.mInfo.mScalePoints;
        // The match is exact, so a value between two points selects no item; of points with equal
        // values the first is taken.
        auto found = std::find_if(points.begin(), points.end(), [value](const auto& point) {
            return point.first == value;
        });
        QList<QAction*> items = row.mPopUpButton->getPopUpMenu().actions();
        row.mPopUpButton->selectItem((found != points.end()) ? items[found - points.begin()] : nullptr);
    }
}
