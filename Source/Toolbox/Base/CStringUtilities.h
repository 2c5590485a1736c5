// Comparing procedures that sit beside the text value: for sorting string arrays and ordering unsigned numbers.

#pragma once

#include "BasicTypes.h"

class CString;

// For TArray<CString>::sort: the user data points to a UInt32 of compare options.
SInt32 sCompareStrings(const CString& string1, const CString& string2, void* compareOptions);

// -1, 0 or 1.
SInt32 compareUInt32(UInt32 a, UInt32 b);
