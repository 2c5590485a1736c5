// Conversions through real pipelines in tests and benchmarks: a library folder of its own, assets identified from
// files made there (by sox, ffmpeg or the tests), output descriptions and the run of a reader-to-writer pipeline.

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileWriterFileInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMPU.h"
#include "CProcessingServices.h"
#include "../Support/ProgramRunner.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A library on a folder (by default a new one in the temporary folder); its assets are made from files in it.
struct SPipelineLibrary {
    SPipelineLibrary() : SPipelineLibrary(sNewFolder()) {}
    explicit SPipelineLibrary(const CFolderX& folder) : mFolder(folder)
    {
        sStartMediaFileRegistry();
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString("Pipeline"));
        dictionary.setString(CString("locationPath"), mFolder.getPath());
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0);
    }

    std::string getPath(const std::string& name) const
    {
        return std::string(mFolder.getPath().getCString().getBytes()) + "/" + name;
    }
    CFileX getFile(const std::string& name) const { return CFileX(mFolder, CString(name.c_str()), 0); }
    // Every name in the folder, hidden ones too, in byte order.
    std::vector<std::string> getNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.getPath().getCString().getBytes()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // An asset of the files, in order, each identified by the registry; null when one is not recognised. Names
    // with folders ("Takes/Field/a.wav", the same folder for all) give the asset to the child library of that
    // folder, made with its parents as an import makes them.
    CMediaAsset* addAsset(const std::vector<std::string>& names)
    {
        std::filesystem::path folder = names.empty() ? std::filesystem::path() :
                                                       std::filesystem::path(names[0]).parent_path();
        CMediaAssetLibrary& library = getLibraryOfFolder(folder);
        auto* asset = new CMediaAsset(&library);
        for (const std::string& name : names) {
            std::string fileName = std::filesystem::path(name).filename().string();
            CFileX file = folder.empty() ? getFile(name) : CFileX(library.getFolder(), CString(fileName.c_str()), 0);
            auto* info = new CFileMediaInfo(nullptr);
            if (!CMediaFileRegistry::canIDFile(file, *info, asset->getMediaFileMetadata())) {
                delete info;
                return nullptr;
            }
            info->setFilename(CString(fileName.c_str()));
            asset->addFileMediaInfo(info);
        }
        return asset;
    }

    // The library of a folder below this one: this one for none, else a child library of its parent's.
    CMediaAssetLibrary& getLibraryOfFolder(const std::filesystem::path& folder)
    {
        if (folder.empty())
            return *mLibrary;
        CMediaAssetLibrary*& library = mFolderLibraries[folder.string()];
        if (library == nullptr) {
            CDictionaryX form;
            form.setString(CString("name"), CString(folder.filename().c_str()));
            form.setString(CString("folderName"), CString(folder.filename().c_str()));
            library = getLibraryOfFolder(folder.parent_path()).addChildLibrary(form, 0);
        }
        return *library;
    }

    static CFolderX sNewFolder()
    {
        static UInt32 sCount = 0;
        CFolderX folder(*CFolderX::getTemporaryFolder(), CString(("Pipeline " + std::to_string(++sCount)).c_str()));
        (void) folder.create();
        return folder;
    }

    CFolderX mFolder;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    // Owned by their parents.
    std::map<std::string, CMediaAssetLibrary*> mFolderLibraries;
};

struct SOutputFormat {
    UInt32 mFileTypeID = 'WAVE';
    UInt32 mCodecID = 'NONE';
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
};

inline std::unique_ptr<CFileMediaInfo> sMakeOutputInfo(const SOutputFormat& format)
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(format.mFileTypeID);
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID(format.mCodecID);
    track->setBitDepth(format.mBits);
    track->setChannels(format.mChannels);
    track->setSampleRate(format.mSampleRate);
    return info;
}

// Steps the output unit until it answers something other than 0.
inline SError sStepToEnd(COutputUnitMPU& writer)
{
    SMPUReadInfo audioInfo, videoInfo;
    SError error;
    while ((error = writer.doWork(audioInfo, videoInfo)) == kNoError) {}
    return error;
}

// Reads the asset's audio track 0 into the outputs as the output info says, processing at the output's format,
// in the channel order the writer takes; 'OSSt' -39 when the files are complete. The pipeline goes with the writer.
inline SError sConvert(CMediaAsset& asset, CFileMediaInfo& outputInfo, CFileWriterFileInfos& outputs,
                       UInt32 writeOptions = 0)
{
    SError error = kNoError;
    std::unique_ptr<COutputUnitMPU> writer(CProcessingServices::createFileWriterOutputUnit(
            &outputInfo, &outputs, CString(), &asset, asset, writeOptions, error));
    if (writer == nullptr)
        return error;
    const CAudioTrackMediaInfo& track = *outputInfo.getAudioTrackMediaInfoAtIndex(0);
    CMPU* front = writer.get();
    if (CMPU* remapper = CProcessingServices::createChannelRemapperAudioMPU(asset.getAudioChannelMap(-1), *front,
                                                                            track.getChannels())) {
        error = CProcessingServices::connectAudioMPUs(remapper, 0, front, 0, track.getBitDepth(),
                                                      track.getChannels(), track.getSampleRate(false), 0.0f, 0.0f);
        if (error != kNoError) {
            delete remapper;
            return error;
        }
        front = remapper;
    }
    error = CProcessingServices::createFileReaderInputUnit(
            &asset, 0, front, 0, track.getBitDepth(), track.getChannels(), track.getSampleRate(false), 0.0f,
            0.0f, 0, nullptr, 0, nullptr);
    return (error != kNoError) ? error : sStepToEnd(*writer);
}

// One output file of the name in the library's folder.
inline std::unique_ptr<CFileWriterFileInfos> sMakeOutputs(const SPipelineLibrary& library, const std::string& name)
{
    auto outputs = std::make_unique<CFileWriterFileInfos>();
    outputs->setFolder(library.mFolder);
    outputs->addFileWriterFileInfo()->addFileName(CString(name.c_str()));
    return outputs;
}

// FFmpeg's tools answer -version, the others --version.
inline bool sHasProgram(const std::string& name)
{
    return sRunProgram({name, (name.rfind("ff", 0) == 0) ? "-version" : "--version"}) == 0;
}
