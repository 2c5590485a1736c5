// What the FLAC, Vorbis and Ogg tests share: PCM made in the test, files of our writers and of the witnesses in
// the temporary folder, reading a file back through the registry, and running a witness with its standard error
// collected.

#pragma once

#include "CAudioCodec.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMetadataValueProvider.h"
#include "ProgramRunner.h"
#include "SMPUReadRequest.h"
#include "SMediaFileRegistryStartUp.h"
#include "SLogRecorder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using SBytes = std::vector<UInt8>;

struct SCodecStreamFixtures {
    // A name of this process in the temporary folder, so that test programs running at once do not meet.
    static CFileX sTestFile(const std::string& name)
    {
        std::string unique = std::to_string(getpid()) + " " + name;
        return CFileX(*CFolderX::getTemporaryFolder(), CString(unique.c_str()), 0);
    }

    static std::string sPathOf(const CFileX& file)
    {
        return std::string(file.getURL().getFilesystemPath().getCString().getBytes());
    }

    static void sWriteBytes(const CFileX& file, const SBytes& bytes)
    {
        std::ofstream(sPathOf(file), std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
    }

    static SBytes sReadBytes(const CFileX& file)
    {
        std::ifstream stream(sPathOf(file), std::ios::binary);
        return SBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // Signed little-endian samples of a few sines, a different one per channel, at most 0.7 of full scale.
    static SBytes sSinePCM(UInt32 frames, UInt32 channels, UInt32 bits, Float64 sampleRate)
    {
        SBytes bytes;
        Float64 scale = std::ldexp(0.7, (int) bits - 1);
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < channels; channel++) {
                Float64 time = frame / sampleRate;
                Float64 value = std::sin(2 * M_PI * (220.0 + 110.0 * channel) * time) * 0.6 +
                                std::sin(2 * M_PI * 3520.0 * time) * 0.3;
                UInt32 sample = (UInt32) (SInt32) std::lround(value * scale);
                for (UInt32 byte = 0; byte < bits / 8; byte++)
                    bytes.push_back((UInt8) (sample >> (8 * byte)));
            }
        return bytes;
    }

    static SBytes sFloatPCM(const SBytes& pcm16)
    {
        SBytes bytes(pcm16.size() * 2);
        for (size_t index = 0; index < pcm16.size() / 2; index++) {
            Float32 value = (Float32) (SInt16) (pcm16[2 * index] | (pcm16[2 * index + 1] << 8)) / 32768.0f;
            std::memcpy(bytes.data() + 4 * index, &value, 4);
        }
        return bytes;
    }

    // A canonical WAVE file of the samples, for the witnesses that encode.
    static void sWriteWAVE(const CFileX& file, const SBytes& pcm, UInt32 channels, UInt32 bits, UInt32 sampleRate)
    {
        SBytes bytes;
        auto put = [&bytes](UInt32 value, UInt32 count) {
            for (UInt32 index = 0; index < count; index++)
                bytes.push_back((UInt8) (value >> (8 * index)));
        };
        bytes = {'R', 'I', 'F', 'F'};
        put(36 + (UInt32) pcm.size(), 4);
        for (char character : std::string("WAVEfmt "))
            bytes.push_back((UInt8) character);
        put(16, 4);
        put(1, 2);
        put(channels, 2);
        put(sampleRate, 4);
        put(sampleRate * channels * bits / 8, 4);
        put(channels * bits / 8, 2);
        put(bits, 2);
        for (char character : std::string("data"))
            bytes.push_back((UInt8) character);
        put((UInt32) pcm.size(), 4);
        bytes.insert(bytes.end(), pcm.begin(), pcm.end());
        sWriteBytes(file, bytes);
    }

    struct SWriteJob {
        SWriteJob(UInt32 fileTypeID, UInt32 codecID) : mFileTypeID(fileTypeID), mCodecID(codecID) {}

        UInt32 mFileTypeID;
        UInt32 mCodecID;
        UInt8 mBits = 16;
        UInt16 mChannels = 2;
        Float32 mSampleRate = 44100.0f;
        CData mCodecSettings;
        const CMetadataValueProvider* mMetadata = nullptr;
        UInt32 mWriteOptions = 0;
        // The bytes handed over per block.
        UInt32 mBlockBytes = 16384;
    };

    // Writes the samples (in the codec's encoding form) as track 0 of a new file; the result of the first step
    // that fails. The track's info after writing is kept in info when asked.
    static SError sWrite(const SWriteJob& job, const CFileX& file, const SBytes& samples,
                         CFileMediaInfo* writtenInfo = nullptr)
    {
        sStartMediaFileRegistry();
        CFileMediaInfo info(nullptr);
        CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
        track.setCodecTypeID(job.mCodecID);
        track.setBitDepth(job.mBits);
        track.setChannels(job.mChannels);
        track.setSampleRate(job.mSampleRate);
        track.setCodecSettings(job.mCodecSettings);
        std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
                *CMediaFileRegistry::getWriteFileInfoForID(job.mFileTypeID), file, info));
        if (writer == nullptr)
            return kParameterError;
        writer->setMediaAsset(nullptr, job.mMetadata, job.mWriteOptions);
        SError error = writer->prepareForWrite();
        const CAudioTrackMediaInfo& form = writer->getAudioCodec(0)->getAudioTrackMediaInfo();
        UInt32 frameSize = form.getChannelCount() * form.getBitDepth() / 8;
        SBytes copy = samples;
        error = (frameSize != 0) ? error : kParameterError;
        for (size_t offset = 0, count = 0; (error == kNoError) && (offset < copy.size()); offset += count) {
            count = std::min<size_t>(job.mBlockBytes / frameSize * frameSize, copy.size() - offset);
            CAudioData block(copy.data() + offset, (UInt32) count, (UInt32) count, (UInt32) count / frameSize,
                             (UInt32) count / frameSize);
            error = writer->writeAudioData(0, block);
        }
        UInt32 nameIndex = 0;
        error = (error != kNoError) ? error : writer->completeWriting(nameIndex);
        if (writtenInfo != nullptr)
            *writtenInfo = writer->getFileMediaInfo();
        return error;
    }

    struct SIdentified {
        bool mIsIdentified = false;
        std::unique_ptr<CFileMediaInfo> mInfo = std::make_unique<CFileMediaInfo>(nullptr);

        CAudioTrackMediaInfo& getTrack() const { return *mInfo->getAudioTrackMediaInfoAtIndex(0); }
    };

    static SIdentified sIdentify(const CFileX& file)
    {
        sStartMediaFileRegistry();
        SIdentified identified;
        CMediaFileMetadata markup;
        identified.mIsIdentified = CMediaFileRegistry::canIDFile(file, *identified.mInfo, markup);
        return identified;
    }

    // A reader of the identified file whose codec delivers the form at that index of its list.
    static std::unique_ptr<CMediaFile> sOpenReader(const CFileX& file, const SIdentified& identified,
                                                   UInt32 formIndex = 0)
    {
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, *identified.mInfo));
        if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
            return nullptr;
        TPtrArray<CAudioTrackMediaInfo*> forms = reader->getDecodingAudioTrackMediaInfos(0);
        reader->setDecodingAudioTrackMediaInfo(0, *forms.getItemAt(formIndex));
        return reader;
    }

    // The decoded bytes from the request on, until the end of the data or an error (left in error when asked).
    static SBytes sReadAll(CMediaFile& reader, const SMPUReadRequest& first = SMPUReadRequest::getDefault(),
                           SError* lastError = nullptr, UInt32 blockBytes = 16384)
    {
        SBytes bytes;
        CAudioData block(blockBytes);
        SMPUReadRequest request = first;
        for (UInt32 call = 0; call < 1000000; call++) {
            SError error = reader.readAudioData(0, block, request);
            request = SMPUReadRequest::getDefault();
            if (error != kNoError) {
                if (lastError != nullptr)
                    *lastError = error;
                break;
            }
            const UInt8* start = static_cast<const UInt8*>(block.getBytes());
            bytes.insert(bytes.end(), start, start + block.getUsedByteCount());
        }
        return bytes;
    }

    static SBytes sReadFile(const CFileX& file, UInt32 formIndex = 0)
    {
        SIdentified identified = sIdentify(file);
        std::unique_ptr<CMediaFile> reader =
                identified.mIsIdentified ? sOpenReader(file, identified, formIndex) : nullptr;
        return (reader != nullptr) ? sReadAll(*reader) : SBytes();
    }

    // The program's exit status, with what it wrote to standard output and standard error together.
    static int sRunWitness(const std::vector<std::string>& arguments, std::string& output)
    {
        std::vector<std::string> words = {
                "python3", "-c",
                "import subprocess, sys\n"
                "try:\n"
                "    r = subprocess.run(sys.argv[1:], capture_output=True)\n"
                "except OSError:\n"
                "    sys.exit(127)\n"
                "sys.stdout.write(r.stdout.decode('utf-8', 'replace') + r.stderr.decode('utf-8', 'replace'))\n"
                "sys.exit(r.returncode)\n"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return sRunProgram(words, &output);
    }

    // The last message logged since the recorder was made that holds the text; empty when none does.
    static std::string sLoggedLine(const char* text)
    {
        std::string found;
        for (const std::string& line : SLogRecorder::getMessages())
            if (line.find(text) != std::string::npos)
                found = line;
        return found;
    }

    static bool sHasProgram(const char* name)
    {
        std::string output;
        return sRunProgram({"python3", "-c", "import shutil, sys; sys.exit(0 if shutil.which(sys.argv[1]) else 1)", name}) == 0;
    }
};
