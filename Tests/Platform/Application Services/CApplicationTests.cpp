/*
 * Checks that init and cleanup procedures run in the order they were added and last no longer than
 * the application object. The procedures append their context text to one shared string, which a
 * test clears before comparing it. Procedures may be added before an application object exists.
 */
#include "CApplication.h"
#include "CEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CTestApplication : public CApplication {};

std::string& sCalls()
{
    static std::string sText;
    return sText;
}

void sRecord(void* context)
{
    sCalls() += static_cast<const char*>(context);
}

// Adds to the list while initialize() is walking it. The new procedure goes behind "init2 " and
// must still run in the same pass.
void sAddAnother(void* context)
{
    sCalls() += "+";
    CApplication::addInitProc(sRecord, (void*) "late ");
}

} // namespace

TEST(CApplicationTests, RunsItsProceduresInOrder)
{
    sCalls().clear();
    EXPECT_EQ(CApplication::getApplication(), nullptr);
    CApplication::addInitProc(sRecord, (void*) "init1 ");
    CApplication::addCleanupProc(sRecord, (void*) "clean1 ");
    {
        CTestApplication application;
        EXPECT_EQ(CApplication::getApplication(), &application);
        CApplication::addInitProc(sAddAnother, nullptr);
        CApplication::addInitProc(sRecord, (void*) "init2 ");
        CApplication::addCleanupProc(sRecord, (void*) "clean2 ");
        application.initialize();
        EXPECT_EQ(sCalls(), "init1 +init2 late ");
        EXPECT_EQ(application.handleEvent(CEvent('Test')), CEvent::kNotHandledError);
        sCalls().clear();
    }
    EXPECT_EQ(sCalls(), "clean1 clean2 ");
    EXPECT_EQ(CApplication::getApplication(), nullptr);

    // Both lists went with the application object.
    sCalls().clear();
    {
        CTestApplication application;
        application.initialize();
    }
    EXPECT_EQ(sCalls(), "");
}

TEST(CApplicationTests, InitialisationProceduresNeverRunDropThemAtTheEnd)
{
    sCalls().clear();
    {
        CTestApplication application;
        // initialize() is not called, so the destructor must discard this procedure without
        // running it.
        CApplication::addInitProc(sRecord, (void*) "never ");
    }
    EXPECT_EQ(sCalls(), "");
}
