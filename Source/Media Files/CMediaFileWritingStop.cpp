/*
 * Keeps the stop procedure and its data per thread, so asking on one thread never reaches a
 * procedure named for another.
 */
#include "CMediaFileWritingStop.h"

namespace {

thread_local CMediaFileWritingStop::FShouldStop sShouldStop = nullptr;
thread_local void* sUserData = nullptr;

} // namespace

void CMediaFileWritingStop::setOnThisThread(FShouldStop shouldStop, void* userData)
{
    sShouldStop = shouldStop;
    sUserData = userData;
}

bool CMediaFileWritingStop::isRequested()
{
    return (sShouldStop != nullptr) && sShouldStop(sUserData);
}
