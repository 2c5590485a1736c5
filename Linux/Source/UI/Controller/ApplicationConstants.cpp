/*
 * Holds the application's fixed file extensions and web addresses, along with one value that can
 * change, the alert icon's name. That name is reached through a getter and a setter that take the
 * same mutex.
 */
#include "ApplicationConstants.h"

#include <mutex>

const char* const SApplicationConstants::kConvertSessionFileExtension = "sncf";
const char* const SApplicationConstants::kEditSessionFileExtension = "snef";
const char* const SApplicationConstants::kSearchSessionFileExtension = "snsf";
const char* const SApplicationConstants::kLegacyConvertSessionFileExtensions[3] = {"tycf", "rbcf", "rkcf"};
const char* const SApplicationConstants::kLegacyEditSessionFileExtensions[1] = {"rbef"};
const char* const SApplicationConstants::kLegacySearchSessionFileExtensions[1] = {"tysf"};

const char* const gMakerWebSiteAddress = "https://sonarium.invalid/";
const char* const gMakerSupportSiteAddress = "https://sonarium.invalid/support/";
const char* const gUsersGuideAddress = "https://sonarium.invalid/guide/";
const char* const gWhatsNewAddress = "https://sonarium.invalid/whats-new/";

namespace {

// Read by the reporting procedures on any thread.
std::mutex sAlertIconLock;

// Call with sAlertIconLock held, since this hands out the shared string itself.
CString& sAlertIconName()
{
    // Built on first use and never deleted, so it stays valid for threads still reporting during
    // exit.
    static CString* sName = new CString;
    return *sName;
}

} // namespace

CString sGetAlertIconName()
{
    std::lock_guard lock(sAlertIconLock);
    // The returned string is constructed before the guard unlocks.
    return sAlertIconName();
}

void sSetAlertIconName(const CString& name)
{
    std::lock_guard lock(sAlertIconLock);
    sAlertIconName() = name;
}
