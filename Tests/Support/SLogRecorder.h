// Records the error reports, warnings and messages that the code under test logs, on any thread, from the moment
// it is made or cleared; another one made starts the record over. The getters answer copies, so a thread that
// reports while a test reads never changes what the test holds.

#pragma once

#include "CLogServices.h"
#include "CString.h"

#include <mutex>
#include <string>
#include <vector>

struct SLogRecorder {
    SLogRecorder() { clear(); }

    static std::vector<std::string> getErrors() { return sCopy(sRecord().mErrors); }
    static std::vector<std::string> getMessages() { return sCopy(sRecord().mMessages); }
    static std::vector<std::string> getWarnings() { return sCopy(sRecord().mWarnings); }

    // The lines that contain the text.
    static size_t countErrors(const std::string& text) { return sCount(getErrors(), text); }
    static size_t countMessages(const std::string& text) { return sCount(getMessages(), text); }
    static size_t countWarnings(const std::string& text) { return sCount(getWarnings(), text); }

    // Starts the record over, as making one does.
    static void clear()
    {
        SRecord& record = sRecord();
        std::lock_guard lock(record.mLock);
        record.mErrors.clear();
        record.mMessages.clear();
        record.mWarnings.clear();
    }

private:
    struct SRecord {
        std::mutex mLock;
        std::vector<std::string> mErrors;
        std::vector<std::string> mMessages;
        std::vector<std::string> mWarnings;
    };

    // Never freed: reports may come until the process ends.
    static SRecord& sRecord()
    {
        static SRecord* sObject = [] {
            auto* record = new SRecord;
            CLogServices::addErrorProc(sAdd, &record->mErrors);
            CLogServices::addMessageProc(sAdd, &record->mMessages);
            CLogServices::addWarningProc(sAdd, &record->mWarnings);
            return record;
        }();
        return *sObject;
    }

    static void sAdd(const CString& text, void* lines)
    {
        std::lock_guard lock(sRecord().mLock);
        static_cast<std::vector<std::string>*>(lines)->push_back(text.getCString().getBytes());
    }

    static std::vector<std::string> sCopy(const std::vector<std::string>& lines)
    {
        std::lock_guard lock(sRecord().mLock);
        return lines;
    }

    static size_t sCount(const std::vector<std::string>& lines, const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += (line.find(text) != std::string::npos) ? 1 : 0;
        return count;
    }
};
