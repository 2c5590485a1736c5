// The temporary home every test program runs in, so that no test touches the user's files, preferences, log or
// database: HOME, every XDG_*_HOME, XDG_RUNTIME_DIR, TMPDIR and VST_PATH point into it while the tests run.

#pragma once

#include <functional>

// Makes the home, runs the tests inside it, removes it and answers what the run answered.
int runInTemporaryHome(const std::function<int()>& runTests);
