/*
 * Keeps the notification's name in one static string, built on first use, so that posting and
 * observing cannot drift apart in spelling.
 */
#include "MediaInfosPreferences.h"

#include "CDictionary.h"
#include "CNotificationCenter.h"
#include "CString.h"

const CString& MediaInfosPreferences::getPreferencesWereUpdatedNotificationName()
{
    static const CString name("mediaInfosViewControllerPreferencesWereUpdatedNotification");
    return name;
}

void MediaInfosPreferences::postPreferencesWereUpdated()
{
    CNotificationCenter::mStandard.send(getPreferencesWereUpdatedNotificationName(), nullptr, CDictionary());
}
