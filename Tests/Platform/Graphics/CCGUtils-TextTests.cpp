#include "CCGUtils.h"

#include "CColor.h"
#include "CString.h"
#include "GraphicsTestSupport.h"
#include "SLeakCheckPause.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

using namespace GraphicsTestSupport;

namespace {

// Text needs the interface's font services. The application object lives as long as the program: Qt's own
// statics are gone before ours would delete it.
void sStartInterface()
{
    static QGuiApplication* sApplication = nullptr;
    if (sApplication != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int sArgc = 1;
    static char sName[] = "CCGUtilsTextTests";
    static char* sArgv[] = {sName, nullptr};
    SLeakCheckPause pause;
    sApplication = new QGuiApplication(sArgc, sArgv);
}

size_t sCountInked(const SCanvas& canvas)
{
    size_t count = 0;
    for (size_t i = 3; i < canvas.mPixels.size(); i += 4)
        count += (canvas.mPixels[i] != 0) ? 1 : 0;
    return count;
}

size_t sInkOf(const char* text, UInt32 encoding)
{
    SCanvas canvas(200, 40);
    CCGUtils::setRGBFillColor(canvas.mContext.get(), CColor(0, 0.0F, 0.0F, 0.0F, 1.0F));
    {
        SLeakCheckPause pause;
        CCGUtils::drawTextAtPoint(canvas.mContext.get(), TPoint<Float32>(2, 10), CString(text), encoding);
    }
    return sCountInked(canvas);
}

} // namespace

TEST(CCGUtilsTextTests, ShowsEveryCharacterOfTheText)
{
    sStartInterface();
    size_t plain = sInkOf("ab", CString::kEncodingUTF8);
    EXPECT_GT(plain, 0U);
    // A character of two UTF-8 bytes is shown whole after the others.
    EXPECT_GT(sInkOf("ab\xC3\xA9", CString::kEncodingUTF8), plain);
    EXPECT_EQ(sInkOf("ab\xC3\xA9", CString::kEncodingMacRoman), sInkOf("ab\xC3\xA9", CString::kEncodingUTF8));
}
