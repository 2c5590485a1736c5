// One row of the colour window: the label of a registered colour and a well showing the registry's current colour
// for it. Clicking the well opens a colour dialog; the colour chosen there goes into the registry's current set
// (which saves itself and announces the change) with the alpha the colour had when the row was made, since the
// dialog offers no transparency and whatever alpha a pick brings is dropped. Main thread only.

#pragma once

#include "BasicTypes.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QWidget>

class CColorRegistry;
class ColorRegistryColorView;
class QLabel;
class QPushButton;

class ColorRegistryColorViewListener {
public:
    virtual ~ColorRegistryColorViewListener() = default;

    // The user changed the view's colour.
    virtual void colorRegistryColorViewColorUpdated(ColorRegistryColorView& view) = 0;
};

class ColorRegistryColorView : public QWidget {
public:
    static constexpr int kWidth = 232;
    static constexpr int kHeight = 23;

    // The registry and the listener are not owned.
    ColorRegistryColorView(CColorRegistry* colorRegistry, UInt32 colorGroupID, UInt32 colorID,
                           ColorRegistryColorViewListener* listener, QWidget* parent = nullptr);

    // The well shows the registry's current colour again.
    void updateUI();
    // The well's action: its colour, with the kept alpha, into the registry.
    void colorChanged();
    // What a pick in the colour dialog does to the well before its action.
    void setWellColor(const QColor& color);

    UInt32 getColorGroupID() const { return mColorGroupID; }
    UInt32 getColorID() const { return mColorID; }
    Float32 getAlpha() const { return mAlpha; }
    const QColor& getWellColor() const { return mWellColor; }
    QLabel* getLabel() const { return mLabel; }
    QPushButton* getColorWell() const { return mColorWell; }
    // The dialog the well opened, while it is open.
    QColorDialog* getColorDialog() const { return mColorDialog; }

    // The label's text for a colour ID: empty for one the window does not know.
    static QString getLabelText(UInt32 colorID);

private:
    void openColorDialog();

    UInt32 mColorGroupID;
    UInt32 mColorID;
    Float32 mAlpha;
    CColorRegistry* mColorRegistry;
    ColorRegistryColorViewListener* mListener;
    QLabel* mLabel;
    QPushButton* mColorWell;
    QColor mWellColor;
    QPointer<QColorDialog> mColorDialog;
};
