// What the media-file benchmarks share: the registry started once with its log lines in a log file of their own
// (off the results on standard output), files at paths, the temporary folder, and reading a track to its end.

#pragma once

#include "CAudioData.h"
#include "CFile.h"
#include "CFileX.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "CURLCFImplementation.h"
#include "SMPUReadRequest.h"

#include <cstdlib>
#include <string>

// The log name of the first call holds for the program.
inline void sStartMediaFileBenchmarks(const char* logName)
{
    static const bool sIsStarted = [logName] {
        CLogServices::setLogFile(CLogFile(CFile(
                CFolder::getTemporaryFolder().getFilesystemPath().getPathByAppendingComponent(CString(logName)))));
        CMediaFileRegistry::startUp();
        return true;
    }();
    (void) sIsStarted;
}

inline CFileX sBenchmarkFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

inline std::string sBenchmarkTemporaryPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string((folder != nullptr) ? folder : "/tmp") + "/" + name;
}

// Reads track 0 in blocks of the size until it ends; the bytes delivered.
inline UInt64 sReadAllAudio(CMediaFile& reader, UInt32 blockSize)
{
    CAudioData block(blockSize);
    UInt64 total = 0;
    for (;;) {
        block.setUsedByteCount(0);
        if ((reader.readAudioData(0, block, SMPUReadRequest::getDefault()) != kNoError) ||
            (block.getUsedByteCount() == 0))
            break;
        total += block.getUsedByteCount();
    }
    return total;
}
