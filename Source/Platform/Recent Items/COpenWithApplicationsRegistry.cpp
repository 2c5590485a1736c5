/*
 * Reads the stored bookmark list on the first access and from then on answers from one static list
 * in memory. Each stored entry has to resolve to a location and pass the application test to enter
 * that list. An addition skips both steps, goes to the end, and causes the whole list to be
 * written back. Entries dropped at load therefore stay in the preference until the next addition
 * rewrites it.
 */
#include "COpenWithApplicationsRegistry.h"

#include "Assertions.h"
#include "CArray.h"
#include "CData.h"
#include "CDesktopEntry.h"
#include "CEvent.h"
#include "CFolderX.h"
#include "CPreferences.h"
#include "CString.h"
#include "CURLCFImplementation.h"

namespace {

const SPref kOpenWithApplicationsPref("openWithApplications");

struct SApplications {
    SApplications() : mApplications(true) {}

    TPtrArray<CFolderX*> mApplications;
    bool mIsLoaded = false;
};

// The desktop entry is loaded only when the folder test fails.
bool sIsApplication(const CFolderX& application)
{
    Host::CDesktopEntry entry;
    return application.doesExist() || entry.load(std::string(application.getPath().getCString()));
}

void sLoad(SApplications& applications)
{
    TArray<CData> stored = CPreferences::getArrayOfData(kOpenWithApplicationsPref, CString::mEmpty);
    for (const CData& data : stored) {
        CURLCFImplementation url = CURLCFImplementation::getFilesystemURLFromBookmarkData(data, true);
        // The alias reading is a second attempt at the same bytes; an entry that neither reading
        // resolves is skipped.
        if (url.getCFURLRef() == nullptr)
            url = CURLCFImplementation::getFilesystemURLFromAliasData(data, true);
        if (url.getCFURLRef() == nullptr)
            continue;
        CFolderX* application = new CFolderX(url);
        if (sIsApplication(*application))
            applications.mApplications.add(application);
        else
            delete application;
    }
    // Raised even when the list stays empty, so that an empty preference is read once and not at
    // every access.
    applications.mIsLoaded = true;
}

SApplications& sGetApplications()
{
    static SApplications sApplications;
    // sLoad() gets the list as an argument: going through sGetApplications() while the flag is
    // still down would start the load again.
    if (!sApplications.mIsLoaded)
        sLoad(sApplications);

    return sApplications;
}

void sSave()
{
    TNArray<CData> stored;
    for (CFolderX* application : sGetApplications().mApplications)
        stored.add(application->getURL().getFilesystemBookmarkData());
    CPreferences::set(kOpenWithApplicationsPref, stored);
}

} // namespace

void COpenWithApplicationsRegistry::addOpenWithApplication(const CFolderX& application)
{
    sGetApplications().mApplications.add(new CFolderX(application));
    sSave();

    // Sent after the list and the preference are up to date, so a handler that queries the
    // registry finds the new application.
    CEvent event(kAddedEventKind);
    event.setObjectParameter(kApplicationParameter, &application);
    event.sendToRegisteredHandlers(nullptr);
}

UInt32 COpenWithApplicationsRegistry::getOpenWithApplicationsCount()
{
    return sGetApplications().mApplications.getCount();
}

CFolderX* COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(UInt32 index)
{
    AssertFailUnless(index < getOpenWithApplicationsCount());
    return sGetApplications().mApplications[index];
}
