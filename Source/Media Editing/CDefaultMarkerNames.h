// The process-wide sequence of default marker names: the base text ("unnamed" at first), then the base, a blank
// and 2, 3, ...; with an empty base the number alone. Safe from any thread (imports run on workers). Start-up
// hands the sequence to the file readers that name unnamed markers.

#pragma once

#include "CString.h"

CString sGetNextDefaultMarkerName();
// Starts the sequence again over the base (tests, and the marker-properties action).
void sResetDefaultMarkerNames(const CString& base = CString("unnamed"));
