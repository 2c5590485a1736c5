/*
 * Tests SD2 files, whose samples lie bare in the data file while format, regions and metadata lie
 * in its resource fork. sMakeSD2 builds such a pair by hand for the reading tests, and sWrite runs
 * the registry's writer for the writing tests; SFork then opens the fork so that single fields can
 * be compared through sField. sIdentify and sReadAll take a file back through the reader. The last
 * test damages a good fork thousands of times and checks the limits that must still hold.
 */
#include "CSD2MediaFile.h"

#include "ByteLayout.h"
#include "CAppleResourceFile.h"
#include "CAudioWaveformOverview.h"
#include "CAudioCodecEncodingSettings.h"
#include "CData.h"
#include "CMediaAsset.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "CResourceFork.h"
#include "ProToolsMetadata.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Holding mInfo by pointer keeps the address of the track information fixed when the struct is
// returned.
struct SIdentified {
    bool mIsIdentified;
    std::unique_ptr<CFileMediaInfo> mInfo;
    CMediaFileMetadata mMarkup;
};

SIdentified sIdentify(const CFileX& file)
{
    // Started here so that a test needs no set-up of its own. Tests that also write get here more
    // than once, so a repeated start must do no harm.
    sStartMediaFileRegistry();
    SIdentified result{false, std::make_unique<CFileMediaInfo>(nullptr), CMediaFileMetadata()};
    result.mIsIdentified = CSD2MediaFile::sIdentify(file, *result.mInfo, result.mMarkup);
    return result;
}

SBytes sNoise(size_t count)
{
    // The seed is fixed, so equal counts give equal bytes and a longer result begins with the
    // shorter one. The tests can call this again instead of keeping a copy.
    std::mt19937 generator(11);
    SBytes bytes(count);
    for (UInt8& byte : bytes)
        byte = (UInt8) generator();
    return bytes;
}

// A data file with a fork holding the three format strings (and any further resources).
CFileX sMakeSD2(const char* name, const SBytes& samples, const char* sampleSize, const char* sampleRate,
                const char* channels)
{
    CFileX file = sWriteAIFFTestFile(samples, name);
    std::string path = sPathOf(file);
    // File names are used again, so a fork left under this name could otherwise mix with the
    // resources set below.
    Host::CResourceFork::remove(path);
    CAppleResourceFile fork(CString(path.c_str()));
    // The sample size is in bytes, not bits: "3" means 24-bit. The values go in as text, so a test
    // can pass malformed ones.
    setStringResource(&fork, 'STR ', 1000, CString("sample-size"), CString(sampleSize));
    setStringResource(&fork, 'STR ', 1001, CString("sample-rate"), CString(sampleRate));
    setStringResource(&fork, 'STR ', 1002, CString("channels"), CString(channels));
    EXPECT_EQ(writeResourceFork(&fork), kNoError);
    return file;
}

SBytes sReadAll(const CFileX& file)
{
    SIdentified identified = sIdentify(file);
    // A failure to identify, open or prepare gives empty bytes, which cannot match the samples a
    // test expects.
    if (!identified.mIsIdentified)
        return SBytes();
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, *identified.mInfo));
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return SBytes();
    return sReadAllAudio(*reader);
}

// Allocated with new; the tests hand the result straight to addRegion. The original stamp is one
// above the user stamp, so mixing up the two would show.
CRegion* sRegion(const char* name, UInt64 start, UInt64 duration, UInt64 synch, UInt64 user, Float32 rate = 48000.0f)
{
    auto region = new CRegion;
    region->mName = CString(name);
    region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, start, rate);
    region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, duration, rate);
    region->mSynchPoint = CTimeInfo(CTimeInfo::kFormatSamples, synch, rate);
    region->mUserTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, user, rate);
    region->mOriginalTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, user + 1, rate);
    return region;
}

// Markup is written unless a job sets mWriteOptions to 0. mMetadata is a borrowed pointer, so its
// object has to outlive the call to sWrite.
struct SSD2WriteJob {
    UInt32 mWriteOptions = CMediaFile::kWriteOptionMarkup;
    CMediaFileMetadata mMarkup;
    const CMetadataValueProvider* mMetadata = nullptr;
};

// 24-bit stereo at 48 kHz.
bool sWrite(const SSD2WriteJob& job, const SBytes& samples, const CFileX& file)
{
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(24);
    track.setChannels(2);
    track.setSampleRate(48000.0f);
    // Declared before the writer, which is given its address, and therefore destroyed after it.
    CMediaAsset asset(nullptr);
    asset.getMediaFileMetadata() = job.mMarkup;
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('Sd2f'), file, info));
    if (writer == nullptr)
        return false;
    writer->setMediaAsset(&asset, job.mMetadata, job.mWriteOptions);
    // A modifiable copy of the const samples, which has to live as long as the block that points
    // into it. A frame is 2 * 3 = 6 bytes, so 600 bytes are 100 frames and callers pass multiples
    // of 6.
    SBytes copy = samples;
    CAudioData block(copy.data(), (UInt32) copy.size(), (UInt32) copy.size(), (UInt32) copy.size() / 6,
                     (UInt32) copy.size() / 6);
    UInt32 nameIndex = 0;
    // The chain is the order a writer needs, and it stops at the first failure, so a file whose
    // audio could not be written is not completed.
    return (writer->prepareForWrite() == kNoError) && (writer->writeAudioData(0, block) == kNoError) &&
           (writer->completeWriting(nameIndex) == kNoError);
}

// Keeps the fork open for a scope. Tests that change resources call writeResourceFork inside that
// scope and let the destructor close the handle before the file is identified.
struct SFork {
    CAppleResourceFile* mHandle = nullptr;
    explicit SFork(const CFileX& file) { openResourceFork(mHandle, file.getURL().getFilesystemPath()); }
    ~SFork() { closeResourceFork(mHandle); }
};

UInt64 sField(const CData& data, size_t offset, UInt32 count)
{
    // There is no bounds check, so offset plus count has to lie within the data.
    return Host::getUnsigned(static_cast<const UInt8*>(data.getBytePtr()) + offset, count, Host::EByteOrder::kBigEndian);
}

} // namespace

// MARK: Reading

TEST(CSD2MediaFileTests, TheFormatStringsGiveTheTrack)
{
    // 100 whole frames of 6 bytes and 4 bytes left over.
    SBytes samples = sNoise(6 * 100 + 4);
    CFileX file = sMakeSD2("sd2 format.sd2", samples, "3", "48000.000000", "2");
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    const CAudioTrackMediaInfo& track = *identified.mInfo->getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track.getCodecTypeID(), 'NONE');
    EXPECT_EQ(track.getBitDepth(), 24);
    EXPECT_EQ(track.getChannelCount(), 2u);
    EXPECT_EQ(track.getSampleRate(false), 48000.0f);
    EXPECT_TRUE(track.isBigEndian());
    EXPECT_EQ(identified.mInfo->getFileTypeID(), 'Sd2f');
    EXPECT_EQ(const_cast<CAudioTrackMediaInfo&>(track).getDuration().getSampleCount(), 100u);
    // Two channels of 24 bits make 48 bits a frame, hence 2304000 bits a second.
    EXPECT_EQ(identified.mInfo->getBitRate(), 48000u * 48u);
    // The partial frame at the end is not read.
    EXPECT_EQ(sReadAll(file), SBytes(samples.begin(), samples.begin() + 600));
}

TEST(CSD2MediaFileTests, FormatsOutsideTheirRangesAreRefused)
{
    struct SCase {
        const char* mSampleSize;
        const char* mSampleRate;
        const char* mChannels;
        bool mIsIdentified;
    };
    // Sample sizes of 1 to 4 bytes pass. Channel counts 262 and 256 are 0x0106 and 0x0100: they
    // differ in the low byte, 6 against 0, and the first is accepted while the second is refused.
    // The same 0x0106 written as hexadecimal text is refused too.
    const SCase kCases[] = {
        {"1", "44100.000000", "1", true},  {"4", "96000", "6", true},      {"5", "44100", "2", false},
        {"33", "44100", "2", false},       {"0", "44100", "2", false},     {"", "44100", "2", false},
        {"x", "44100", "2", false},        {"2", "0", "2", false},         {"2", "-8000", "2", false},
        {"2", "nan", "2", false},          {"2", "inf", "2", false},       {"2", "", "2", false},
        {"2", "44100", "0", false},        {"2", "44100", "65536", false}, {"2", "44100", "256", false},
        {"2", "44100", "0x0106", false},   {"2", "44100", "262", true},
    };
    for (const SCase& entry : kCases) {
        // The name is the same in each round; sMakeSD2 removes the fork of the round before.
        CFileX file = sMakeSD2("sd2 refused.sd2", sNoise(24), entry.mSampleSize, entry.mSampleRate, entry.mChannels);
        EXPECT_EQ(sIdentify(file).mIsIdentified, entry.mIsIdentified)
                << entry.mSampleSize << " " << entry.mSampleRate << " " << entry.mChannels;
    }
    // No companion: not SD2.
    CFileX bare = sWriteAIFFTestFile(sNoise(24), "sd2 bare.sd2");
    // Clears a fork that an earlier run may have left. The extension and the samples alone must
    // not be enough to identify the format.
    Host::CResourceFork::remove(sPathOf(bare));
    EXPECT_FALSE(sIdentify(bare).mIsIdentified);
}

TEST(CSD2MediaFileTests, ResourcesAreReadUnderIDZeroFirst)
{
    CFileX file = sMakeSD2("sd2 ids.sd2", sNoise(600), "3", "48000", "2");
    {
        SFork fork(file);
        SBytes first(24, 1), second(24, 2);
        // ID 1000 is set before ID 0, so being set first cannot explain why the data of ID 0 is
        // the one returned.
        setResource(fork.mHandle, 'umid', 1000, CString(), CData(second.data(), 24));
        setResource(fork.mHandle, 'umid', 0, CString(), CData(first.data(), 24));
        setResource(fork.mHandle, 'omfi', 1000, CString(), CData("omf", 3));
        // Without an ID 0 the lower ID is used: 999 wins over 1000 although it is added later.
        // 'omfi' exists under 1000 alone and is still found.
        setResource(fork.mHandle, 'mTDs', 1000, CString(), CData("late", 4));
        setResource(fork.mHandle, 'mTDs', 999, CString(), CData("Caf\xC3\xA9", 5));
        ASSERT_EQ(writeResourceFork(fork.mHandle), kNoError);
    }
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    SBytes first(24, 1);
    EXPECT_EQ(identified.mInfo->getData('umid'), CData(first.data(), 24));
    EXPECT_EQ(identified.mInfo->getData('omfi'), CData("omf", 3));
    // Plain UTF-8 from another program.
    EXPECT_EQ(identified.mInfo->getString('FlPT'), CString("Caf\xC3\xA9"));
}

TEST(CSD2MediaFileTests, RegionRecordsAreClampedAndTheWholeFileOneGivesTheStamps)
{
    CFileX file = sMakeSD2("sd2 regions.sd2", sNoise(6 * 1000), "3", "48000", "2");
    SBytes list;
    // The header is 18 bytes: one 2-byte value while the list is still empty, then four of 4
    // bytes. 56 is the size of a record, and the last value is the number of records plus one,
    // here 3 + 1 = 4.
    for (UInt64 value : {1ULL, 12ULL, 56ULL, 0ULL, 4ULL})
        sPutBE(list, value, (list.size() < 2) ? 2 : 4);
    // Appends one 56-byte record: six 4-byte numbers, a name length and the name. The length is
    // passed apart from the name so that the two can disagree.
    auto record = [&](UInt32 number, UInt32 start, UInt32 end, UInt32 user, UInt8 nameLength, const char* name) {
        for (UInt32 value : {number, start, end, 7U, user, 9U})
            sPutBE(list, value, 4);
        // The 24 bytes just added are taken off again to get back to the record's start.
        size_t recordEnd = list.size() - 24 + 56;
        list.push_back(nameLength);
        list.insert(list.end(), name, name + strlen(name));
        // Fills a short name up with zeros and cuts a long one. 34 characters after 25 bytes would
        // reach 59, so 31 of them remain.
        list.resize(recordEnd, 0);
    };
    // Covers all 1000 frames, so it gives the file's own stamps, 5000 and 9, instead of a region.
    // That is why three records leave two regions.
    record(1, 0, 1000, 5000, 5, "Whole");
    // Ends before it starts: the start stays at 100 and the duration becomes 0.
    record(2, 100, 50, 0, 3, "Bac");
    // Starts past the end, so the start is pulled back to frame 1000 with no duration left. The
    // claimed name length of 200 is held to the 31 bytes a record has room for, and the synch
    // point of 7 is kept.
    record(3, 2000, 3000, 0, 200, "0123456789012345678901234567890123");
    {
        SFork fork(file);
        setResource(fork.mHandle, 'ddRL', 1000, CString(), CData(list.data(), (UInt32) list.size()));
        ASSERT_EQ(writeResourceFork(fork.mHandle), kNoError);
    }
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.mInfo->getUInt64('PTUt'), 5000u);
    EXPECT_EQ(identified.mInfo->getUInt64('PTOt'), 9u);
    ASSERT_EQ(identified.mMarkup.getRegions().getCount(), 2u);
    const CRegion& backwards = *identified.mMarkup.getRegions().getItemAt(0);
    EXPECT_EQ(backwards.mName, CString("Bac"));
    EXPECT_EQ(backwards.mStartTime.getSampleCount(), 100u);
    EXPECT_EQ(backwards.mDuration.getSampleCount(), 0u);
    const CRegion& past = *identified.mMarkup.getRegions().getItemAt(1);
    EXPECT_EQ(past.mName, CString("0123456789012345678901234567890"));
    EXPECT_EQ(past.mStartTime.getSampleCount(), 1000u);
    EXPECT_EQ(past.mDuration.getSampleCount(), 0u);
    EXPECT_EQ(past.mSynchPoint.getSampleCount(), 7u);
}

// MARK: Writing

TEST(CSD2MediaFileTests, WithMarkupEveryResourceReadsBack)
{
    CMetadataObject metadata;
    SBytes umid(24);
    for (size_t index = 0; index < umid.size(); index++)
        umid[index] = (UInt8) (index + 1);
    metadata.setData('umid', CData(umid.data(), 24));
    metadata.setData('omfi', CData("omf", 3));
    metadata.setString('FlPT', CString("Caf\xC3\xA9 take 2"));
    SSD2WriteJob job;
    job.mMetadata = &metadata;
    // The synch point 80000 lies past the region's end at 73003 but inside the file's 100000
    // frames, and it is expected back unchanged.
    job.mMarkup.addRegion(sRegion("Kick", 72003, 1000, 80000, 3000));
    job.mMarkup.addRegion(sRegion("A name of forty bytes, cut to thirty-one", 10, 20, 15, 0));
    CFileX file = sAIFFTestFile("sd2 written.sd2");
    SBytes samples = sNoise(6 * 100000);
    ASSERT_TRUE(sWrite(job, samples, file));
    // The data file must hold the samples and nothing else, neither a header nor padding.
    EXPECT_EQ(sReadFileBytes(file), samples);

    SFork fork(file);
    EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1000), CString("3"));
    EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1001), CString("48000.000000"));
    EXPECT_EQ(getStringResource(fork.mHandle, 'STR ', 1002), CString("2"));
    EXPECT_EQ(fork.mHandle->getResources('STR ')[0].mName, CString("sample-size"));
    // The types come in ascending order, in which capitals precede small letters.
    EXPECT_EQ(fork.mHandle->getTypes(), (std::vector<UInt32>{'STR ', 'ddOV', 'ddRL', 'mTDs', 'omfi', 'umid'}));
    const CData& regions = *getResource(fork.mHandle, 'ddRL', 1000);
    ASSERT_EQ(regions.getSize(), 18u + 2 * 56u);
    EXPECT_EQ(sField(regions, 14, 4), 3u);
    // Field offsets are 18 for the header plus the place within the record: 4 for the start, 12
    // for the synch point, 16 for the user stamp and 24 for the name length. A second record adds
    // another 56.
    EXPECT_EQ(sField(regions, 18 + 4, 4), 72003u);
    EXPECT_EQ(sField(regions, 18 + 12, 4), 80000u);
    EXPECT_EQ(sField(regions, 18 + 56 + 24, 1), 31u);
    const CData& overview = *getResource(fork.mHandle, 'ddOV', 1000);
    // Offset 2 holds the header's own length of 14, and offset 10 the number of sample bytes, here
    // 600000. A size above 14 means that data follows the header.
    EXPECT_EQ(sField(overview, 0, 2), 1u);
    EXPECT_EQ(sField(overview, 2, 4), 14u);
    EXPECT_EQ(sField(overview, 10, 4), samples.size());
    EXPECT_GT(overview.getSize(), 14u);

    // Reading back adds to the byte checks above, which would catch a mistake that the writer and
    // the reader share.
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.mInfo->getData('umid'), CData(umid.data(), 24));
    EXPECT_EQ(identified.mInfo->getData('omfi'), CData("omf", 3));
    EXPECT_EQ(identified.mInfo->getString('FlPT'), CString("Caf\xC3\xA9 take 2"));
    ASSERT_EQ(identified.mMarkup.getRegions().getCount(), 2u);
    const CRegion& kick = *identified.mMarkup.getRegions().getItemAt(0);
    EXPECT_EQ(kick.mName, CString("Kick"));
    EXPECT_EQ(kick.mStartTime.getSampleCount(), 72003u);
    EXPECT_EQ(kick.mDuration.getSampleCount(), 1000u);
    EXPECT_EQ(kick.mSynchPoint.getSampleCount(), 80000u);
    EXPECT_EQ(kick.mUserTimeStamp.getSampleCount(), 3000u);
    EXPECT_EQ(kick.mOriginalTimeStamp.getSampleCount(), 3001u);
    EXPECT_EQ(identified.mMarkup.getRegions().getItemAt(1)->mName, CString("A name of forty bytes, cut to t"));
}

TEST(CSD2MediaFileTests, OneRegionCountsTwoInTheHeader)
{
    SSD2WriteJob job;
    job.mMarkup.addRegion(sRegion("One", 0, 10, 0, 0));
    CFileX file = sAIFFTestFile("sd2 one region.sd2");
    ASSERT_TRUE(sWrite(job, sNoise(600), file));
    SFork fork(file);
    const CData* regions = getResource(fork.mHandle, 'ddRL', 1000);
    ASSERT_NE(regions, nullptr);
    // The five header values in turn, at offsets 0, 2, 6, 10 and 14. The last is the number of
    // records plus one, so a single region gives 2.
    EXPECT_EQ(sField(*regions, 0, 2), 1u);
    EXPECT_EQ(sField(*regions, 2, 4), 12u);
    EXPECT_EQ(sField(*regions, 6, 4), 56u);
    EXPECT_EQ(sField(*regions, 10, 4), 0u);
    EXPECT_EQ(sField(*regions, 14, 4), 2u);
    // Without metadata the identifier is 8 zero bytes and a generated one.
    const CData* identifier = getResource(fork.mHandle, 'umid', 1000);
    ASSERT_NE(identifier, nullptr);
    ASSERT_EQ(identifier->getSize(), 24u);
    EXPECT_EQ(sField(*identifier, 0, 8), 0u);
}

TEST(CSD2MediaFileTests, GeneratedIdentifiersFollowTheCounter)
{
    // This counter is shared state from which the next generated identifier starts, so no other
    // file may be written between here and sWrite.
    sSetProToolsIdentifierCounter(0x01020304);
    CFileX file = sAIFFTestFile("sd2 counter.sd2");
    ASSERT_TRUE(sWrite(SSD2WriteJob(), sNoise(600), file));
    SFork fork(file);
    const CData* identifier = getResource(fork.mHandle, 'umid', 1000);
    ASSERT_NE(identifier, nullptr);
    const UInt8* bytes = static_cast<const UInt8*>(identifier->getBytePtr()) + 8;
    // Byte index comes from the counter plus index, shifted right by 0, 8, 16 or 24 bits in turn.
    // 0x01020304 gives 04, 03, 02, 01 and then 08, 03, 02, 01, since the counter has moved on by
    // four.
    for (UInt32 index = 0; index < 16; index++)
        EXPECT_EQ(bytes[index], (UInt8) ((0x01020304U + index) >> (8 * (index % 4)))) << index;
}

TEST(CSD2MediaFileTests, ATimePastThirtyTwoBitsIsWrittenAsZeroWithAWarning)
{
    // Has to exist before the write so that the warning is recorded.
    SLogRecorder recorder;
    SSD2WriteJob job;
    // 5000000000 is above 4294967295. Cut to 32 bits it would become 705032704, a believable but
    // wrong time, which is why zero is expected instead.
    job.mMarkup.addRegion(sRegion("Late", 10, 20, 0, 5000000000ULL));
    CFileX file = sAIFFTestFile("sd2 late.sd2");
    ASSERT_TRUE(sWrite(job, sNoise(600), file));
    SFork fork(file);
    const CData& regions = *getResource(fork.mHandle, 'ddRL', 1000);
    EXPECT_EQ(sField(regions, 18 + 16, 4), 0u);
    EXPECT_EQ(sField(regions, 18 + 4, 4), 10u);
    size_t warnings = 0;
    for (const std::string& line : SLogRecorder::getWarnings())
        warnings += (line.find("SD2 Media File - Region \"Late\"") != std::string::npos) ? 1 : 0;
    // The original stamp from sRegion is too large as well, yet the region must be reported once.
    EXPECT_EQ(warnings, 1u);
}

TEST(CSD2MediaFileTests, WithoutMarkupOnlyTheFormatStringsAreWritten)
{
    CMetadataObject metadata;
    metadata.setString('FlPT', CString("Comment"));
    SSD2WriteJob job;
    // The option decides, not the content: metadata and a region are supplied below and must still
    // stay out of the fork.
    job.mWriteOptions = 0;
    job.mMetadata = &metadata;
    job.mMarkup.addRegion(sRegion("One", 0, 10, 0, 0));
    CFileX file = sAIFFTestFile("sd2 plain.sd2");
    ASSERT_TRUE(sWrite(job, sNoise(600), file));
    SFork fork(file);
    EXPECT_EQ(fork.mHandle->getTypes(), (std::vector<UInt32>{'STR '}));
    EXPECT_EQ(fork.mHandle->getResources('STR ').size(), 3u);
}

TEST(CSD2MediaFileTests, ANewFileDropsTheForkOfAnEarlierOne)
{
    SSD2WriteJob withRegions;
    withRegions.mMarkup.addRegion(sRegion("Old", 0, 10, 0, 0));
    CFileX file = sAIFFTestFile("sd2 reused.sd2");
    ASSERT_TRUE(sWrite(withRegions, sNoise(600), file));
    // The same name is written again below, so regions left in its fork would turn up in the new
    // file.
    file.remove();
    // A writer that stops before completion leaves no fork either.
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(16);
    track.setChannels(1);
    track.setSampleRate(44100.0f);
    {
        std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
                *CMediaFileRegistry::getWriteFileInfoForID('Sd2f'), file, info));
        // Preparing alone has to clear the old fork; the writer is destroyed at the end of this
        // block without completeWriting.
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
    }
    // Starts at 1 so that the 0 checked below has to come from getSize.
    uint64_t size = 1;
    EXPECT_EQ(Host::CResourceFork::getSize(sPathOf(file), size), 0);
    EXPECT_EQ(size, 0u);
    // Written without markup, so a region found afterwards could come just from the earlier file.
    ASSERT_TRUE(sWrite(SSD2WriteJob{0, {}, nullptr}, sNoise(600), file));
    EXPECT_TRUE(sIdentify(file).mMarkup.getRegions().isEmpty());
}

TEST(CSD2MediaFileTests, TheRegistryKnowsTheFormat)
{
    sStartMediaFileRegistry();
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('Sd2f'), CString("Sound Designer II"));
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('Sd2f');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_TRUE(writeInfo->mSupportsForcedSampleRate);
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo), 1u);
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    ASSERT_EQ(extensions.getCount(), 1u);
    EXPECT_EQ(*extensions.getItemAt(0), CString("sd2"));
    CFileMediaInfo info(nullptr);
    info.addAudioTrackMediaInfo()->setCodecTypeID('ulaw');
    // A codec the format does not take must give no writer at all.
    EXPECT_EQ(CMediaFileRegistry::createWriteMediaFile(*writeInfo, sAIFFTestFile("sd2 none.sd2"), info), nullptr);
    // Identified before the other formats, whatever the name.
    CFileX file = sMakeSD2("sd2 registry.wav", sNoise(600), "3", "48000", "2");
    CFileMediaInfo identified(nullptr);
    CMediaFileMetadata markup;
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(file, identified, markup));
    EXPECT_EQ(identified.getFileTypeID(), 'Sd2f');
}

// MARK: Damaged forks

TEST(CSD2MediaFileTests, MutatedForksAreIdentifiedWithoutHarm)
{
    CFileX seedFile = sMakeSD2("sd2 fuzz seed.sd2", sNoise(600), "3", "48000.000000", "2");
    {
        SFork fork(seedFile);
        // A region list of two records. The bytes set are the low ends of the big-endian header
        // values 1, 12, 56 and 3, the last being records plus one; 18 + 24 is the name length of
        // the first record.
        SBytes list(18 + 2 * 56, 0);
        list[1] = 1;
        list[5] = 12;
        list[9] = 56;
        list[17] = 3;
        list[18 + 24] = 4;
        setResource(fork.mHandle, 'ddRL', 0, CString(), CData(list.data(), (UInt32) list.size()));
        setResource(fork.mHandle, 'mTDs', 1000, CString(), CData("\x04note", 5));
        setResource(fork.mHandle, 'umid', 1000, CString(), CData(SBytes(24, 5).data(), 24));
        ASSERT_EQ(writeResourceFork(fork.mHandle), kNoError);
    }
    SBytes seed;
    // Taken as raw bytes, so that damage can hit the fork's own structure as well as the contents
    // of its resources.
    ASSERT_EQ(Host::CResourceFork::read(sPathOf(seedFile), seed), 0);
    // The data file is written once. The rounds replace its "._" companion, an AppleDouble file
    // that holds the resource fork as entry 2.
    CFileX file = sWriteAIFFTestFile(sNoise(600), "sd2 fuzz.sd2");
    // With a fixed seed a failing round comes up again on the next run.
    std::mt19937 generator(41);
    for (UInt32 round = 0; round < 10000; round++) {
        SBytes fork = seed;
        // Three kinds of damage: up to three flipped bits, a cut to a shorter length that may be
        // 0, or one byte overwritten at offset 256 or later.
        UInt32 kind = generator() % 3;
        if (kind == 0) {
            for (UInt32 flip = 0; flip < 3; flip++)
                fork[generator() % fork.size()] ^= (UInt8) (1 << (generator() % 8));
        } else if (kind == 1) {
            fork.resize(generator() % fork.size());
        } else {
            fork[256 + (generator() % (fork.size() - 256))] = (UInt8) generator();
        }
        // Written straight, without the durable replacement's disk flush, to keep the loop quick.
        sWriteAIFFTestFile(Host::CResourceFork::makeAppleDouble({{2, fork}}), "._sd2 fuzz.sd2");
        SIdentified identified = sIdentify(file);
        // Refusing a damaged fork is a valid result. The main check is that the loop gets through
        // without a crash.
        if (identified.mIsIdentified) {
            // A region record takes 56 bytes, so a damaged count must not yield more regions than
            // the fork's bytes could hold.
            EXPECT_LE(identified.mMarkup.getRegions().getCount(), fork.size() / 56);
            EXPECT_GT(identified.mInfo->getAudioTrackMediaInfoAtIndex(0)->getChannelCount(), 0u);
        }
    }
}
