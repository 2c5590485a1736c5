// The object names that controllers, tests and journeys find a window's widgets by.

#pragma once

#include <QString>

namespace WidgetNames {

// The widget, named: a widget made and laid out in one expression takes its name there too.
template <typename TWidget> TWidget* named(TWidget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace WidgetNames
