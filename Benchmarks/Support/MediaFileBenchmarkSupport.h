#pragma once

// What the benchmarks over media files share: files by path, a temporary folder, the log kept off the results,
// and a file identified and opened for reading as the application opens it. Only for programs that link the
// media files.

#include "CAudioData.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "SMPUReadRequest.h"
#include "CMediaStartUp.h"

#include <memory>
#include <string>

class CMediaFileBenchmarkSupport {
    public:
        static  CFileX                  fileAt(const std::string& path)
                                                {
                                                    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0),
                                                                  0);
                                                }

        static  std::string             temporaryPath(const char* name)
                                                {
                                                    return std::string(CFolderX::getTemporaryFolder()->getPath()
                                                                               .getCString().getBytes()) + "/" + name;
                                                }

                // The log goes to a file of that name, as in the application; the registries start. The first
                // call's name holds for the program.
        static  void                    startUp(const char* logName)
                                                {
                                                    static const bool sIsStarted = [logName] {
                                                        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(
                                                                CString(temporaryPath(logName).c_str())))));
                                                        CMediaStartUp::run();
                                                        return true;
                                                    }();
                                                    (void) sIsStarted;
                                                }

                // Null when the file is not identified.
        static  std::unique_ptr<CMediaFile>
                                        openReader(const std::string& path)
                                                {
                                                    CFileX file = fileAt(path);
                                                    CFileMediaInfo info(nullptr);
                                                    CMediaFileMetadata markup;
                                                    if (!CMediaFileRegistry::canIDFile(file, info, markup))
                                                        return nullptr;
                                                    std::unique_ptr<CMediaFile> reader(
                                                            CMediaFileRegistry::createReadMediaFile(file, info));
                                                    reader->prepareForRead();
                                                    return reader;
                                                }

                // Reads track 0 in blocks of the size until it ends; the bytes delivered.
        static  UInt64                  readAllAudio(CMediaFile& reader, UInt32 blockSize)
                                                {
                                                    CAudioData block(blockSize);
                                                    UInt64 total = 0;
                                                    for (;;) {
                                                        block.setUsedByteCount(0);
                                                        if ((reader.readAudioData(0, block,
                                                                    SMPUReadRequest::getDefault()) != kNoError) ||
                                                            (block.getUsedByteCount() == 0))
                                                            break;
                                                        total += block.getUsedByteCount();
                                                    }
                                                    return total;
                                                }
};
