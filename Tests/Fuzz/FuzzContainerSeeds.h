// The container families' entry and seeds. The entry identifies any bytes from memory. The seeds: small files that outside programs write (sox, ffmpeg; made here, in the
// temporary folder, and left out when the program is missing) and that our own writers write with markup and
// metadata, read back as bytes.

#pragma once

#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaFile.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "ProgramRunner.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using IdentifyProc = bool (*)(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup);

template <IdentifyProc tIdentify>
void sIdentifyFromMemory(const uint8_t* data, size_t size)
{
    CMediaFileBytes bytes(data, size, CString("fuzz"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    tIdentify(bytes, info, markup);
}

inline std::string sSeedPath(const std::string& name)
{
    return std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) + "/" + name;
}

inline std::string sReadSeed(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// sox's 20 ms of a sine at 8 kHz into the file of the name, with the options given before the name.
inline void sAddSoxSeed(std::vector<std::string>& seeds, const std::vector<std::string>& options,
                        const std::string& name)
{
    std::vector<std::string> arguments = {"sox", "-n", "-r", "8000"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(sSeedPath(name));
    arguments.insert(arguments.end(), {"synth", "0.02", "sine", "440"});
    if (sRunProgram(arguments) == 0)
        seeds.push_back(sReadSeed(sSeedPath(name)));
}

// ffmpeg's 20 ms of a sine at 8 kHz into the file of the name, with the output options given.
inline void sAddFFmpegSeed(std::vector<std::string>& seeds, const std::vector<std::string>& options,
                           const std::string& name)
{
    std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.02:r=8000"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(sSeedPath(name));
    if (sRunProgram(arguments) == 0)
        seeds.push_back(sReadSeed(sSeedPath(name)));
}

struct SOwnSeed {
    UInt32 mFileType;
    UInt32 mCodecID;
    UInt8 mBits;
    CData mSettings;
};

// 200 stereo frames through the registry's writer, with two markers, a loop, a region and tag values.
inline std::string sWriteOwnSeed(const std::string& name, const SOwnSeed& seed)
{
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    info.setFileTypeID(seed.mFileType);
    info.setFileSettings(seed.mSettings);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setCodecTypeID(seed.mCodecID);
    track->setBitDepth(seed.mBits);
    track->setChannels(2);
    track->setSampleRate(8000.0f);
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(seed.mFileType);
    CFileX file(*CFolderX::getTemporaryFolder(), CString(name.c_str()), 0);
    std::unique_ptr<CMediaFile> writer(
            (writeInfo != nullptr) ? CMediaFileRegistry::createWriteMediaFile(*writeInfo, file, info) : nullptr);
    if (writer == nullptr)
        return std::string();

    CMediaAsset asset(nullptr);
    CFileMediaInfo* assetInfo = new CFileMediaInfo(nullptr);
    assetInfo->addAudioTrackMediaInfo()->setChannels(2);
    asset.addFileMediaInfo(assetInfo);
    asset.setString('TIT2', CString("Title"));
    asset.setString('FlPT', CString("Comment"));
    for (UInt64 frame : {10, 150}) {
        auto marker = new CMarker;
        marker->mName = CString("Marker");
        marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, 8000.0f);
        asset.getMediaFileMetadata().addMarker(marker);
    }
    auto loop = new CLoop;
    loop->mType = CLoop::kTypeForward;
    loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 20, 8000.0f);
    loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 100, 8000.0f);
    asset.getMediaFileMetadata().addLoop(loop);
    auto region = new CRegion;
    region->mName = CString("Region");
    region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 30, 8000.0f);
    region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 60, 8000.0f);
    asset.getMediaFileMetadata().addRegion(region);
    writer->setMediaAsset(&asset, &asset, CMediaFile::kWriteOptionMetadata | CMediaFile::kWriteOptionMarkup);

    UInt32 bytesPerFrame = 2 * ((seed.mCodecID == 'NONE') ? seed.mBits / 8 : 2);
    std::vector<UInt8> samples(200 * bytesPerFrame);
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (UInt8) (index * 37);
    CAudioData block(samples.data(), (UInt32) samples.size(), (UInt32) samples.size(), 200, 200);
    UInt32 nameIndex = 0;
    if ((writer->prepareForWrite() != kNoError) || (writer->writeAudioData(0, block) != kNoError) ||
        (writer->completeWriting(nameIndex) != kNoError))
        return std::string();
    return sReadSeed(sSeedPath(name));
}

inline void sAddOwnSeeds(std::vector<std::string>& seeds, const std::string& name, const std::vector<SOwnSeed>& own)
{
    for (const SOwnSeed& seed : own) {
        std::string bytes = sWriteOwnSeed(name, seed);
        if (!bytes.empty())
            seeds.push_back(bytes);
    }
}
