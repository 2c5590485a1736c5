/*
 * Checks how COpenWithApplicationsRegistry adds, announces, saves and loads applications, using
 * small desktop entry files in the temporary folder as the applications. CRecordingHandler
 * collects the announcements, and the preference is inspected after adding or filled before
 * loading. A stored list must be in place before the first registry call, which is when it is
 * read.
 */
#include "CArray.h"
#include "CData.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "COpenWithApplicationsRegistry.h"
#include "CPreferences.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

// The registry loads once per process, so every case runs in a child process of its own.

namespace {

const SPref kOpenWithApplicationsPref("openWithApplications");

class CRecordingHandler : public CEventHandler {
public:
    // The event is named by two four-character codes, 'Cust' in the upper 32 bits and 'OWAA' in
    // the lower. The widening cast has to come before the shift.
    CRecordingHandler() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | 'OWAA', this); }
    ~CRecordingHandler() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // Keeps only the address, for comparison; it is never dereferenced.
        mApplications.push_back(event.getObjectParameter('AppO'));
        return kNoError;
    }

    std::vector<const void*> mApplications;
};

CFolderX sMakeDesktopEntry(const std::string& name)
{
    std::string path = std::string(CFolderX::getTemporaryFolder()->getPath().getCString()) + "/" + name;
    // The stream is a temporary, so the file is written and closed before its URL is made.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true %F\n";

    return CFolderX(CURLCFImplementation(CString(path.c_str()), false, 0));
}

} // namespace

// Adding the same application twice keeps both entries. The registry holds copies, as entry 0 has
// another address than editor, while the event carries the caller's own object.
TEST(COpenWithApplicationsRegistryTests, AddsAndAnnouncesApplications)
{
    EXPECT_FINISHES_WITHIN(30, {
        CRecordingHandler handler;
        CFolderX editor = sMakeDesktopEntry("editor.desktop");
        EXPECT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), 0u);
        COpenWithApplicationsRegistry::addOpenWithApplication(editor);
        COpenWithApplicationsRegistry::addOpenWithApplication(editor);
        EXPECT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), 2u);
        EXPECT_TRUE(*COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(1) == editor);
        EXPECT_NE(COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0), &editor);
        EXPECT_EQ(handler.mApplications, (std::vector<const void*>{&editor, &editor}));
        EXPECT_EQ(CPreferences::getArrayOfData(kOpenWithApplicationsPref, CString::mEmpty).getCount(), 2u);
    });
}

// Of three stored bookmarks only one loads: gone.desktop is deleted after its bookmark was taken,
// and notes.txt is an entry of type Link, not Application.
TEST(COpenWithApplicationsRegistryTests, LoadsOnlyApplicationsThatStillExist)
{
    EXPECT_FINISHES_WITHIN(30, {
        CFolderX kept = sMakeDesktopEntry("kept.desktop");
        CFolderX gone = sMakeDesktopEntry("gone.desktop");
        std::string notAnApplication = std::string(CFolderX::getTemporaryFolder()->getPath().getCString()) +
                "/notes.txt";
        std::ofstream(notAnApplication) << "[Desktop Entry]\nType=Link\n";
        TNArray<CData> stored;
        stored.add(kept.getURL().getFilesystemBookmarkData());
        stored.add(gone.getURL().getFilesystemBookmarkData());
        stored.add(CURLCFImplementation(CString(notAnApplication.c_str()), false, 0).getFilesystemBookmarkData());
        CPreferences::set(kOpenWithApplicationsPref, stored);
        std::remove(gone.getPath().getCString());

        ASSERT_EQ(COpenWithApplicationsRegistry::getOpenWithApplicationsCount(), 1u);
        EXPECT_TRUE(*COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0) == kept);
    });
}

TEST(COpenWithApplicationsRegistryDeathTests, IndexesOutOfRangeAreProgrammingErrors)
{
    // Nothing was added, so even index 0 is out of range. The empty pattern accepts any error
    // output.
    EXPECT_EXIT(COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0), testing::KilledBySignal(SIGABRT), "");
}
