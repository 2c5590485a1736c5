// The Apple events that place regions in the two workstations the region spotter serves, Logic (signature 'EMAG')
// and Pro Tools ('PTul'), whose classes, IDs, keywords and types the receiving applications fix. Integers go in
// host order, files as their escaped URL bytes ('furl'), texts as their UTF-8 bytes.
//
// Every failure answers 'OSSt' with the status of the first call that failed, except the sample-rate query, which
// answers 'OSSt' 1 and rate 0 when the send fails or the reply lacks a 4-byte 'long' 'sPsr'. Nothing is logged;
// every descriptor made is disposed on every path. Pro Tools answers 'OSSt' -600 when it is not running, which is
// always the case on this platform. Main thread only; the Pro Tools event and the query wait for the reply.

#pragma once

#include "SError.h"

class CFileX;
class CString;

constexpr OSType kLogicSignature = 'EMAG';
constexpr OSType kProToolsSignature = 'PTul';
constexpr SError kLogicQueryFailedError = makeOSStatusError(1);
constexpr SError kProToolsNotRunningError = makeOSStatusError(-600);

SError sQueryLogicSampleRate(Float64& rate);
// A length of 0 sends 0 as the region's end.
SError sSpotRegionToLogic(const CFileX& file, UInt32 start, UInt32 length, const CString& name, UInt32 track,
                          UInt32 mode, UInt32 value);
SError sSpotRegionToProTools(const CFileX& mediaFile, UInt32 start, UInt32 length, const CString& name, SInt16 track,
                             UInt32 position, SInt16 stream);

// A desktop entry named by the application's identifier.
bool sIsLogicInstalled();
bool sIsProToolsInstalled();
