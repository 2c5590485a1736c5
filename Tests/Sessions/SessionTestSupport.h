// What the session tests share: the engine started, a plain main loop, the recent documents category, the class-wide
// extensions set as the application sets them, a listener that records what a session relays, and the outside
// witness that reads a saved document (python3's plistlib).

#pragma once

#include "CAudioConvertSession.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CSessionDocument.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "ProgramRunner.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "../Media Processors/ImportFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace SessionTestSupport {

inline std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

inline std::string sCode(OSType code)
{
    return {(char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code};
}

inline CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

inline std::string sLoad(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void sSave(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
}

// The root keys of a saved document as plistlib reads them, sorted and joined by blanks; empty when it cannot.
inline std::string sWitnessRootKeys(const std::string& path)
{
    std::string keys;
    int status = sRunProgram({"python3", "-c",
                              "import plistlib, sys\n"
                              "with open(sys.argv[1], 'rb') as f:\n"
                              "    print(' '.join(sorted(plistlib.load(f).keys())), end='')\n",
                              path},
                             &keys);
    return (status == 0) ? keys : std::string();
}

inline std::string sFirstRecentDocument()
{
    return (CRecentItemsRegistry::getItemCount(CSessionDocument::kRecentItemsCategory) == 0) ? std::string() :
            sText(CRecentItemsRegistry::getItemNameAtIndex(CSessionDocument::kRecentItemsCategory, 0));
}

// One event as it reached the listener.
struct SRelayedEvent {
    OSType mKind;
    const void* mObject;
};

// The window's stand-in: records what it is given and answers with a mark, so that a relay shows in the result.
class SSessionListener : public CEventHandler {
public:
    static constexpr SError kMark = makeError('Test', 7);

    SError handleEvent(const CEvent& event) override
    {
        mEvents.push_back({event.getKind(), nullptr});
        if (mOnEvent)
            mOnEvent(event);
        return kMark;
    }
    size_t count(OSType kind) const
    {
        size_t count = 0;
        for (const SRelayedEvent& event : mEvents)
            count += (event.mKind == kind) ? 1 : 0;
        return count;
    }

    std::vector<SRelayedEvent> mEvents;
    std::function<void(const CEvent&)> mOnEvent;
};

// Records the events of some kinds that go to every registered handler, with the object parameter named and the
// sender.
class SBroadcastRecorder : public CEventHandler {
public:
    SBroadcastRecorder(std::initializer_list<OSType> kinds, OSType parameter) : mParameter(parameter)
    {
        for (OSType kind : kinds)
            CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | kind, this);
    }
    ~SBroadcastRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        mObjects.push_back(event.hasParameter(mParameter) ? event.getObjectParameter(mParameter) : nullptr);
        mSenders.push_back(event.hasParameter('SECN') ? event.getObjectParameter('SECN') : nullptr);
        if (mOnEvent)
            mOnEvent(event);
        return kNoError;
    }

    OSType mParameter;
    std::vector<OSType> mKinds;
    std::vector<const void*> mObjects;
    std::vector<const void*> mSenders;
    std::function<void(const CEvent&)> mOnEvent;
};

// The stage of every session test.
class SSessionTest : public ::testing::Test {
protected:
    SSessionTest()
    {
        sStartMediaFileRegistry();
        // Where processing settings send their outputs by default.
        if (!CFolderX::getDesktopFolder()->doesExist())
            CFolderX(*CFolderX::getDesktopFolder()).create();
        CRecentItemsRegistry::registerCategory(CSessionDocument::kRecentItemsCategory, CString("Documents"));
        CRecentItemsRegistry::clearCategory(CSessionDocument::kRecentItemsCategory);
        static bool sAreExtensionsSet = [] {
            CAudioConvertSession::setSessionFileExtension(CString("sncf"));
            for (const char* legacy : {"tycf", "rbcf", "rkcf"})
                CAudioConvertSession::addLegacySessionFileExtension(CString(legacy));
            CSearchSession::setSessionFileExtension(CString("snsf"));
            CSearchSession::addLegacySessionFileExtension(CString("tysf"));
            return true;
        }();
        (void) sAreExtensionsSet;
    }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    ImportFixtures::SMainLoop mLoop;
    STemporaryFolder mFolder;
};

} // namespace SessionTestSupport
