/*
 * Checks that the media file registry can know a type's name or extension without offering to read
 * or write it, and that a file is identified by its content. The second test writes files named
 * .amr through the AIFF fixtures and asks the registry what they are.
 */
#include "CMediaFileRegistry.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

TEST(NameOnlyMediaFileTypesTests, TypesAreNamedButNeverRead)
{
    sStartMediaFileRegistry();
    // 'DSD ' must look just like the made-up 'XXXX': no name of its own.
    const std::pair<UInt32, const char*> kNames[] = {
        {'samr', "AMR (Narrowband)"}, {'MooV', "Quicktime Movie"}, {'DSD ', "Unknown"}, {'XXXX', "Unknown"}};
    for (const auto& [fileTypeID, name] : kNames) {
        EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID(fileTypeID), CString(name)) << name;
        EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForID(fileTypeID), nullptr) << name;
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(fileTypeID);
        info.addAudioTrackMediaInfo()->setCodecTypeID('NONE');
        EXPECT_EQ(CMediaFileRegistry::createReadMediaFile(sAIFFTestFile("name only.amr"), info), nullptr) << name;
    }
    EXPECT_EQ(CMediaFileRegistry::getReadFileInfoForID('DSD '), nullptr);
}

TEST(NameOnlyMediaFileTypesTests, AnAMRNameDoesNotChangeWhatAFileIs)
{
    sStartMediaFileRegistry();
    // 2 channels of 4 frames at 2 bytes a sample make these 16 bytes.
    SBytes samples(16, 3);
    CFileX file = sWriteAIFFTestFile(sForm('AIFF', {sChunk('COMM', sCommon(2, 4, 16, 16398, 44100)),
                                                    sChunk('SSND', sSoundData(samples))}),
                                     "x.amr");
    EXPECT_TRUE(CMediaFileRegistry::hasRegisteredExtension(file));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(file, info, markup));
    EXPECT_EQ(info.getFileTypeID(), 'AIFF');
    CFileMediaInfo nothing(nullptr);
    // The extension is registered, but bytes without a known header must not be identified by it.
    EXPECT_FALSE(CMediaFileRegistry::canIDFile(sWriteAIFFTestFile(SBytes(64, 0x23), "y.amr"), nothing, markup));
}
