#include "SPipelineFixtures.h"
#include "../Media Files/SOggChainFixtures.h"

#include <gtest/gtest.h>

namespace {

using SLink = SOggChainFixtures::SLink;

} // namespace

// A chained Ogg Vorbis file converted to WAVE gives every frame of every link; one whose second link is mono
// fails with the read error of the codec instead of passing a truncated or garbled file.
TEST(COggMediaFilePipelineTests, AChainedFileConvertsToWAVEWithEveryFrameOfEveryLink)
{
    if (!sHasProgram("oggenc"))
        GTEST_SKIP() << "oggenc is not installed";
    struct SCase {
        const char* mName;
        std::vector<SLink> mLinks;
        SError mError;
    };
    const SCase kCases[] = {
        {"same layout", {{2, 44100, 22050}, {2, 44100, 30001}}, kEndOfDataError},
        {"stereo then mono", {{2, 44100, 22050}, {1, 44100, 22050}}, kMediaFileCouldNotReadAudioTrackError},
    };
    SPipelineLibrary library;
    for (const SCase& entry : kCases) {
        SCOPED_TRACE(entry.mName);
        std::string name = std::string(entry.mName) + ".ogg";
        std::vector<UInt64> linkFrames = SOggChainFixtures::sWriteChain(library.getFile(name), entry.mLinks);
        CMediaAsset* asset = library.addAsset({name});
        ASSERT_NE(asset, nullptr);
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{});
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, name + ".wav");
        EXPECT_EQ(sConvert(*asset, *info, *outputs), entry.mError);
        outputs.reset();
        if (entry.mError != kEndOfDataError)
            continue;

        CFileMediaInfo written(nullptr);
        CMediaFileMetadata markup;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(library.getFile(name + ".wav"), written, markup));
        EXPECT_EQ(written.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(),
                  linkFrames[0] + linkFrames[1]);
    }
}
