// The controls of an effect unit that brings no view of its own: one row per parameter, in order, with the
// parameter's name, its control and its value with the unit's symbol. A toggled parameter gets a check box, an
// enumeration a pop-up of its scale points' labels, every other one a slider (whole steps for an integer, a
// logarithmic scale for a logarithmic one over a range above 0) beside a field in which its value can be typed.
//
// Every change the user makes is written to the unit at once and the row shows what the unit then holds (clamped,
// rounded); showing values never writes one, so opening the view leaves the unit as it was. Names and labels are
// shown as single lines whatever bytes they hold. At most CAudioUnit::kMaximumParameterCount rows; the rest are
// logged once. The unit must outlive the view, or the view be detached from it first. Main thread only.

#pragma once

#include "CAudioUnit.h"

#include <QWidget>

#include <vector>

class PopUpButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

class AudioUnitGenericView : public QWidget {
public:
    // The slider positions of a parameter that is not an integer.
    static constexpr int kSliderSteps = 1000;

    struct SRow {
        uint32_t mParameter = 0;
        Host::SAudioUnitParameterInfo mInfo;
        QLabel* mNameTextField = nullptr;
        // One of the three.
        QSlider* mSlider = nullptr;
        QCheckBox* mCheckBox = nullptr;
        PopUpButton* mPopUpButton = nullptr;
        // Slider rows only.
        QLineEdit* mValueTextField = nullptr;
        QLabel* mUnitTextField = nullptr;
    };

    explicit AudioUnitGenericView(Host::CAudioUnit* unit, QWidget* parent = nullptr);

    int getRowCount() const { return static_cast<int>(mRows.size()); }
    const SRow& getRow(int row) const { return mRows[static_cast<size_t>(row)]; }
    // The value that a slider position stands for, and the position of a value.
    static float getSliderValue(const Host::SAudioUnitParameterInfo& info, int position);
    static int getSliderPosition(const Host::SAudioUnitParameterInfo& info, float value);
    // Single line text of a name or label: invalid UTF-8 replaced, line breaks and other control characters
    // as spaces.
    static QString getDisplayText(const std::string& bytes);

    // Every row shows the unit's value again (after a preset or other settings were installed).
    void updateValues();
    // From now on the controls write nothing and the rows stay as they are: for a view left on screen after its
    // editor closed, whose unit may go before the view does.
    void detachFromUnit() { mUnit = nullptr; }

private:
    void addRow(QGridLayout& grid, uint32_t parameter, const Host::SAudioUnitParameterInfo& info);
    void addControl(QGridLayout& grid, SRow& row, int rowIndex);
    void connectRow(size_t rowIndex);
    void write(size_t rowIndex, float value);
    void writeTypedValue(size_t rowIndex);
    void showValue(const SRow& row, bool showControl);

    Host::CAudioUnit* mUnit;
    std::vector<SRow> mRows;
};
