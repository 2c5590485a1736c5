// Where the windows open on a screen of 1600x1000 and what their buttons tell.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Journey;

struct SRect {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
};

SRect sRect(const std::string& text)
{
    SRect rect;
    std::istringstream(text) >> rect.mX >> rect.mY >> rect.mWidth >> rect.mHeight;
    return rect;
}

bool sLiesWithin(const SRect& inner, const SRect& outer)
{
    return (inner.mX >= outer.mX) && (inner.mY >= outer.mY) && (inner.mWidth > 0) && (inner.mHeight > 0) &&
            (inner.mX + inner.mWidth <= outer.mX + outer.mWidth) && (inner.mY + inner.mHeight <= outer.mY + outer.mHeight);
}

// The licence, the empty database's prompt and the search window each open with their whole frame, title bar
// included, on the free part of the screen; the search window takes most of it.
TEST_F(Journeys, TheFirstWindowsOpenWhollyOnTheScreen)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    TSteps steps = {"shown LicenseAgreementWindow", "read LicenseAgreementWindow/LicenseAgreementWindow"};
    steps = steps + sFirstStartImporting(library, kLibrary, count) + TSteps{"read SearchWindow/SearchWindow"} + sQuit();
    steps.erase(steps.begin() + 2);
    ASSERT_EQ(run(steps), 0) << mOutput;
    for (const char* window : {"LicenseAgreementWindow", "SearchWindow"}) {
        std::vector<std::string> frames = logged(std::string("read ") + window + " frame = ");
        std::vector<std::string> screens = logged(std::string("read ") + window + " screen = ");
        ASSERT_EQ(frames.size(), 1u) << window << mLog;
        ASSERT_EQ(screens.size(), 1u) << window;
        EXPECT_TRUE(sLiesWithin(sRect(frames[0]), sRect(screens[0]))) << window << ": " << frames[0] << " on "
                                                                      << screens[0];
        EXPECT_EQ(sRect(screens[0]).mWidth, 1600) << window;
    }
    EXPECT_GT(sRect(logged("read SearchWindow frame = ")[0]).mWidth, 1200);
}

// Before any library is chosen the list is empty: Process is held back and its tool tip says why.
TEST_F(Journeys, ADisabledProcessButtonSaysWhy)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) +
                      TSteps{"pick SearchWindow/tabView Process", "read SearchWindow/processButton"} + sQuit()),
            0) << mOutput;
    std::vector<std::string> reasons = logged("read processButton toolTip = ");
    ASSERT_EQ(reasons.size(), 1u) << mLog;
    EXPECT_NE(reasons[0].find("no assets"), std::string::npos) << reasons[0];
}

} // namespace
