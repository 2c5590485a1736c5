// The control groups that the settings sheets share: a duration slider with its range labels and its time field, a
// level slider with its decibel and percent fields, a fade (check box, duration, shape pop-up), and radio matrices
// whose button ids are their rows. Each group fills its controls from a value, keeps its texts in step with its
// slider, reads typed texts back into the slider (which bounds them) and collects what it shows. Every control may
// be absent: an absent one is skipped, and an absent check box counts as on.
//
// Typed texts take effect on Return and when their field loses focus, and only when they were edited, so that an
// untouched group collects exactly the values it was given. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "PopUpButton.h"
#include "ValueSlider.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class CMediaAssetProcessSettings;
class CString;
class CTimeInfo;

// How times are shown and read: a sample rate and a CTimeInfo format word.
struct STimeFormat {
    // The rate of the output's audio track 0 (44100 when it is not positive) and the app-wide time units.
    static STimeFormat forSettings(const CMediaAssetProcessSettings& settings);

    QString getText(const CTimeInfo& time) const;
    QString getText(double seconds) const;
    // A text that reads as nothing is 0 seconds.
    CTimeInfo getTime(const QString& text) const;

    Float32 mSampleRate = 44100.0F;
    UInt32 mFlags = 0;
};

namespace SettingsControls {

using Action = std::function<void()>;

QString toQString(const CString& text);
CString toCString(const QString& text);

bool isOn(const QAbstractButton* button);
void setOn(QAbstractButton* button, bool on);
void setEnabled(QWidget* control, bool enabled);
void setText(QLineEdit* field, const QString& text);
void setText(QLabel* field, const QString& text);

// The row's button on, or no button on for a row the matrix lacks.
void selectRow(QButtonGroup* matrix, int row);
// The row of the button that is on; the stored row when none is (or there is no matrix).
int getSelectedRow(const QButtonGroup* matrix, int storedRow);
void setEnabled(QButtonGroup* matrix, bool enabled);

// The user's changes, each to its action.
void onToggled(QAbstractButton* button, QObject& context, const Action& action);
void onMoved(ValueSlider* slider, const Action& action);
void onEdited(QLineEdit* field, QObject& context, const Action& action);
void onChosen(PopUpButton* button, QObject& context, const Action& action);
void onRowChosen(QButtonGroup* matrix, QObject& context, const Action& action);

// A level's texts against full scale (1.0): "-∞dB" for 0, and "-6.0dB" / "50.0%".
QString getDecibelText(double level);
QString getPercentText(double level);
// A level text read against full scale; "UNKNOWN" and what is not finite read as 0 (the slider bounds the rest).
double parseLevel(const QString& text);
// "<dB of the level> / <percent of the level>", the range label of a level slider.
QString getLevelRangeText(double level);

// A radio matrix of the titles, their rows (ids) counted from the first, named "<name>Row<n>", in the layout.
QButtonGroup* buildMatrix(QWidget& parent, QBoxLayout& layout, const char* name, const std::vector<QString>& titles,
                          int firstRow = 0);

} // namespace SettingsControls

struct STimeSliderControls {
    // Range 0 to the maximum, labelled with both ends as times, at the value.
    void setUp(double seconds, double maximum, const STimeFormat& format) const;
    void setEnabled(bool enabled) const;
    // The field shows the slider's value.
    void showText(const STimeFormat& format) const;
    // The edited field's time becomes the slider's value.
    void takeText(const STimeFormat& format) const;
    // Seconds; untouched without a slider.
    void collect(CTimeInfo& time) const;
    // Slider moves to moved, edited texts (already taken into the slider) to edited.
    void wire(QObject& context, const std::function<const STimeFormat&()>& format,
              const SettingsControls::Action& changed) const;

    // In a row of a grid: title (or the given leading control), minimum label, slider, maximum label, field; each
    // named "<name>TitleTextField", "<name>Slider", "<name>SliderMinTextField", "<name>SliderMaxTextField",
    // "<name>TextField".
    static STimeSliderControls build(QWidget& parent, QGridLayout& grid, int row, const char* name,
                                     const QString& title, QWidget* leading = nullptr);

    QPointer<QLabel> mTitleTextField;
    QPointer<ValueSlider> mSlider;
    QPointer<QLabel> mSliderMinTextField;
    QPointer<QLabel> mSliderMaxTextField;
    QPointer<QLineEdit> mTextField;
};

struct SLevelSliderControls {
    // Range 0 to 1.0 (full scale), labelled with both ends' level texts, at the level.
    void setUp(double level) const;
    void setEnabled(bool enabled) const;
    void showTexts() const;
    void collect(Float32& level) const;
    void wire(QObject& context, const SettingsControls::Action& changed) const;

    // As STimeSliderControls::build, with "<name>DBTextField" and "<name>PercentTextField" as the fields.
    static SLevelSliderControls build(QWidget& parent, QGridLayout& grid, int row, const char* name,
                                      const QString& title);

    QPointer<QLabel> mTitleTextField;
    QPointer<ValueSlider> mSlider;
    QPointer<QLabel> mSliderMinTextField;
    QPointer<QLabel> mSliderMaxTextField;
    QPointer<QLineEdit> mDBTextField;
    QPointer<QLineEdit> mPercentTextField;
};

struct SFadeControls {
    // The check box, the duration (0 to the maximum) and the pop-up of the fade-in or fade-out shapes, the type's
    // item selected (none for a type without one).
    void setUp(bool doFade, UInt32 type, double seconds, double maximum, bool isFadeIn,
               const STimeFormat& format) const;
    // The check box by enabled; the duration and the pop-up by enabled and the check box.
    void setEnabled(bool enabled) const;
    // The pop-up's type only when an item is selected.
    void collect(bool& doFade, UInt32& type, CTimeInfo& duration) const;
    void wire(QObject& context, const std::function<const STimeFormat&()>& format,
              const SettingsControls::Action& changed) const;

    // A check box leading a time row ("<name>CheckBox"), and "<name>PopUpButton" after the field.
    static SFadeControls build(QWidget& parent, QGridLayout& grid, int row, const char* name, const QString& title);

    // The fade pop-up's items: the fade table's fade-in or fade-out shapes, tagged by their menu tags.
    static void fillPopUp(PopUpButton& button, bool isFadeIn, UInt32 type);

    QPointer<QCheckBox> mCheckBox;
    STimeSliderControls mDuration;
    QPointer<PopUpButton> mPopUpButton;
};
