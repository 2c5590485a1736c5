/*
 * Puts a buffer list of run-time length into one raw heap block, which the storage object owns.
 */
#include "SAudioBufferList.h"

#include <algorithm>
#include <new>

namespace Host {

// The list's type already holds one buffer; max keeps a count of 0 from wrapping below it.
CAudioBufferListStorage::CAudioBufferListStorage(uint32_t bufferCount) :
    mList(static_cast<SAudioBufferList*>(::operator new(
            sizeof(SAudioBufferList) + (sizeof(SAudioBuffer) * (std::max<uint32_t>(bufferCount, 1) - 1)))))
{
    mList->mNumberBuffers = bufferCount;
    for (uint32_t index = 0; index < bufferCount; index++)
        mList->mBuffers[index] = {0, 0, nullptr};
}

CAudioBufferListStorage::~CAudioBufferListStorage()
{
    ::operator delete(mList);
}

}
