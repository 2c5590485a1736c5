/*
 * Shows one registered colour as a label and a button with a colour swatch, and writes the user's
 * picks back. updateUI() fills the well from the registry. A pick takes the other way:
 * setWellColor() stores it in the view, then colorChanged() reads it from there, adds the kept
 * alpha, hands it to the registry and tells the listener. The well must therefore hold the new
 * colour before colorChanged() runs.
 */
#include "ColorRegistryColorView.h"

#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "ColorConversion.h"
#include "ColorWindowController.h"
#include "WidgetNames.h"

#include <QColorDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

using WidgetNames::named;

namespace {

// Lookup is by colour ID alone, without the group, so an ID used in two groups gets the same
// title. Letter case counts: 'Regn' and 'RegN' are different entries.
constexpr ColorWindowController::SKeyForID kLabelKeys[] = {
    {'BGCo', "windowGroupBackgroundTitle"},
    {'Back', "audioWaveformChannelGUIElementGroupBackgroundTitle"},
    {'Fade', "audioWaveformChannelGUIElementGroupFadeTitle"},
    {'FadL', "audioWaveformChannelGUIElementGroupFadeLineTitle"},
    {'FadN', "audioWaveformChannelGUIElementGroupFadeNameTitle"},
    {'Grid', "audioWaveformChannelGUIElementGroupGridTitle"},
    {'Lege', "audioWaveformChannelGUIElementGroupLegendTitle"},
    {'Loop', "audioWaveformChannelGUIElementGroupLoopTitle"},
    {'LooL', "audioWaveformChannelGUIElementGroupLoopLineTitle"},
    {'LooN', "audioWaveformChannelGUIElementGroupLoopNameTitle"},
    {'Mark', "audioWaveformChannelGUIElementGroupMarkerTitle"},
    {'MarN', "audioWaveformChannelGUIElementGroupMarkerNameTitle"},
    {'Play', "audioWaveformChannelGUIElementGroupPlayheadTitle"},
    {'Regn', "audioWaveformChannelGUIElementGroupRegionTitle"},
    {'RegL', "audioWaveformChannelGUIElementGroupRegionLineTitle"},
    {'RegN', "audioWaveformChannelGUIElementGroupRegionNameTitle"},
    {'Sele', "audioWaveformChannelGUIElementGroupSelectionTitle"},
    {'View', "audioWaveformChannelGUIElementGroupViewWindowTitle"},
    {'Wave', "audioWaveformChannelGUIElementGroupWaveformTitle"},
};

// The label ends at x 144, 8 pixels before the well, and the well ends at 232, the view's full
// width.
const QRect kLabelFrame(20, 5, 124, 13);
const QRect kWellFrame(152, 0, 80, 23);
constexpr int kSwatchInset = 6;

const CColor& sCurrentColor(CColorRegistry& registry, UInt32 groupID, UInt32 colorID)
{
    return registry.getCurrentColorSet().getColor(groupID, colorID, CColor::mClear);
}

} // namespace

// The registry is already read in the initializer list, for the alpha, so it must not be null.
ColorRegistryColorView::ColorRegistryColorView(CColorRegistry* colorRegistry, UInt32 colorGroupID, UInt32 colorID,
                                               ColorRegistryColorViewListener* listener, QWidget* parent) :
        QWidget(parent), mColorGroupID(colorGroupID), mColorID(colorID),
        mAlpha(sCurrentColor(*colorRegistry, colorGroupID, colorID).getAlpha()), mColorRegistry(colorRegistry),
        mListener(listener), mLabel(named(new QLabel(this), "colorLabel")),
        mColorWell(named(new QPushButton(this), "colorWell"))
{
    setObjectName(QStringLiteral("colorRegistryColorView"));
    setFixedSize(kWidth, kHeight);
    QString label = getLabelText(colorID);
    // An unknown ID leaves the label empty rather than showing a lone colon.
    mLabel->setText(label.isEmpty() ? label : label + QLatin1Char(':'));
    mLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabel->setFont(ColorWindowController::getSmallSystemFont(false));
    mLabel->setGeometry(kLabelFrame);
    mColorWell->setGeometry(kWellFrame);
    // The inset counts on both sides, so the 80 by 23 well gets a swatch of 68 by 11.
    mColorWell->setIconSize(kWellFrame.size() - QSize(2 * kSwatchInset, 2 * kSwatchInset));
    mColorWell->setAutoDefault(false);
    connect(mColorWell, &QPushButton::clicked, this, [this] { openColorDialog(); });
    // Has to follow setIconSize(), since the swatch is drawn at the button's icon size.
    updateUI();
}

QString ColorRegistryColorView::getLabelText(UInt32 colorID)
{
    return ColorWindowController::getLocalizedStringForID(kLabelKeys, colorID);
}

void ColorRegistryColorView::updateUI()
{
    setWellColor(ColorConversion::toQColor(sCurrentColor(*mColorRegistry, mColorGroupID, mColorID)));
}

void ColorRegistryColorView::setWellColor(const QColor& color)
{
    mWellColor = color;
    QPixmap swatch(mColorWell->iconSize());
    swatch.fill(color);
    mColorWell->setIcon(QIcon(swatch));
}

void ColorRegistryColorView::colorChanged()
{
    CColor color(CColor::kKindRGB, (Float32) mWellColor.redF(), (Float32) mWellColor.greenF(),
                 (Float32) mWellColor.blueF(), mAlpha);
    mColorRegistry->setColor(mColorGroupID, mColorID, color);
    // The well is redrawn from the stored CColor, so it shows the same conversion that updateUI()
    // would give.
    setWellColor(ColorConversion::toQColor(color));
    // The listener comes last, so that it finds the new colour in the registry.
    mListener->colorRegistryColorViewColorUpdated(*this);
}

void ColorRegistryColorView::openColorDialog()
{
    // The dialog deletes itself on close, which resets this QPointer. Non-null therefore means
    // still open, and a second click only brings that dialog forward.
    if (mColorDialog != nullptr) {
        mColorDialog->raise();
        return;
    }
    mColorDialog = new QColorDialog(mWellColor, window());
    mColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    mColorDialog->setOption(QColorDialog::ShowAlphaChannel, false);
    mColorDialog->setWindowTitle(getLabelText(mColorID));
    mColorDialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the view as context the connection ends when the view does, so a late pick cannot reach
    // a deleted row.
    connect(mColorDialog, &QColorDialog::colorSelected, this, [this](const QColor& color) {
        setWellColor(color);
        colorChanged();
    });
    mColorDialog->show();
}
