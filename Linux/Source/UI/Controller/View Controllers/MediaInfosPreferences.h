// The one notification by which the media-info area and the waveform pane hear that the preferences changed: posted
// with no sender on the shared notification center, observed by every instance of both.

#pragma once

class CString;

namespace MediaInfosPreferences {

const CString& getPreferencesWereUpdatedNotificationName();
void postPreferencesWereUpdated();

} // namespace MediaInfosPreferences
