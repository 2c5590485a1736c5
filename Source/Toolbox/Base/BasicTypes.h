// The fixed-size types of the whole system. Four-character codes are written as multi-character literals
// ('Core'), which the compiler packs first character into the most significant byte.

#pragma once

#include <cstddef>
#include <cstdint>

using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using UInt64 = uint64_t;
using SInt8 = int8_t;
using SInt16 = int16_t;
using SInt32 = int32_t;
using SInt64 = int64_t;
using Float32 = float;
using Float64 = double;
using OSType = UInt32;
