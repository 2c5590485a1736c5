// What the program's alerts let a user read: a reported error keeps its words and what was being done, while its
// source file, function, line and error domain stay in the log. Offscreen, through the QMessageBox binding.

#include "AlertService.h"
#include "CLogServices.h"
#include "SAlertClicks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the text through CString and back, so the cases below can be written and compared as plain
// strings.
std::string sUserText(const std::string& text)
{
    return AlertService::getUserText(CString(text.c_str())).getCString().getBytes();
}

} // namespace

TEST(AlertServiceTests, AUserReadsTheWordsOfAReportWithoutItsInternals)
{
    struct SCase {
        std::string mText;
        std::string mExpected;
    };
    // The report comes from the log's own formatter, so this case follows any change of its
    // format. The cases that spell a report out don't.
    const std::string report = std::string(CLogServices::getReportLine(true, CString("Domain: 'CoFo', Error: -43"),
            CString("getting filesystem bookmark data"), "/src/Platform/URLs/CURLCFImplementation.cpp",
            "getFilesystemBookmarkData", 272).getCString().getBytes());
    // Besides whole reports, the cases hold quotes within quotes, a second line that has to stay,
    // and texts that merely resemble a report and must pass unchanged. A date, for example, goes
    // when a report follows it and stays before "something failed".
    const SCase cases[] = {
            {"Dec 19, 2026 9:05pm " + report, "An unexpected error (getting filesystem bookmark data)"},
            {"CFolder-POSIX.cpp - error \"Permission denied\" when creating \"Sounds\", in create(), line: 80\n"
             "    Folder: /home/ann/Sounds", "Permission denied (creating \"Sounds\")\n    Folder: /home/ann/Sounds"},
            {"CPlayer.mm - warning \"Output \"A\" is busy\", in -[CPlayer start:]_block_invoke()",
             "Output \"A\" is busy"},
            {"Could not open: Domain: 'Quik', Error: 'miss'", "Could not open: An unexpected error"},
            {"Domain: 'CoFo', Error: ''", "An unexpected error"},
            {"Dec 19, 2026 9:05pm something failed", "Dec 19, 2026 9:05pm something failed"},
            {"The file \"notes.cpp - error\" could not be moved.",
             "The file \"notes.cpp - error\" could not be moved."},
            {"", ""},
    };
    for (const SCase& testCase : cases) {
        std::string shown = sUserText(testCase.mText);
        EXPECT_EQ(shown, testCase.mExpected) << testCase.mText;
        // A fragment is searched for only where the expected text lacks it, since the file named
        // "notes.cpp - error" rightly keeps its ".cpp".
        for (const char* internal : {".cpp", "line: ", "Domain: "})
            if (testCase.mExpected.find(internal) == std::string::npos) {
                EXPECT_EQ(shown.find(internal), std::string::npos) << internal << " in " << shown;
            }
    }
}

// The box a user sees, whichever path built the request.
TEST(AlertServiceTests, TheShownBoxHoldsNoInternals)
{
    SAlertRequest request;
    request.mStyle = SAlertRequest::kStyleCritical;
    request.mMessageText = CString("An error has occurred.");
    // The raw report goes into the request, so the shortening has to happen on the way to the box.
    request.mInformativeText = CLogServices::getReportLine(true, CString("Domain: 'CoFo', Error: -43"),
            CString("getting filesystem bookmark data"), "CURLCFImplementation.cpp", "getFilesystemBookmarkData", 272);
    request.mButtonTitles = {CString("OK")};
    std::string informative;
    // Arranged before the run, which blocks until a button is clicked. The lambda copies the text
    // out while the box still exists.
    sClickAlertButtonWhenShown(QStringLiteral("OK"), Qt::Unchecked,
            [&informative](QMessageBox& box) { informative = box.informativeText().toStdString(); });
    QtAlertService service;
    EXPECT_EQ(service.runAppModal(request).mButtonIndex, 0);
    EXPECT_EQ(informative, "An unexpected error (getting filesystem bookmark data)");
}
