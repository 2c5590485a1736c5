// What an edit action hears from the window: each completion's answer and each cancel of its progress.

#pragma once

#include "BasicTypes.h"

#include <vector>

struct SHeard {
    std::vector<UInt32> mAnswers;
    int mCancels = 0;

    static void sAnswer(void* userData, UInt32 answer) { static_cast<SHeard*>(userData)->mAnswers.push_back(answer); }
    static void sCancel(void* userData) { static_cast<SHeard*>(userData)->mCancels++; }
};
