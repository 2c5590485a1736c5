// The applications the user chose for opening processed or found files, in the order they were added, kept in
// the preference "openWithApplications" as bookmark data. On this desktop an application is a ".desktop" entry
// (or an application folder). Adding one announces it to the registered handlers with 'OWAA' (object parameter
// 'AppO': the caller's folder object). Main thread only.

#pragma once

#include "BasicTypes.h"

class CFolderX;

class COpenWithApplicationsRegistry {
public:
    static constexpr OSType kAddedEventKind = 'OWAA';
    static constexpr OSType kApplicationParameter = 'AppO';

    // An application already in the list is added again.
    static void addOpenWithApplication(const CFolderX& application);
    static UInt32 getOpenWithApplicationsCount();
    // The registry's own object; an index at or past the count is a programming error.
    static CFolderX* getOpenWithApplicationAtIndex(UInt32 index);
};
