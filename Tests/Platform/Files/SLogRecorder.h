// Records the error reports, warnings and messages that the code under test logs, from the moment it is made.

#pragma once

#include "CLogServices.h"
#include "CString.h"

#include <string>
#include <vector>

struct SLogRecorder {
    SLogRecorder()
    {
        static bool sIsInstalled = sInstall();
        (void) sIsInstalled;
        getErrors().clear();
        getMessages().clear();
        getWarnings().clear();
    }

    static std::vector<std::string>& getErrors() { static std::vector<std::string> sLines; return sLines; }
    static std::vector<std::string>& getMessages() { static std::vector<std::string> sLines; return sLines; }
    static std::vector<std::string>& getWarnings() { static std::vector<std::string> sLines; return sLines; }

    // The error reports that contain the text.
    static size_t countErrors(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : getErrors())
            count += (line.find(text) != std::string::npos) ? 1 : 0;
        return count;
    }

private:
    static void sRecord(const CString& text, void* userData)
    {
        static_cast<std::vector<std::string>*>(userData)->push_back(text.getCString().getBytes());
    }
    static bool sInstall()
    {
        CLogServices::addErrorProc(sRecord, &getErrors());
        CLogServices::addMessageProc(sRecord, &getMessages());
        CLogServices::addWarningProc(sRecord, &getWarnings());
        return true;
    }
};
