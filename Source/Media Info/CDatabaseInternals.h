// The state and helpers the database's sources share: its file and threads, sets, analysis, imports and removal
// (private to those sources).

#pragma once

#include "CDatabase.h"
#include "CLock.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CArray.h"

#include <string>

class CEvent;
class CEventHandler;

namespace DatabaseInternals {

constexpr OSType kStatusParameter = 'StSt';
constexpr OSType kProgressParameter = 'Prg%';

struct SDatabaseState {
    CMediaAssetLibrary::Libraries mLibraries;
    CMediaAssetSet::Sets mSets;
    TPtrArray<CDatabaseSourceInfo*> mSources{true};
    CMediaAssetArray mFilelessAssets;
    UInt32 mLoadedLibraryCount = 0;
    UInt32 mLoadedSetCount = 0;
    // Set while a start made on the main thread waits for its thread's end.
    bool mIsWaiting = false;
    // The start-up file that could not be read: the first save over it keeps it under another name.
    std::string mUnreadablePath;
    CLock mUnreadableLock;
};

SDatabaseState& sState();

// The one handler of the database's own events, which the analyzer reports to as well.
CEventHandler& sHandler();

// Sent at once on the caller's thread; a parameter of 0 sends none.
void sSendEvent(OSType kind, OSType parameter, const void* object);
void sPostEvent(OSType kind);

std::string sPathOf(const CFileX& file);

// Queued assets wait while background analysis is off.
void sQueueForAnalysis(const CMediaAssetArray& mediaAssets);
bool sIsFromAnalyzer(const void* sender);
// False for an event that is not the analyzer's.
bool sHandleAnalyzerEvent(const CEvent& event);

} // namespace DatabaseInternals
