// A run of the real program driven by a test or a benchmark, only when SONARIUM_TEST_SCRIPT is set (a normal run
// never sets it: nothing here is active then). The variable holds steps, one a line, carried out in order from the
// main loop as a user's clicks come, each waiting until what it acts on is shown and, while a modal window is up,
// is that window:
//   click NAME          a shown, enabled button of that object name or title
//   choose PATH         the shown file panel chooses the path and is confirmed
//   drop WINDOW PATH    the path dropped on the top-level window of that object name
//   find WINDOW/VIEW TEXT  waits until the item view of that object name in the window shows a row (at any
//                       depth) of the text
//   close WINDOW        the window closed, as its close box does
// The log tells the driver what happened: "Test script: WINDOW painted" once a top-level window of that object
// name has finished its first paint, and "Test script: STEP" as each step is taken (for a wait, once it is over).

#pragma once

class TestScript {
public:
    // Once, on the main thread, with the toolkit's application made; nothing without the variable.
    static void installIfAsked();
};
