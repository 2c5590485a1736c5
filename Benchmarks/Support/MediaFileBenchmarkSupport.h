/*
 * Gives benchmarks the steps around a media file: naming a path, setting the process up, writing
 * small inputs, then opening, reading or identifying them through the registry. Paths come from
 * the shared temporary folder and become file objects in one place, so writers and readers address
 * a file the same way. The two set-up functions act once per process through function-local
 * statics, and start-up has to come before the registry is used. The rest keeps no state between
 * calls: readers and writers are owned by unique pointers, and written files are handed on as
 * plain paths.
 */
#pragma once

// What the benchmarks over media files share: files by path, a temporary folder, the log kept off the results,
// and a file identified and opened for reading as the application opens it. Only for programs that link the
// media files.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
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

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

class CMediaFileBenchmarkSupport {
    public:
        static  CFileX                  fileAt(const std::string& path)
                                                {
                                                    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0),
                                                                  0);
                                                }

        static  std::string             temporaryPath(const char* name)
                                                {
                                                    // Only joins the text; nothing is created at the
                                                    // path. The same name gives the same path on each
                                                    // call in a process, so two uses of one name share a
                                                    // file.
                                                    return CBenchmarkSupport::temporaryFolder() + "/" + name;
                                                }
                // A folder of this run's own, made: another run of the program at the same time must not delete
                // what is written there.
        static  CFolderX                outputFolder(const char* name)
                                                {
                                                    // The true marks a folder, where fileAt passes false
                                                    // for a file. A second call with the same name
                                                    // addresses the folder that the first one made.
                                                    CFolderX folder(CURLCFImplementation(
                                                            CString(temporaryPath(name).c_str()), true, 0));
                                                    (void) folder.create();
                                                    return folder;
                                                }

                // A home of the run's own, apart from the user's, for what the program writes there (the
                // database, the preferences); the first call's name holds for the program.
        static  void                    useOwnHome(const char* name)
                                                {
                                                    // The static's initializer is the once-only guard:
                                                    // the lambda runs on the first call and later calls
                                                    // pass over it. Call this before any code reads
                                                    // these variables, since a path already taken from
                                                    // the old home would not change, and before other
                                                    // threads start, since setenv is not safe beside
                                                    // concurrent reads of the environment.
                                                    static const bool sIsSet = [name] {
                                                        std::string home = temporaryPath(name);
                                                        ::mkdir(home.c_str(), 0700);
                                                        setenv("HOME", home.c_str(), 1);
                                                        // Both XDG variables are set as well as HOME because
                                                        // a value already in the user's environment takes
                                                        // precedence over the default below HOME, and the
                                                        // program would then write into the user's own
                                                        // folders. Only the home itself is made here; "data"
                                                        // and "config" are just names until something
                                                        // creates them.
                                                        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
                                                        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
                                                        return true;
                                                    }();
                                                    (void) sIsSet;
                                                }

                // The log goes to a file of that name, as in the application; the registries start. The first
                // call's name holds for the program.
        static  void                    startUp(const char* logName)
                                                {
                                                    // The log file is set before the start-up runs, so
                                                    // that what the start-up logs goes to that file too.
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
                                                    // Identification comes first because it fills the
                                                    // info from which the registry then creates the
                                                    // matching reader. The markup is needed only for the
                                                    // call and is dropped on return.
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
                                                    // One block serves the whole read, so memory stays
                                                    // at blockSize however long the track is. Reading
                                                    // goes on from wherever the reader stands. With full
                                                    // blocks, 10,000 bytes at a blockSize of 4,096
                                                    // arrive as 4,096, 4,096 and 1,808, and the next,
                                                    // empty read ends the loop.
                                                    CAudioData block(blockSize);
                                                    UInt64 total = 0;
                                                    for (;;) {
                                                        // Emptied before each read so that the count
                                                        // afterwards belongs to that read alone; a count
                                                        // left standing could be added twice and keep the
                                                        // loop from seeing the end.
                                                        block.setUsedByteCount(0);
                                                        // An error ends the loop just as the end of the
                                                        // track does, and bytes from the failing read are
                                                        // not counted. A caller who must tell the two apart
                                                        // has to compare the total with the expected size.
                                                        if ((reader.readAudioData(0, block,
                                                                    SMPUReadRequest::getDefault()) != kNoError) ||
                                                            (block.getUsedByteCount() == 0))
                                                            break;
                                                        total += block.getUsedByteCount();
                                                    }
                                                    return total;
                                                }

                // Small PCM files of 1,000 frames (count of them) written by the type's writer in the temporary
                // folder, named "<prefix> <index>.<extension>"; the paths of those that completed.
        static  std::vector<std::string>
                                        writeSmallFiles(UInt32 fileTypeID, UInt8 bits, UInt16 channels,
                                                        Float32 sampleRate, const std::string& prefix,
                                                        const std::string& extension, SInt64 count)
                                                {
                                                    constexpr UInt32 kFrames = 1000;
                                                    // Multiplying before dividing keeps depths that are
                                                    // not whole bytes exact: 12-bit mono gives 1,000 x
                                                    // 12 / 8 = 1,500 bytes, where 12 / 8 first would
                                                    // give 1,000. 16-bit stereo gives 4,000.
                                                    std::vector<UInt8> samples(kFrames * channels * bits / 8);
                                                    // A repeating pattern, so the files are not silent
                                                    // and come out the same in each run. The cast keeps
                                                    // the low eight bits: index 37 gives 259, stored as
                                                    // 3. As 7 is odd, all 256 byte values occur before
                                                    // the pattern repeats.
                                                    for (size_t index = 0; index < samples.size(); index++)
                                                        samples[index] = (UInt8) (index * 7);
                                                    CFileMediaInfo info(nullptr);
                                                    // The track belongs to info, and the reference is
                                                    // valid only as long as info is. The one description
                                                    // serves each writer in the loop, so its settings
                                                    // must agree with the sample buffer sized above.
                                                    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
                                                    track.setCodecTypeID('NONE');
                                                    track.setBitDepth(bits);
                                                    track.setChannels(channels);
                                                    track.setSampleRate(sampleRate);
                                                    std::vector<std::string> paths;
                                                    for (SInt64 index = 0; index < count; index++) {
                                                        // A prefix of "small" with the extension "wav" gives
                                                        // "small 0.wav", "small 1.wav" and so on. Calls that
                                                        // share prefix and extension address the same files.
                                                        std::string path = temporaryPath((prefix + " " +
                                                                std::to_string(index) + "." + extension).c_str());
                                                        // The type must be one the registry has a writer
                                                        // for, as the lookup's result is dereferenced
                                                        // directly. Each writer lives for one round and is
                                                        // destroyed before the next file is begun.
                                                        std::unique_ptr<CMediaFile> writer(
                                                                CMediaFileRegistry::createWriteMediaFile(
                                                                        *CMediaFileRegistry::getWriteFileInfoForID(
                                                                                fileTypeID),
                                                                        fileAt(path), info));
                                                        // Both byte figures are the whole buffer and both
                                                        // frame figures are 1,000, so the block goes in full
                                                        // and one write makes up the file's audio.
                                                        CAudioData block(samples.data(), (UInt32) samples.size(),
                                                                         (UInt32) samples.size(), kFrames, kFrames);
                                                        UInt32 nameIndex = 0;
                                                        // The && keeps the order prepare, write, complete
                                                        // and stops at the first failure. A file that fails
                                                        // is left out of the result without ending the loop,
                                                        // so the list can be shorter than count, and its
                                                        // indices can have gaps.
                                                        if ((writer->prepareForWrite() == kNoError) &&
                                                            (writer->writeAudioData(0, block) == kNoError) &&
                                                            (writer->completeWriting(nameIndex) == kNoError))
                                                            paths.push_back(path);
                                                    }
                                                    return paths;
                                                }

                // Identifies each file through the registry once per round, as the importer does.
        static  void                    identifyEach(benchmark::State& state, const std::vector<std::string>& paths)
                                                {
                                                    // The file objects are built before the timed loop,
                                                    // so that turning paths into them does not count as
                                                    // identification.
                                                    std::vector<CFileX> files;
                                                    for (const std::string& path : paths)
                                                        files.push_back(fileAt(path));
                                                    for (auto _ : state) {
                                                        for (const CFileX& file : files) {
                                                            // Info and markup are made anew for each file, so
                                                            // nothing found in one file carries over to the
                                                            // next; making them is part of the measured time.
                                                            CFileMediaInfo info(nullptr);
                                                            CMediaFileMetadata markup;
                                                            if (!CMediaFileRegistry::canIDFile(file, info, markup)) {
                                                                // One unidentified file ends the whole benchmark
                                                                // with an error, since a rate over the remaining
                                                                // files would not be comparable. Returning at once
                                                                // leaves the timed loop, as the library requires
                                                                // after a skip.
                                                                state.SkipWithError("not identified");
                                                                return;
                                                            }
                                                        }
                                                    }
                                                    // Items are files, not rounds: 10 iterations over 50
                                                    // files count as 500, which the library turns into
                                                    // files per second.
                                                    state.SetItemsProcessed(state.iterations() * (SInt64) files.size());
                                                }
};
