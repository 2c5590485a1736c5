// Field-by-field checks of markup, for the tests of the markup and of everything that stores it.

#pragma once

#include "CArray.h"
#include "CMediaFileMetadata.h"

#include <gtest/gtest.h>

// Uses EXPECT rather than ASSERT, like the other element checks, so one run reports every field
// that differs.
inline void expectSameFade(const CFade& actual, const CFade& expected)
{
    EXPECT_EQ(actual.mType, expected.mType);
    EXPECT_EQ(actual.mStartTime, expected.mStartTime);
    EXPECT_EQ(actual.mDuration, expected.mDuration);
    EXPECT_EQ(actual.mChannelBitmap, expected.mChannelBitmap);
    EXPECT_EQ(actual.mChannelCount, expected.mChannelCount);
}

inline void expectSameLoop(const CLoop& actual, const CLoop& expected)
{
    EXPECT_EQ(actual.mType, expected.mType);
    EXPECT_EQ(actual.mName, expected.mName);
    EXPECT_EQ(actual.mStartTime, expected.mStartTime);
    EXPECT_EQ(actual.mDuration, expected.mDuration);
    EXPECT_EQ(actual.mPlayCount, expected.mPlayCount);
}

inline void expectSameMarker(const CMarker& actual, const CMarker& expected)
{
    EXPECT_EQ(actual.mName, expected.mName);
    EXPECT_EQ(actual.mTime, expected.mTime);
}

inline void expectSameRegion(const CRegion& actual, const CRegion& expected)
{
    EXPECT_EQ(actual.mIncludeInExport, expected.mIncludeInExport);
    EXPECT_EQ(actual.mName, expected.mName);
    EXPECT_EQ(actual.mStartTime, expected.mStartTime);
    EXPECT_EQ(actual.mDuration, expected.mDuration);
    EXPECT_EQ(actual.mSynchPoint, expected.mSynchPoint);
    EXPECT_EQ(actual.mUserTimeStamp, expected.mUserTimeStamp);
    EXPECT_EQ(actual.mOriginalTimeStamp, expected.mOriginalTimeStamp);
}

// T is deduced from the lists and from the function, so a check for another element type does not
// compile. Two empty lists count as the same.
template <typename T>
void expectSameList(const TPtrArray<T*>& actual, const TPtrArray<T*>& expected, void (*expectSame)(const T&, const T&))
{
    // Leaves only this function when the counts differ, which keeps the loop from indexing past
    // the shorter list; the caller goes on with its next list.
    ASSERT_EQ(actual.getCount(), expected.getCount());
    for (UInt32 i = 0; i < actual.getCount(); i++) {
        // Adds the index to each failure below, since the element checks do not know their
        // position.
        SCOPED_TRACE(i);
        // Compares the pointers: a shared element would pass every field check and hide a copy
        // that was not made.
        EXPECT_NE(actual[i], expected[i]);
        expectSame(*actual[i], *expected[i]);
    }
}

// Equal in every field, in elements of their own.
inline void expectSameMarkup(const CMediaFileMetadata& actual, const CMediaFileMetadata& expected)
{
    expectSameList(actual.getFades(), expected.getFades(), expectSameFade);
    expectSameList(actual.getLoops(), expected.getLoops(), expectSameLoop);
    expectSameList(actual.getMarkers(), expected.getMarkers(), expectSameMarker);
    expectSameList(actual.getRegions(), expected.getRegions(), expectSameRegion);
}
