// The actions of the markup properties sheets: one fade, loop, marker (or a pair of markers) or region is edited
// in its sheet and then kept, added to the markup when it is new, or removed. A new item belongs to the action
// until it joins the markup; cancelling deletes it and ends with 'AEAc' 0, so that the session drops the undo
// state it saved. A confirmed loop, marker or region name teaches its kind's default names.

#pragma once

#include "CAudioEditAction.h"

class CFade;
class CLoop;
class CMarker;
class CRegion;
template <typename T> struct TAudioEditActionPropertiesInternals;

class CAudioEditActionFadeProperties : public CAudioEditAction {
public:
    CAudioEditActionFadeProperties(CFade* fade, SAudioEditActionContext* context);
    ~CAudioEditActionFadeProperties() override;

private:
    TAudioEditActionPropertiesInternals<CFade>* mInternals;
};

class CAudioEditActionLoopProperties : public CAudioEditAction {
public:
    CAudioEditActionLoopProperties(CLoop* loop, SAudioEditActionContext* context);
    ~CAudioEditActionLoopProperties() override;

    static CString getDefaultLoopName();

private:
    TAudioEditActionPropertiesInternals<CLoop>* mInternals;
};

class CAudioEditActionMarkerProperties : public CAudioEditAction {
public:
    // The second marker (or none) is the end of a marked selection; on OK the names learn from it.
    CAudioEditActionMarkerProperties(CMarker* marker, CMarker* secondMarker, SAudioEditActionContext* context);
    ~CAudioEditActionMarkerProperties() override;

    static CString getDefaultMarkerName();

private:
    TAudioEditActionPropertiesInternals<CMarker>* mInternals;
};

class CAudioEditActionRegionProperties : public CAudioEditAction {
public:
    CAudioEditActionRegionProperties(CRegion* region, SAudioEditActionContext* context);
    ~CAudioEditActionRegionProperties() override;

    static CString getDefaultRegionName();

private:
    TAudioEditActionPropertiesInternals<CRegion>* mInternals;
};
