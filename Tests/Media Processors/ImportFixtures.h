// What the import tests share: a folder of their own, sound files written byte by byte, a plain main loop, and a
// listener that records the importer's events.

#pragma once

#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CRunLoop.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ImportFixtures {

inline void sPut(std::string& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; i++)
        bytes.push_back((char) (value >> (8 * i)));
}

// A PCM WAVE file of a ramp, with labelled cue points (markers) at frames 10, 20, 30, ... when asked.
inline std::string sMakeWAVE(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames, uint32_t cues = 0)
{
    uint32_t frameSize = channels * (bits / 8);
    std::string data;
    for (uint32_t i = 0; i < frames * channels; i++)
        sPut(data, (uint64_t) (i * 37), bits / 8);
    std::string body = "WAVE";
    body += "fmt ";
    sPut(body, 16, 4);
    sPut(body, 1, 2);
    sPut(body, channels, 2);
    sPut(body, rate, 4);
    sPut(body, rate * frameSize, 4);
    sPut(body, frameSize, 2);
    sPut(body, bits, 2);
    if (cues > 0) {
        body += "cue ";
        sPut(body, 4 + 24 * cues, 4);
        sPut(body, cues, 4);
        for (uint32_t i = 0; i < cues; i++) {
            sPut(body, i + 1, 4);
            sPut(body, (i + 1) * 10, 4);
            body += "data";
            sPut(body, 0, 4);
            sPut(body, 0, 4);
            sPut(body, (i + 1) * 10, 4);
        }
        // A cue point is a marker when it has a label.
        std::string labels = "adtl";
        for (uint32_t i = 0; i < cues; i++) {
            labels += "labl";
            sPut(labels, 8, 4);
            sPut(labels, i + 1, 4);
            labels += std::string("M") + (char) ('1' + i) + std::string(2, '\0');
        }
        body += "LIST";
        sPut(body, labels.size(), 4);
        body += labels;
    }
    body += "data";
    sPut(body, data.size(), 4);
    body += data;
    std::string file = "RIFF";
    sPut(file, body.size(), 4);

    return file + body;
}

inline void sWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
}

inline CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// A top-level library of the folder, as the database makes one.
inline std::unique_ptr<CMediaAssetLibrary> sMakeLibrary(const std::string& path, const char* name = "Library")
{
    auto library = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 2);
    library->setName(CString(name));
    library->setLocation(sFolder(path));
    return library;
}

struct SImportEvent {
    OSType mKind;
    std::string mName;
    CMediaAssetLibrary* mLibrary;
    CMediaAsset* mAsset;
    UInt32 mNumber;
    // Taken at once: an emptied library is gone right after its event.
    std::string mLibraryName;
    // The new asset's first file; the event's own name is the file processed last, which may be a later one.
    std::string mAssetFile;
};

// Records every event; 'Imp5' with its filename, asset, library and files processed, 'Imp2'/'Imp3' with the count.
class CImportRecorder : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        SImportEvent record = {event.getKind(), std::string(), nullptr, nullptr, 0, std::string(), std::string()};
        if (event.hasParameter(CMediaAssetImporter::kLibraryParameter)) {
            record.mLibrary = static_cast<CMediaAssetLibrary*>(
                    event.getObjectParameter(CMediaAssetImporter::kLibraryParameter));
            record.mLibraryName = record.mLibrary->getName().getCString().getBytes();
        }
        if (event.getKind() == CMediaAssetImporter::kFileKind) {
            record.mName = static_cast<CString*>(event.getObjectParameter(CMediaAssetImporter::kFilenameParameter))
                    ->getCString().getBytes();
            record.mAsset = event.hasParameter(CMediaAssetImporter::kAssetParameter) ?
                    static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetImporter::kAssetParameter)) : nullptr;
            event.getParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(UInt32),
                               &record.mNumber);
            if (record.mAsset != nullptr)
                record.mAssetFile = record.mAsset->getFileMediaInfoAtIndex(0)->getFilename().getCString().getBytes();
        }
        if (event.hasParameter(CMediaAssetImporter::kAssetCountParameter) &&
                (event.getKind() != CMediaAssetImporter::kFileKind))
            event.getParameter(CMediaAssetImporter::kAssetCountParameter, 'magn', sizeof(UInt32), &record.mNumber);
        if (event.getKind() == CMediaAssetImporter::kFinishedKind)
            mIsFinished = true;
        mEvents.push_back(record);
        if (mOnEvent)
            mOnEvent(record);
        return kNoError;
    }

    // The names of the new assets' files, in the order they came.
    std::vector<std::string> getAssetNames() const
    {
        std::vector<std::string> names;
        for (const SImportEvent& event : mEvents)
            if ((event.mKind == CMediaAssetImporter::kFileKind) && (event.mAsset != nullptr))
                names.push_back(event.mAssetFile);
        return names;
    }
    size_t count(OSType kind) const
    {
        size_t count = 0;
        for (const SImportEvent& event : mEvents)
            count += (event.mKind == kind) ? 1 : 0;
        return count;
    }

    std::vector<SImportEvent> mEvents;
    bool mIsFinished = false;
    std::function<void(const SImportEvent&)> mOnEvent;
};

// A plain loop serves as the main loop for the length of a test.
class SMainLoop {
public:
    SMainLoop() : mLoop(std::make_unique<Host::CRunLoop>(Host::CRunLoop::EBody::kPlain))
    {
        Host::CRunLoop::setMainStandIn(mLoop.get());
    }
    ~SMainLoop()
    {
        mLoop->runOnePass();
        mLoop->runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
    }
    // Passes until the condition holds or the time is up; false then.
    template <typename T> bool runUntil(T condition, double seconds = 120.0)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mLoop->runOnePass();
        }
        return true;
    }
    Host::CRunLoop& get() { return *mLoop; }

private:
    std::unique_ptr<Host::CRunLoop> mLoop;
};

} // namespace ImportFixtures
