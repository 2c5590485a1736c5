/*
 * Builds rows of linked controls for times, levels and fades, and moves values between them and
 * the settings. In each row the slider holds the value: setUp() fills it, the text fields are
 * written from it, typed text is parsed back into it, and collect() reads it. wire() connects user
 * changes to an action of the caller, which also has to refresh the texts after a slider move.
 * Controls may be absent: the helpers skip null pointers, and collect() then leaves the caller's
 * value as it was. The pointer structs are cheap to copy, and the widgets belong to their Qt
 * parents.
 */
#include "SettingsControlGroups.h"

#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "FadeMenuItems.h"
#include "MenuAdditions.h"

#include <QRadioButton>

#include <cmath>
#include <cstdlib>

namespace {

// Levels run from 0 to this value, in the sliders as well as in conversions to and from text.
constexpr Float32 kFullScale = 1.0F;

QLabel* sAddLabel(QWidget& parent, QGridLayout& grid, int row, int column, const QString& name, const QString& text)
{
    // The parent widget owns the label and deletes it; the returned pointer is for access. The
    // same holds for the fields and sliders made below.
    auto* label = new QLabel(text, &parent);
    label->setObjectName(name);
    grid.addWidget(label, row, column);
    return label;
}

QLineEdit* sAddField(QWidget& parent, QGridLayout& grid, int row, int column, const QString& name)
{
    auto* field = new QLineEdit(&parent);
    field->setObjectName(name);
    field->setFixedWidth(90);
    grid.addWidget(field, row, column);
    return field;
}

ValueSlider* sAddSlider(QWidget& parent, QGridLayout& grid, int row, const QString& name)
{
    auto* slider = new ValueSlider(&parent);
    slider->setObjectName(name);
    slider->setMinimumWidth(160);
    grid.addWidget(slider, row, 2);
    return slider;
}

// Title, minimum label, slider, maximum label: the columns every slider row shares.
template <typename Controls>
void sBuildSliderColumns(Controls& controls, QWidget& parent, QGridLayout& grid, int row, const QString& name,
                         const QString& title, QWidget* leading)
{
    // A leading widget takes the title's place in column 0. No title label is made then, and later
    // calls rely on the helpers accepting its null pointer.
    if (leading != nullptr)
        grid.addWidget(leading, row, 0);
    else
        controls.mTitleTextField = sAddLabel(parent, grid, row, 0, name + QStringLiteral("TitleTextField"), title);
    // Object names grow from the row's prefix: "fade" gives "fadeSliderMinTextField", "fadeSlider"
    // and so on, so prefixes within one parent should differ.
    controls.mSliderMinTextField = sAddLabel(parent, grid, row, 1, name + QStringLiteral("SliderMinTextField"), {});
    controls.mSliderMinTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls.mSlider = sAddSlider(parent, grid, row, name + QStringLiteral("Slider"));
    controls.mSliderMaxTextField = sAddLabel(parent, grid, row, 3, name + QStringLiteral("SliderMaxTextField"), {});
}

} // namespace

STimeFormat STimeFormat::forSettings(const CMediaAssetProcessSettings& settings)
{
    STimeFormat format;
    const CFileMediaInfo& output = settings.mFileMediaInfo;
    // The first output track sets the rate. Without tracks, or with a rate that isn't above 0,
    // 44100 is used, so the format has a positive rate in either case.
    Float32 rate = (output.getAudioTrackMediaInfoCount() > 0) ? output.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(true) :
                                                                0.0F;
    format.mSampleRate = (rate > 0.0F) ? rate : 44100.0F;
    format.mFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    return format;
}

QString STimeFormat::getText(const CTimeInfo& time) const
{
    return SettingsControls::toQString(time.getTimeString(mFlags));
}

QString STimeFormat::getText(double seconds) const
{
    CTimeInfo time(static_cast<Float32>(seconds));
    // Set before the text is made, since a format may count in samples and then depends on the
    // rate.
    time.setSampleRate(mSampleRate);
    return getText(time);
}

CTimeInfo STimeFormat::getTime(const QString& text) const
{
    CTimeInfo time;
    // The rate must be known before parsing, as the text may be in a unit that depends on it.
    time.setSampleRate(mSampleRate);
    time.setTimeFromString(SettingsControls::toCString(text), mFlags);
    // Text that parses to NaN or infinity becomes 0 seconds, so no such value reaches a slider
    // through takeText().
    if (!std::isfinite(time.getSecondCount()))
        time.setSecondCount(0.0F);
    return time;
}

QString SettingsControls::toQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

CString SettingsControls::toCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

bool SettingsControls::isOn(const QAbstractButton* button)
{
    // A missing button reads as on, so a fade row without a check box still has its other controls
    // enabled.
    return (button == nullptr) || button->isChecked();
}

void SettingsControls::setOn(QAbstractButton* button, bool on)
{
    if (button != nullptr)
        button->setChecked(on);
}

void SettingsControls::setEnabled(QWidget* control, bool enabled)
{
    if (control != nullptr)
        control->setEnabled(enabled);
}

void SettingsControls::setText(QLineEdit* field, const QString& text)
{
    if (field != nullptr)
        field->setText(text);
}

void SettingsControls::setText(QLabel* field, const QString& text)
{
    if (field != nullptr)
        field->setText(text);
}

void SettingsControls::selectRow(QButtonGroup* matrix, int row)
{
    if (matrix == nullptr)
        return;
    // The row is the button's id in the group, as assigned by buildMatrix(). Checking it from code
    // emits no idClicked, so an action set with onRowChosen() doesn't run.
    QAbstractButton* button = matrix->button(row);
    if (button != nullptr) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on: a row it lacks turns every one off.
    matrix->setExclusive(false);
    for (QAbstractButton* each : matrix->buttons())
        each->setChecked(false);
    // Restored after clearing, so that the next button checked again turns the others off.
    matrix->setExclusive(true);
}

int SettingsControls::getSelectedRow(const QButtonGroup* matrix, int storedRow)
{
    // checkedId() is -1 when no button is on, as after selectRow() with a row the group lacks. The
    // stored row is then returned, so a value the matrix can't show survives being read back.
    int row = (matrix != nullptr) ? matrix->checkedId() : -1;
    return (row >= 0) ? row : storedRow;
}

void SettingsControls::setEnabled(QButtonGroup* matrix, bool enabled)
{
    if (matrix == nullptr)
        return;
    for (QAbstractButton* button : matrix->buttons())
        button->setEnabled(enabled);
}

void SettingsControls::onToggled(QAbstractButton* button, QObject& context, const Action& action)
{
    // toggled also fires when code changes the state, so setOn() on a wired button runs the action
    // if the state flips. The connection ends when context or button is destroyed.
    if (button != nullptr)
        QObject::connect(button, &QAbstractButton::toggled, &context, [action] { action(); });
}

void SettingsControls::onMoved(ValueSlider* slider, const Action& action)
{
    // There is no context object here to end the link, so whatever the action captures must stay
    // valid as long as the slider can call it.
    if (slider != nullptr)
        slider->setAction(action);
}

void SettingsControls::onEdited(QLineEdit* field, QObject& context, const Action& action)
{
    if (field == nullptr)
        return;
    QPointer<QLineEdit> guardedField(field);
    // editingFinished comes on Return and again when the field loses focus. The modified flag,
    // which typing sets and setText() clears, lets one edit run the action once: typing, Return
    // and then Tab give a single call.
    QObject::connect(field, &QLineEdit::editingFinished, &context, [guardedField, action] {
        if ((guardedField == nullptr) || !guardedField->isModified())
            return;
        // Cleared before the action, which may itself move the focus and so cause another
        // editingFinished.
        guardedField->setModified(false);
        action();
    });
}

void SettingsControls::onChosen(PopUpButton* button, QObject& context, const Action& action)
{
    // After the pop-up's own handler, which selects the chosen item.
    if (button != nullptr)
        QObject::connect(&button->getPopUpMenu(), &QMenu::triggered, &context, [action] { action(); });
}

void SettingsControls::onRowChosen(QButtonGroup* matrix, QObject& context, const Action& action)
{
    if (matrix != nullptr)
        QObject::connect(matrix, &QButtonGroup::idClicked, &context, [action] { action(); });
}

QString SettingsControls::getDecibelText(double level)
{
    return toQString(CAudioTrackMediaInfo::sGetLevelAsDecibelString(static_cast<Float32>(level), kFullScale));
}

QString SettingsControls::getPercentText(double level)
{
    return toQString(CAudioTrackMediaInfo::sGetLevelAsPercentString(static_cast<Float32>(level), kFullScale));
}

double SettingsControls::parseLevel(const QString& text)
{
    // "nan", "inf" and numbers beyond range name no level.
    if (!std::isfinite(std::strtod(text.trimmed().toUtf8().constData(), nullptr)))
        return 0.0;
    // strtod merely screens out what isn't finite: "1e999" stops above, while "-6 dB" reads as -6
    // and text without a number as 0, and both go on to the real parser here. The result is tested
    // again because it is a narrower Float32.
    Float32 level = CAudioTrackMediaInfo::sParseLevel(toCString(text), kFullScale);
    return std::isfinite(level) ? level : 0.0;
}

QString SettingsControls::getLevelRangeText(double level)
{
    return getDecibelText(level) + QStringLiteral(" / ") + getPercentText(level);
}

QButtonGroup* SettingsControls::buildMatrix(QWidget& parent, QBoxLayout& layout, const char* name,
                                            const std::vector<QString>& titles, int firstRow)
{
    // A QButtonGroup is exclusive by default, which selectRow() relies on.
    auto* matrix = new QButtonGroup(&parent);
    matrix->setObjectName(QString::fromLatin1(name));
    int row = firstRow;
    for (const QString& title : titles) {
        auto* button = new QRadioButton(title, &parent);
        button->setObjectName(QStringLiteral("%1Row%2").arg(QString::fromLatin1(name)).arg(row));
        // Ids run upwards from firstRow and are what selectRow() and getSelectedRow() work with. A
        // name of "mode" and a firstRow of 1 give "modeRow1" with id 1, then "modeRow2" with id 2.
        // firstRow mustn't be negative: getSelectedRow() takes a negative id as no selection.
        matrix->addButton(button, row++);
        layout.addWidget(button);
    }
    return matrix;
}

void STimeSliderControls::setUp(double seconds, double maximum, const STimeFormat& format) const
{
    if (mSlider != nullptr) {
        // The range is set before the value, so that the value is placed within the new range and
        // not that of an earlier setup.
        mSlider->setMinValue(0.0);
        mSlider->setMaxValue(maximum);
        mSlider->setDoubleValue(seconds);
    }
    SettingsControls::setText(mSliderMinTextField, format.getText(0.0));
    SettingsControls::setText(mSliderMaxTextField, format.getText(maximum));
    // Comes last because it reads the time back from the slider; without a slider the text field
    // is left alone.
    showText(format);
}

void STimeSliderControls::setEnabled(bool enabled) const
{
    // The casts give the pointers one common type, which the list needs. Any of them may be null.
    for (QWidget* control : {static_cast<QWidget*>(mTitleTextField), static_cast<QWidget*>(mSlider),
                             static_cast<QWidget*>(mSliderMinTextField), static_cast<QWidget*>(mSliderMaxTextField),
                             static_cast<QWidget*>(mTextField)})
        SettingsControls::setEnabled(control, enabled);
}

void STimeSliderControls::showText(const STimeFormat& format) const
{
    if (mSlider != nullptr)
        SettingsControls::setText(mTextField, format.getText(mSlider->getDoubleValue()));
}

void STimeSliderControls::takeText(const STimeFormat& format) const
{
    // The reverse of showText(). The field keeps the text as typed until showText() rewrites it in
    // the standard form.
    if ((mSlider != nullptr) && (mTextField != nullptr))
        mSlider->setDoubleValue(format.getTime(mTextField->text()).getSecondCount());
}

void STimeSliderControls::collect(CTimeInfo& time) const
{
    // Without a slider the time keeps the value the caller passed in.
    if (mSlider != nullptr)
        time.setSecondCount(static_cast<Float32>(mSlider->getDoubleValue()));
}

void STimeSliderControls::wire(QObject& context, const std::function<const STimeFormat&()>& format,
                               const SettingsControls::Action& changed) const
{
    // Moving the slider just runs the action; the text field follows when the caller's action
    // calls showText().
    SettingsControls::onMoved(mSlider, changed);
    // The connection outlives this call and perhaps this struct, so it captures a copy of the
    // pointers. The format is a function for a similar reason: it is asked at each edit and gives
    // the format in force then.
    STimeSliderControls controls = *this;
    SettingsControls::onEdited(mTextField, context, [controls, format, changed] {
        // The typed time goes into the slider before the action runs, so an action that calls
        // collect() gets the new value.
        controls.takeText(format());
        changed();
    });
}

STimeSliderControls STimeSliderControls::build(QWidget& parent, QGridLayout& grid, int row, const char* name,
                                               const QString& title, QWidget* leading)
{
    STimeSliderControls controls;
    QString prefix = QString::fromLatin1(name);
    sBuildSliderColumns(controls, parent, grid, row, prefix, title, leading);
    controls.mTextField = sAddField(parent, grid, row, 4, prefix + QStringLiteral("TextField"));
    return controls;
}

void SLevelSliderControls::setUp(double level) const
{
    if (mSlider != nullptr) {
        mSlider->setMinValue(0.0);
        mSlider->setMaxValue(kFullScale);
        mSlider->setDoubleValue(level);
    }
    // The end labels show both units, as in the text for level 0, a slash, then its percentage,
    // because the row has a field for each.
    SettingsControls::setText(mSliderMinTextField, SettingsControls::getLevelRangeText(0.0));
    SettingsControls::setText(mSliderMaxTextField, SettingsControls::getLevelRangeText(kFullScale));
    showTexts();
}

void SLevelSliderControls::setEnabled(bool enabled) const
{
    for (QWidget* control : {static_cast<QWidget*>(mTitleTextField), static_cast<QWidget*>(mSlider),
                             static_cast<QWidget*>(mSliderMinTextField), static_cast<QWidget*>(mSliderMaxTextField),
                             static_cast<QWidget*>(mDBTextField), static_cast<QWidget*>(mPercentTextField)})
        SettingsControls::setEnabled(control, enabled);
}

void SLevelSliderControls::showTexts() const
{
    if (mSlider == nullptr)
        return;
    // Both fields are written from the one slider value, so an edit in either unit shows up in the
    // other once this runs.
    SettingsControls::setText(mDBTextField, SettingsControls::getDecibelText(mSlider->getDoubleValue()));
    SettingsControls::setText(mPercentTextField, SettingsControls::getPercentText(mSlider->getDoubleValue()));
}

void SLevelSliderControls::collect(Float32& level) const
{
    if (mSlider != nullptr)
        level = static_cast<Float32>(mSlider->getDoubleValue());
}

void SLevelSliderControls::wire(QObject& context, const SettingsControls::Action& changed) const
{
    SettingsControls::onMoved(mSlider, changed);
    QPointer<ValueSlider> slider = mSlider;
    // Shared by both fields. The text is parsed with the field's suffix: "50" in the percent field
    // is read as "50%", while the decibel field passes its text unchanged. The field pointer is
    // used unchecked because onEdited() has just tested that the field exists.
    auto take = [slider, changed](QLineEdit* field, const QString& suffix) {
        if (slider != nullptr)
            slider->setDoubleValue(SettingsControls::parseLevel(field->text() + suffix));
        changed();
    };
    // Weak pointers, since the captured fields belong to their parent widget and not to the
    // connection.
    QPointer<QLineEdit> dBField = mDBTextField;
    QPointer<QLineEdit> percentField = mPercentTextField;
    SettingsControls::onEdited(mDBTextField, context, [take, dBField] { take(dBField, QString()); });
    SettingsControls::onEdited(mPercentTextField, context,
                               [take, percentField] { take(percentField, QStringLiteral("%")); });
}

SLevelSliderControls SLevelSliderControls::build(QWidget& parent, QGridLayout& grid, int row, const char* name,
                                                 const QString& title)
{
    SLevelSliderControls controls;
    QString prefix = QString::fromLatin1(name);
    sBuildSliderColumns(controls, parent, grid, row, prefix, title, nullptr);
    controls.mDBTextField = sAddField(parent, grid, row, 4, prefix + QStringLiteral("DBTextField"));
    controls.mPercentTextField = sAddField(parent, grid, row, 5, prefix + QStringLiteral("PercentTextField"));
    return controls;
}

void SFadeControls::setUp(bool doFade, UInt32 type, double seconds, double maximum, bool isFadeIn,
                          const STimeFormat& format) const
{
    SettingsControls::setOn(mCheckBox, doFade);
    // Enabled states aren't touched here; setEnabled() has to follow for the duration and the
    // pop-up to match the check box.
    mDuration.setUp(seconds, maximum, format);
    if (mPopUpButton != nullptr)
        fillPopUp(*mPopUpButton, isFadeIn, type);
}

void SFadeControls::setEnabled(bool enabled) const
{
    SettingsControls::setEnabled(mCheckBox, enabled);
    // The check box follows enabled alone, so the user can still turn the fade on; the rest also
    // needs it checked. With enabled true and the box off, the box alone is usable.
    bool controlsEnabled = enabled && SettingsControls::isOn(mCheckBox);
    mDuration.setEnabled(controlsEnabled);
    SettingsControls::setEnabled(mPopUpButton, controlsEnabled);
}

void SFadeControls::collect(bool& doFade, UInt32& type, CTimeInfo& duration) const
{
    if (mCheckBox != nullptr)
        doFade = mCheckBox->isChecked();
    // The duration is collected even when the fade is off, so the length set by the user isn't
    // lost.
    mDuration.collect(duration);
    QAction* item = (mPopUpButton != nullptr) ? mPopUpButton->getSelectedItem() : nullptr;
    // Items carry a menu tag and not the fade type itself, so the tag is translated back. With no
    // item selected the type is left as it was.
    if (item != nullptr)
        sGetFadeTypeForMenuItemTag(static_cast<UInt32>(NSMenuItemAdditions::getTag(*item)), nullptr, &type);
}

void SFadeControls::wire(QObject& context, const std::function<const STimeFormat&()>& format,
                         const SettingsControls::Action& changed) const
{
    // The check box, duration and pop-up share one action, which isn't told which of them changed
    // and so has to treat the row as a whole.
    SettingsControls::onToggled(mCheckBox, context, changed);
    mDuration.wire(context, format, changed);
    SettingsControls::onChosen(mPopUpButton, context, changed);
}

SFadeControls SFadeControls::build(QWidget& parent, QGridLayout& grid, int row, const char* name, const QString& title)
{
    SFadeControls controls;
    QString prefix = QString::fromLatin1(name);
    controls.mCheckBox = new QCheckBox(title, &parent);
    controls.mCheckBox->setObjectName(prefix + QStringLiteral("CheckBox"));
    // The check box carries the title and is passed as the leading widget, which puts it in column
    // 0 in place of a title label.
    controls.mDuration = STimeSliderControls::build(parent, grid, row, name, title, controls.mCheckBox);
    controls.mPopUpButton = new PopUpButton(&parent);
    controls.mPopUpButton->setObjectName(prefix + QStringLiteral("PopUpButton"));
    // Column 5 is the first free one: the duration row fills columns 0 to 4.
    grid.addWidget(controls.mPopUpButton, row, 5);
    return controls;
}

void SFadeControls::fillPopUp(PopUpButton& button, bool isFadeIn, UInt32 type)
{
    // Deselects first, so that the button doesn't keep hold of an action deleted in the loop
    // below.
    button.selectItem(nullptr);
    QMenu& menu = button.getPopUpMenu();
    // actions() returns a list of its own, so removing items from the menu doesn't disturb the
    // loop.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        // removeAction() doesn't delete. Actions whose parent is the menu, such as those made
        // below, are freed here; others belong to someone else and are just taken out.
        if (item->parent() == &menu)
            delete item;
    }
    for (UInt32 index = 0; index < CMediaFileMetadata::sGetFadeInfoCount(); index++) {
        bool entryIsFadeIn = false;
        UInt32 entryType = 0;
        CString name;
        UInt32 tag = 0;
        // The order matters: the direction and type are valid once getFadeInfoAtIndex() has
        // succeeded, and the last call fills in the tag used below. An entry of the other
        // direction, or one without a menu item, is skipped.
        if ((CMediaFileMetadata::getFadeInfoAtIndex(index, &entryIsFadeIn, &entryType, &name, nullptr) != kNoError) ||
            (entryIsFadeIn != isFadeIn) || (sGetFadeMenuItemInfo(entryType, &tag, nullptr, nullptr) != kNoError))
            continue;
        // Making the menu the parent is what lets the next fill delete the item.
        auto* item = new QAction(SettingsControls::toQString(name), &menu);
        NSMenuItemAdditions::setTag(*item, static_cast<int>(tag));
        menu.addAction(item);
    }
    UInt32 selectedTag = 0;
    // A type without a menu item selects nothing here, so the deselection at the start stands and
    // collect() finds no item to read.
    if (sGetFadeMenuItemInfo(type, &selectedTag, nullptr, nullptr) == kNoError)
        NSPopUpButtonAdditions::selectItemDeepWithTag(button, static_cast<int>(selectedTag));
}
