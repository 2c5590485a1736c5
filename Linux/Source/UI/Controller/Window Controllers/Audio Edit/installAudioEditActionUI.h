// Makes the editor windows the place where edit actions ask and show: each request goes to the window of its
// SAudioEditActionUIInfo, through the window's sheet host for the progress and format sheets, as a window-modal
// alert for the import and paste alerts, to the window's views for the view notices and to its controller after a
// document load. Requests this window has no sheet for yet, and a session that no window shows (no info), get the
// engine's headless answer. Called once at the application's start, before any edit action runs.

#pragma once

struct SAudioEditActionUIInfo;

void installAudioEditActionUI();
// The window's sheet host goes with the window: its controller calls this as it goes.
void releaseAudioEditActionUI(SAudioEditActionUIInfo& info);
