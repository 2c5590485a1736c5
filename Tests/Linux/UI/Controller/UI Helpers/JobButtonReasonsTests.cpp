#include "JobButtonReasons.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace {

using JobButtonReasons::EJob;

struct SCase {
    SJobButtonConditions mConditions;
    EJob mJob;
    const char* mReasonKey;
};

// The first condition a user can act on names the reason; a button with none is enabled with no tool tip.
const SCase kCases[] = {
        {{false, true, false, true}, EJob::kProcess, nullptr},
        {{false, true, false, true}, EJob::kCopy, nullptr},
        {{true, false, true, false}, EJob::kProcess, "jobRunningToolTip"},
        {{false, false, true, false}, EJob::kCopy, "noAssetsToolTip"},
        {{false, true, true, false}, EJob::kProcess, "playingToolTip"},
        {{false, true, false, false}, EJob::kProcess, "processNoDestinationToolTip"},
        {{false, true, false, false}, EJob::kCopy, "copyNoDestinationToolTip"},
};

TEST(JobButtonReasonsTests, ADisabledButtonSaysWhyInItsToolTip)
{
    for (const SCase& testCase : kCases) {
        const char* key = JobButtonReasons::getReasonKey(testCase.mConditions, testCase.mJob);
        EXPECT_EQ(std::string(key != nullptr ? key : ""), std::string(testCase.mReasonKey ? testCase.mReasonKey : ""));
        QPushButton button;
        button.setToolTip(QStringLiteral("stale"));
        JobButtonReasons::apply(button, testCase.mConditions, testCase.mJob);
        EXPECT_EQ(button.isEnabled(), testCase.mReasonKey == nullptr);
        // The text comes from the strings table, never the key itself.
        EXPECT_EQ(button.toolTip().isEmpty(), testCase.mReasonKey == nullptr);
        EXPECT_FALSE(button.toolTip().contains(QStringLiteral("ToolTip")));
    }
}

} // namespace
