// The inert movie layer. This system has no movie back-end: every movie query of the players and of the movie
// input unit is sReturnZero (no movie, no track, time 0, not finished, no error), and every movie action of the
// movie player unit is sNoOperation. The arguments say which movie and what for; nothing reads them.

#pragma once

#include "BasicTypes.h"

inline UInt64 sReturnZero(...)
{
    return 0;
}

inline void sNoOperation(...) {}
