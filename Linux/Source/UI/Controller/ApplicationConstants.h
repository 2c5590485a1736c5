// The application shell's fixed values: the preference records of the licence and readme displays, the session
// documents' file extensions (current and older), the maker's web address and the name of the alerts' icon.

#pragma once

#include "CPreferences.h"

struct SApplicationConstants {
    // 1 once the user has seen (readme) or accepted (licence) this edition's text.
    static const SUInt32Pref kLicenseAgreementViewedPref;
    static const SUInt32Pref kReadMeViewedPref;

    static const char* const kConvertSessionFileExtension;
    static const char* const kEditSessionFileExtension;
    static const char* const kSearchSessionFileExtension;
    // Older editions' documents, still opened.
    static const char* const kLegacyConvertSessionFileExtensions[3];
    static const char* const kLegacyEditSessionFileExtensions[1];
    static const char* const kLegacySearchSessionFileExtensions[1];
};

extern const char* const gMakerWebSiteAddress;

// The resource under Images shown in the reporting alerts; set by the product's delegate unit.
CString sGetAlertIconName();
void sSetAlertIconName(const CString& name);
