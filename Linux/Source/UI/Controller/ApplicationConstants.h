// The application shell's fixed values: the session documents' file extensions (current and older), the maker's
// web address and the name of the alerts' icon. The licence and readme records belong to their window
// (TextDisplayWindowController).

#pragma once

#include "CString.h"

struct SApplicationConstants {
    static const char* const kConvertSessionFileExtension;
    static const char* const kEditSessionFileExtension;
    static const char* const kSearchSessionFileExtension;
    // Older editions' documents, still opened.
    static const char* const kLegacyConvertSessionFileExtensions[3];
    static const char* const kLegacyEditSessionFileExtensions[1];
    static const char* const kLegacySearchSessionFileExtensions[1];
};

extern const char* const gMakerWebSiteAddress;
// The maker's support site, and the product's user guide and what's-new pages (the Help menu's pages).
extern const char* const gMakerSupportSiteAddress;
extern const char* const gUsersGuideAddress;
extern const char* const gWhatsNewAddress;

// The resource under Images shown in the reporting alerts; set by the product's delegate unit.
CString sGetAlertIconName();
void sSetAlertIconName(const CString& name);
