/*
 * Exercises the base session through a subclass whose reading and writing do nothing, so what is
 * tested is naming, the held file, the modified flag and the settings. Names depend on whether the
 * file exists when they are asked for, and some tests therefore create real files in the temporary
 * folder. Changes of the flag are observed through a handler that records the events it gets, and
 * settings are checked as copies that merge into what the session already holds.
 */
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CSession.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class CTestSession : public CSession {
public:
    using CSession::CSession;

    SError handleEvent(const CEvent& event) override { return CEvent::kNotHandledError; }
    SError readFromFile() override { return kNoError; }
    SError writeToFile() override { return kNoError; }
    CString getFileExtension() const override { return CString("sncf"); }
};

class CRecordingHandler : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        // 99 is neither of the two flag values, so a parameter that was not delivered would stand
        // out in the recorded list.
        UInt32 value = 99;
        event.getParameter(CSession::kDirtyParameter, 'magn', sizeof(value), &value);
        mEvents.push_back({event.getClassAndKind(), value});
        return kNoError;
    }

    std::vector<std::pair<UInt64, UInt32>> mEvents;
};

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// Without create, the result merely names a path in the temporary folder. With it, the stream is a
// temporary that closes at the end of the statement, so the file is complete on return.
CFileX sMakeFile(const char* name, bool create)
{
    CFileX file(*CFolderX::getTemporaryFolder(), CString(name), 0);
    if (create)
        std::ofstream(std::string(file.getURL().getFilesystemPath().getCString())) << "document";

    return file;
}

} // namespace

TEST(CSessionTests, UntitledSessionsNameThemselvesUntitled)
{
    CTestSession session;
    EXPECT_EQ(sUTF8(session.getFileName()), "Untitled.sncf");
    EXPECT_EQ(sUTF8(session.getName()), "Untitled");
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getEventHandler(), nullptr);
    EXPECT_EQ(session.getSettings().getCount(), 0u);
    EXPECT_FALSE(session.getFile().doesExist());
}

TEST(CSessionTests, AFileThatDoesNotExistYetStaysUntitled)
{
    CFileX file = sMakeFile("Later Session.sncf", false);
    CTestSession session(file);
    EXPECT_EQ(sUTF8(session.getName()), "Untitled");
    EXPECT_TRUE(session.getFile() == file);

    std::ofstream(std::string(file.getURL().getFilesystemPath().getCString())) << "saved";
    // The session was given no new file; its name changes because the file has come into existence
    // since the first question.
    EXPECT_EQ(sUTF8(session.getName()), "Later Session");
    EXPECT_EQ(sUTF8(session.getFileName()), "Later Session.sncf");
    file.remove();
}

TEST(CSessionTests, HoldsItsDocumentOpenAndMovesToNewFiles)
{
    CFileX first = sMakeFile("First.sncf", true);
    CFileX second = sMakeFile("Second.snsf", true);
    {
        // The inner block destroys the session, and with it the hold on the second file, before
        // the files are removed.
        CTestSession session(first);
        EXPECT_EQ(sUTF8(session.getName()), "First");
        EXPECT_EQ(sUTF8(session.getFileName()), "First.sncf");
        session.setFile(second);
        EXPECT_EQ(sUTF8(session.getName()), "Second");
        EXPECT_EQ(sUTF8(session.getFileName()), "Second.snsf");
        EXPECT_TRUE(session.getFile() == second);
        // A copy of the held file is closed.
        EXPECT_FALSE(session.getFile().isOpen());
    }
    first.remove();
    second.remove();
}

TEST(CSessionTests, EverySetDirtyIsAnnounced)
{
    CTestSession session;
    // This first call has no handler to tell, and must still set the flag.
    session.setDirty(true);
    EXPECT_TRUE(session.isDirty());

    CRecordingHandler listener;
    session.setEventHandler(&listener);
    EXPECT_EQ(session.getEventHandler(), &listener);
    session.setDirty(true);
    session.setDirty(true);
    session.setDirty(false);
    EXPECT_FALSE(session.isDirty());
    // The combined code carries the event class in the upper 32 bits and the kind in the lower 32.
    const UInt64 kind = ((UInt64) 'Cust' << 32) | 'Ses1';
    // The repeated true is announced again although nothing changed: three calls give 1, 1, 0.
    std::vector<std::pair<UInt64, UInt32>> expected = {{kind, 1}, {kind, 1}, {kind, 0}};
    EXPECT_EQ(listener.mEvents, expected);

    // The listener is declared after the session and so is destroyed before it; detaching it keeps
    // the session from holding a pointer to a dead object.
    session.setEventHandler(nullptr);
    session.setDirty(true);
    EXPECT_EQ(listener.mEvents.size(), 3u);
}

TEST(CSessionTests, SettingsAreCopiedWithExclusions)
{
    CDictionaryX source;
    source.setUInt32(CString("windowWidth"), 800);
    source.setString(CString("assets"), CString("own"));
    source.setBool(CString("Assets"), true);

    CTestSession session;
    CDictionaryX existing;
    existing.setUInt32(CString("kept"), 1);
    existing.setUInt32(CString("windowWidth"), 640);
    session.setSettings(existing);
    // Added after the call, this key must not reach the session, which shows that the settings
    // were copied.
    existing.setUInt32(CString("later"), 2);
    EXPECT_FALSE(session.getSettings().containsKey(CString("later")));

    CArrayX excluded;
    excluded += CString("assets");
    session.setSettingsExcludingKeys(source, excluded);
    CDictionaryX settings = session.getSettings();
    // Kept, windowWidth and Assets remain. The merge overwrites windowWidth from 640 to 800 and
    // leaves alone the key the source lacks.
    EXPECT_EQ(settings.getCount(), 3u);
    EXPECT_EQ(settings.getUInt32(CString("windowWidth"), 0), 800u);
    EXPECT_EQ(settings.getUInt32(CString("kept"), 0), 1u);
    EXPECT_FALSE(settings.containsKey(CString("assets")));
    // Exclusion compares the exact text.
    EXPECT_TRUE(settings.getBool(CString("Assets"), false));

    CTestSession everything;
    everything.setSettingsExcludingKeys(source, CArrayX());
    // With nothing excluded, assets and Assets both arrive beside windowWidth, as keys that differ
    // in case are separate.
    EXPECT_EQ(everything.getSettings().getCount(), 3u);
}
