// A run of the real program driven by a test or a benchmark, only when SONARIUM_TEST_SCRIPT is set (a normal run
// never sets it: nothing here is active then). The variable holds steps, one a line, carried out in order from the
// main loop as a user's clicks come, each waiting until what it acts on is shown and, while a modal window is up,
// is that window. WINDOW is a top-level window's object name, NAME a widget's object name in it:
//   click NAME          a shown, enabled button of that object name or title, in any window
//   click WINDOW/NAME   the named widget: a button clicked, any other widget pressed and released at its centre
//   dclick WINDOW/VIEW TEXT [@ COLUMN]  the row showing the text in a column (at any depth) double-clicked, in
//                       the column of that header title (else the first), near the start of its cell
//   select WINDOW/VIEW TEXT [@ COLUMN]  the row clicked, so selected and current
//   disclose WINDOW/VIEW TEXT  the disclosure triangle of the row showing the text clicked
//   pick WINDOW/NAME ITEM  the item of that title chosen: a combo box's item, a pop-up button's menu item (a path of
//                       titles, separated by '/'), a tab view's tab
//   menu WINDOW PATH    the enabled item of the window's menu bar at the path of titles ('&' and the shortcut text
//                       ignored), each menu's enabling run first as when it opens
//   type TEXT           the text typed into the focus widget, a key at a time
//   key SEQUENCE        the key pressed on the active window, shortcuts first, as the window system delivers it
//   choose PATH         the shown file panel chooses the path and is confirmed
//   drop WINDOW PATH    the path dropped on the top-level window of that object name
//   drag WINDOW/NAME X,Y X,Y  the left button pressed at the first point of the widget, moved in steps to the second
//                       and released there; each coordinate a fraction of the widget's width or height
//   carry WINDOW/VIEW TEXT -> WINDOW/VIEW  the row showing the text carried to the end of the other item view's
//                       rows, its drag data taken as a drop takes them ("carry refused" logged when not taken)
//   context WINDOW/NAME X,Y  the right button pressed and released at the point of the widget (fractions of its
//                       width and height), as a contextual click comes
//   popup PATH          the enabled item at the path of titles in the shown pop-up menu chosen: the menu closes,
//                       then the item is triggered, as a click on it does; each submenu's filling run first
//   find WINDOW/VIEW TEXT  waits until the item view of that object name in the window shows a row (at any
//                       depth) with the text in a column
//   wait TEXT           waits until a reachable window shows the text (a label, button, field, text view, item view
//                       row or header section)
//   logged TEXT         waits until the run has logged a message holding the text (not one of the script's own)
//   exists PATH         waits until a file or folder is at the path (one the test's driver makes)
//   pixel WINDOW/NAME X,Y  logs "pixel NAME = #rrggbb": the colour the window shows at that point of the widget
//                       (fractions of its width and height), as a grab of the window reads it
//   alert [TEXT]        waits until an alert is shown (one showing the text), and logs its texts
//   answer BUTTON       the shown alert's button of that title clicked
//   read WINDOW/NAME    logs "read NAME = TEXT": the widget's text (and "NAME toolTip = TEXT" when it has one); an
//                       item view's header, rows and row count (an outline's open rows too); a menu path's items and their enabled state; for
//                       the window's own name also "NAME frame = X Y W H" (title bar included) and "NAME screen =
//                       X Y W H" (the free part of its screen)
//   snap NAME           with SONARIUM_SCREENSHOTS set, every shown window's picture saved there as
//                       "<SONARIUM_JOURNEY>-NAME-<window>.png"; nothing without it
//   shown WINDOW        waits until the window is shown and reachable
//   gone WINDOW         waits until no such window is shown (a job's progress window once the job ended)
//   close WINDOW        the window closed, as its close box does
// The log tells the driver what happened: "Test script: WINDOW painted" once a top-level window of that object
// name has finished its first paint, "Test script: alert shown: ..." with an alert's texts, "Test script: STEP" as
// each step is taken (for a wait, once it is over) and "Test script: all steps taken" after the last. A step that
// has waited long is logged once with what is shown, for the driver's report.

#pragma once

class TestScript {
public:
    // Once, on the main thread, with the toolkit's application made; nothing without the variable.
    static void installIfAsked();
};
