/*
 * Builds the common frame of the plug-in interfaces and carries texts, times and menu items
 * between their controls and the settings. The functions keep no state of their own: callers pass
 * in the widgets and the times, and a time is changed in place.
 */
#include "QFPluginUIControls.h"

#include "ColorView.h"
#include "CTimeInfo.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

QString QFPluginUIControls::getLocalizedString(const char* unit, const char* key)
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(unit), CString(key)));
}

namespace {

constexpr int kLogoHeight = 20;
constexpr int kMargin = 12;
// The controls' column keeps this width in a widened window: an empty column past the controls takes the rest, so
// that a field or menu of one short value is not drawn across the whole window.
constexpr int kControlsColumnWidth = 260;
constexpr int kSpareColumn = 8;

// The outer layout has no margins, so the strip reaches the view's edges, and only the content
// below is inset. The view owns the outer layout, which in turn owns the returned one.
template <typename TLayout> TLayout& sLayOutView(QWidget& view, ColorView& logoColorView)
{
    auto* layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    logoColorView.setFixedHeight(kLogoHeight);
    layout->addWidget(&logoColorView);
    auto* content = new TLayout;
    content->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addLayout(content);
    return *content;
}

} // namespace

QGridLayout& QFPluginUIControls::layOutView(QWidget& view, ColorView& logoColorView)
{
    auto& grid = sLayOutView<QGridLayout>(view, logoColorView);
    grid.setColumnMinimumWidth(1, kControlsColumnWidth);
    grid.setColumnStretch(kSpareColumn, 1);
    return grid;
}

QVBoxLayout& QFPluginUIControls::layOutViewInColumn(QWidget& view, ColorView& logoColorView)
{
    return sLayOutView<QVBoxLayout>(view, logoColorView);
}

void QFPluginUIControls::showTime(QLineEdit& field, const CTimeInfo& time, UInt32 timeInfoFlags)
{
    field.setText(SettingsControls::toQString(time.getTimeString(timeInfoFlags)));
    // A text shown by the program does not count as the user's edit.
    field.setModified(false);
}

void QFPluginUIControls::readTime(const QLineEdit& field, CTimeInfo& time, UInt32 timeInfoFlags)
{
    time.setTimeFromString(SettingsControls::toCString(field.text()), timeInfoFlags);
}

void QFPluginUIControls::setSampleRate(std::initializer_list<CTimeInfo*> times, Float32 sampleRate)
{
    // Written as a negation so that a rate that is not a number is turned away too.
    if (!(sampleRate > 0.0f))
        return;
    for (CTimeInfo* time : times)
        time->setSampleRate(sampleRate);
}

void QFPluginUIControls::removeAllItems(PopUpButton& button)
{
    // The selection is dropped first, while its item still exists.
    button.selectItem(nullptr);
    QMenu& menu = button.getPopUpMenu();
    // actions() returns a list of its own, so removing items from the menu does not disturb the
    // loop.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        item->deleteLater();
    }
}
