/*
 * Holds a fixed list of audio blocks that a pull fills, either with buffers of their own or as
 * views of other blocks' memory. Whole-set operations simply visit the blocks in order. Loans take
 * two steps: offerLoans names the borrower, then beginPull opens lending only if that borrower is
 * the one pulling, which sources learn through takesLoans.
 */
#include "CAudioDataArray.h"

#include "Assertions.h"
#include "CArray.h"
#include "CAudioData.h"

struct CAudioDataArrayInternals {
    CAudioDataArrayInternals() : mCurrent(nullptr), mBlocks(true) {}

    // Points into mBlocks, so it must be reset whenever that list is rebuilt.
    CAudioData* mCurrent;
    TPtrArray<CAudioData*> mBlocks;
    const void* mBorrower = nullptr;
    bool mTakesLoans = false;
};

namespace {

CAudioData* sNewView(CAudioData& viewed)
{
    // The viewed block's counts are neither read nor changed: a pull writes into its memory, but
    // its counts stay old until someone carries them over.
    return new CAudioData(viewed.getBytes(), viewed.getByteCapacity(), 0, 0, 0);
}

}

CAudioDataArray::CAudioDataArray(UInt32 blockCount, UInt32 totalBytes) : mInternals(new CAudioDataArrayInternals)
{
    AssertFailIf((blockCount == 0) || (totalBytes == 0));

    // The remainder of the division is dropped: 1000 bytes over 3 blocks gives 333 each.
    for (UInt32 index = 0; index < blockCount; index++)
        mInternals->mBlocks.add(new CAudioData(totalBytes / blockCount));
    mInternals->mCurrent = mInternals->mBlocks[0];
}

CAudioDataArray::CAudioDataArray(CAudioData& viewed) : mInternals(new CAudioDataArrayInternals)
{
    mInternals->mBlocks.add(sNewView(viewed));
    mInternals->mCurrent = mInternals->mBlocks[0];
}

CAudioDataArray::CAudioDataArray(const TPtrArray<CAudioData*>& viewed) : mInternals(new CAudioDataArrayInternals)
{
    AssertFailIf(viewed.isEmpty());

    for (CAudioData* block : viewed)
        mInternals->mBlocks.add(sNewView(*block));
    mInternals->mCurrent = mInternals->mBlocks[0];
}

CAudioDataArray::~CAudioDataArray()
{
    delete mInternals;
}

CAudioDataArray& CAudioDataArray::operator=(const CAudioDataArray& other)
{
    if (this == &other)
        return *this;

    // Block pointers handed out earlier by getAudioData end here. The borrower and the loan state
    // are not copied.
    mInternals->mBlocks.removeAll();
    mInternals->mCurrent = nullptr;
    for (const CAudioData* block : other.mInternals->mBlocks) {
        auto* copy = new CAudioData(block->getByteCapacity());
        *copy = *block;
        mInternals->mBlocks.add(copy);
        if (block == other.mInternals->mCurrent)
            mInternals->mCurrent = copy;
    }

    return *this;
}

UInt32 CAudioDataArray::getAudioDataCount() const
{
    return mInternals->mBlocks.getCount();
}

CAudioData* CAudioDataArray::getAudioData(UInt32 index) const
{
    AssertFailUnless(index < mInternals->mBlocks.getCount());

    return mInternals->mBlocks[index];
}

void CAudioDataArray::flipSignBit8()
{
    for (CAudioData* block : mInternals->mBlocks)
        block->flipSignBit8();
}

void CAudioDataArray::clear()
{
    for (CAudioData* block : mInternals->mBlocks)
        block->clear();
}

const void* CAudioDataArray::offerLoans(const void* borrower)
{
    const void* previous = mInternals->mBorrower;
    mInternals->mBorrower = borrower;
    mInternals->mTakesLoans = false;
    return previous;
}

bool CAudioDataArray::takesLoans() const
{
    return mInternals->mTakesLoans;
}

void CAudioDataArray::beginPull(const void* puller)
{
    // The null test keeps a null puller from matching an absent borrower. For any other puller
    // lending closes, and the blocks stay as they are.
    mInternals->mTakesLoans = (mInternals->mBorrower != nullptr) && (mInternals->mBorrower == puller);
    if (mInternals->mTakesLoans)
        endLoans();
}

void CAudioDataArray::endLoans()
{
    for (CAudioData* block : mInternals->mBlocks)
        block->endLoan();
}
