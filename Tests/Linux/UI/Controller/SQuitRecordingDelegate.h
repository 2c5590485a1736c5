// What the application delegate's tests share: a delegate whose end of the run is counted instead of ending the
// test's own loop, and a file's bytes as they are on disk.

#pragma once

#include "QFAppDelegate.h"

#include <fstream>
#include <iterator>
#include <string>

class SQuitRecordingDelegate : public QFAppDelegate {
public:
    int mQuitCount = 0;

protected:
    void quitMainLoop() override { mQuitCount++; }
};

inline std::string sReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
