// The process-wide sequences of default names for new loops, markers and regions, one per kind: the base text
// ("unnamed" at first), then the base, a blank and 2, 3, ...; with an empty base the number alone. A name the user
// confirms becomes the new base and, through its trailing digits, the new number. Nothing is saved. Safe from any
// thread (imports run on workers). Start-up hands the marker sequence to the file readers that name unnamed
// markers.

#pragma once

#include "CString.h"

class CDefaultNameSequence {
public:
    // Numbers stop here, so that names repeat rather than wrap.
    static constexpr UInt32 kMaxCounter = 4294967294U;

    explicit CDefaultNameSequence(const CString& base = CString("unnamed"));
    ~CDefaultNameSequence();
    CDefaultNameSequence(const CDefaultNameSequence&) = delete;
    CDefaultNameSequence& operator=(const CDefaultNameSequence&) = delete;

    CString getNextName();
    // The name without its trailing ASCII digits and surrounding blanks becomes the base; those digits (1 when
    // there are none or they read as 0) the number the next name goes past.
    void learn(const CString& name);
    void reset(const CString& base = CString("unnamed"));

private:
    struct SInternals;
    SInternals* mInternals;
};

CDefaultNameSequence& sGetDefaultLoopNames();
CDefaultNameSequence& sGetDefaultMarkerNames();
CDefaultNameSequence& sGetDefaultRegionNames();

CString sGetNextDefaultMarkerName();
// Starts the sequence again over the base (tests).
void sResetDefaultMarkerNames(const CString& base = CString("unnamed"));
