// The entry points through which the region spotter asks the user, beside the conversion job's. Each alert hides
// the spotter's sheet and puts up an alert from the strings table "RegionSpotterUI" through the interface object
// the program installed, and returns at once; dismissing it finishes the spotter ('RSp3'). Without an installed
// interface each alert's message is logged as a warning and the spotter finishes on the next pass.

#pragma once

#include "CString.h"

class CRegionSpotter;

// What the spotter's window hands the spotter: the object that shows and hides its sheet, and its window. The
// spotter keeps a copy, during which the interface keeps both objects.
struct SRegionSpotterUIInfo {
    void* mHandler;
    void* mWindow;
};

// One alert: its key in the strings table and the placeholder with its text.
struct SRegionSpotterPrompt {
    CString mKey;
    CString mPlaceholder;
    CString mValue;
};

class CRegionSpotterUIInterface {
public:
    virtual ~CRegionSpotterUIInterface() = default;

    virtual void retainObjects(const SRegionSpotterUIInfo& info) = 0;
    virtual void releaseObjects(const SRegionSpotterUIInfo& info) = 0;
    // regionSpotterHideSheet:
    virtual void hideSheet(const SRegionSpotterUIInfo& info) = 0;
    // Its dismissal calls the spotter's finish(true).
    virtual void showAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                           const SRegionSpotterPrompt& prompt) = 0;
};

namespace RegionSpotterUI {

// Not owned; null removes it.
void setInterface(CRegionSpotterUIInterface* interface);

// The copy retains the objects; freeing it releases them.
SRegionSpotterUIInfo* copyInfo(const SRegionSpotterUIInfo& info);
void freeInfo(SRegionSpotterUIInfo* info);

// "applicationNotRunning" with "<APPNAME>".
void showRegionSpotterApplicationNotRunningAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                                                 const CString& applicationName);
// "cantFindFile" with "<FILENAME>".
void showRegionSpotterMissingFileAlert(const SRegionSpotterUIInfo& info, CRegionSpotter& spotter,
                                       const CString& fileName);

} // namespace RegionSpotterUI
