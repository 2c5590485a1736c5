/*
 * Keeps a dialog's background in step with one registry shared by all panels: the constructor
 * paints the current colour and registers for the registry's change notification, whose handler
 * repaints from the colour in the notification's info.
 */
#include "QFPanel.h"

#include "CColorRegistry.h"
#include "CNotificationCenter.h"
#include "ColorConversion.h"
#include "WindowColors.h"

#include <QPalette>

namespace {

CColorRegistry* sColorRegistry = nullptr;

} // namespace

void QFPanel::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

CColorRegistry& QFPanel::getColorRegistry()
{
    return WindowColors::getColorRegistry(sColorRegistry);
}

QFPanel::QFPanel(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    CColorRegistry& registry = getColorRegistry();
    setAutoFillBackground(true);
    updateBackgroundColorWithColor(WindowColors::getBackgroundColor(registry));
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard,
            CColorRegistry::mColorChangedNotificationName, &registry);
}

void QFPanel::updateBackgroundColorWithColor(const SDrawColor& color)
{
    // Starts from the panel's present palette, so that its other colours are kept.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorConversion::toQColor(color));
    setPalette(colors);
}

void QFPanel::handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info)
{
    // An empty result means that the info gives no background colour, and the palette then stays
    // as it is.
    std::optional<SDrawColor> color = WindowColors::getChangedBackgroundColor(info);
    if (color.has_value())
        updateBackgroundColorWithColor(*color);
}
