/*
 * Checks that CEditQuicktimeMovieInputUnit delivers no video: a read answers the end of data,
 * whether it seeks or not.
 */
#include "CEditQuicktimeMovieInputUnit.h"

#include "CQuickTimeMovie.h"
#include "CVideoTrackMediaInfo.h"

#include <gtest/gtest.h>

TEST(CEditQuicktimeMovieInputUnitTests, EveryReadAnswersTheEndOfDataWithClearedData)
{
    CQuickTimeMovie movie;
    CVideoTrackMediaInfo format(nullptr);
    auto* unit = new CEditQuicktimeMovieInputUnit(&movie, &format);
    // The seek comes first, so the plain reads after it show that seeking revives nothing.
    for (const SMPUReadRequest& request : {SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(2.0f)},
                                           SMPUReadRequest::getDefault(), SMPUReadRequest::getDefault()}) {
        SMPUVideoData data;
        // A count other than the unknown one, so that the reset by the read is visible.
        data.mFrameCount = 12;
        SMPUReadInfo info;
        EXPECT_EQ(unit->readVideoData(0, data, info, request), kEndOfDataError);
        EXPECT_EQ(data.mFrameCount, SMPUVideoData::kFrameCountUnknown);
    }
    // The unit offers the caller's own object, not a copy.
    EXPECT_EQ(unit->getVideoTrackOutFormats(0)[0], &format);
    CMPU::releaseSource(unit);
}
