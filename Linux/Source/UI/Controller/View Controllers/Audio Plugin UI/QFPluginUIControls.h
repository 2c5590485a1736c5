// What the built-in interfaces' controls share: their layout, texts from their strings tables, times shown and
// read in the time format of the settings window, and pop-up menus rebuilt from inside their own items' actions.
// Main thread only.

#pragma once

#include "BasicTypes.h"

#include <QString>

#include <initializer_list>

class ColorView;
class CTimeInfo;
class PopUpButton;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace QFPluginUIControls {

QString getLocalizedString(const char* unit, const char* key);

// The logo strip across the top of the view and, below it within the margins, the grid of the interface's
// controls, whose second column keeps its width in a widened window.
QGridLayout& layOutView(QWidget& view, ColorView& logoColorView);
// The same with a column of controls, for the interfaces whose channel rows stack below their mode controls.
QVBoxLayout& layOutViewInColumn(QWidget& view, ColorView& logoColorView);

void showTime(QLineEdit& field, const CTimeInfo& time, UInt32 timeInfoFlags);
void readTime(const QLineEdit& field, CTimeInfo& time, UInt32 timeInfoFlags);
// Gives the times the rate of the audio being set up for, unless that rate is not above 0 (an asset without a
// file answers -40): rescaling to it would corrupt times kept in samples, so they then stay as stored.
void setSampleRate(std::initializer_list<CTimeInfo*> times, Float32 sampleRate);

// Removes every item; the items go on the next loop pass, since the one chosen may still be running its action.
void removeAllItems(PopUpButton& button);

} // namespace QFPluginUIControls
