// The windowing system's side of the program's native windows, for another party that builds inside one of them
// over a connection of its own (an effect's editor). Main thread only.

#pragma once

namespace NativeWindows {

// Returns once the windowing system has every window the program asked for, without running the event loop;
// nothing to wait for where the platform gives no X11 connection.
void synchronize();

} // namespace NativeWindows
