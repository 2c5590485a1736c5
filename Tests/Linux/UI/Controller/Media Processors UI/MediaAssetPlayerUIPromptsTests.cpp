/*
 * Hands a movie and then null to the installed player prompts through `MediaAssetPlayerUI` and
 * watches the view and the error log. A movie makes the view visible and logs one error that names
 * its cause, class and method; null hides the view and leaves the error count at one.
 */
#include "CQuickTimeMovie.h"
#include "MediaAssetPlayerUIPrompts.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

TEST(MediaAssetPlayerUIPromptsTests, AMovieShowsTheViewAndLogsWhyThereIsNoPicture)
{
    MediaAssetPlayerUIPrompts::install();
    SLogRecorder log;
    QWidget window;
    auto* view = new QWidget(&window);
    // A child that is not hidden explicitly would appear with its parent, and the visibility check
    // below would prove nothing.
    view->hide();
    window.show();
    SMediaAssetPlayerUIInfo info{nullptr, &window, view, 0.0};

    CQuickTimeMovie movie;
    MediaAssetPlayerUI::setQuickTimeMovieUI(info, &movie);
    EXPECT_TRUE(view->isVisible());
    std::vector<std::string> errors = SLogRecorder::getErrors();
    ASSERT_EQ(errors.size(), 1u);
    const std::string& entry = errors[0];
    EXPECT_NE(entry.find("'NSEr' 1"), std::string::npos) << entry;
    EXPECT_NE(entry.find("when creating QTMovie"), std::string::npos) << entry;
    EXPECT_NE(entry.find("CMediaAssetPlayerUI"), std::string::npos) << entry;
    EXPECT_NE(entry.find("setQuickTimeMovieUI"), std::string::npos) << entry;

    // No movie: the view goes and nothing is logged.
    MediaAssetPlayerUI::setQuickTimeMovieUI(info, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1u);
    MediaAssetPlayerUI::setInterface(nullptr);
}
