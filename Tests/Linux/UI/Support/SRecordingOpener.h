// An xdg-open of the test's own, first on PATH, that writes each argument vector it gets as a line to a file, so
// that tests see what the interface asked to open without opening anything.

#pragma once

#include "SEnvironmentScope.h"
#include "STemporaryFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

struct SRecordingOpener {
    SRecordingOpener()
    {
        std::string script = mFolder.mPath + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << getLogPath() << "'\n";
        chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        mPath = mFolder.mPath + ":" + ((path != nullptr) ? path : "/usr/bin:/bin");
        mScope = std::make_unique<SEnvironmentScope>(
                std::initializer_list<std::pair<const char*, const char*>>{{"PATH", mPath.c_str()}});
    }

    std::string getLogPath() const { return mFolder.mPath + "/opened.log"; }
    // What was opened so far, once the opener ran (bounded wait: the opener is another process).
    std::string waitForOpened(int expectedLines) const
    {
        for (int waited = 0; waited < 10000; waited += 10) {
            std::ifstream stream(getLogPath());
            std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            if (std::count(text.begin(), text.end(), '\n') >= expectedLines)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    bool hasOpenedAnything() const
    {
        std::ifstream stream(getLogPath());
        return stream.good();
    }

    STemporaryFolder mFolder{"Opener"};
    std::string mPath;
    std::unique_ptr<SEnvironmentScope> mScope;
};
