// Seeded damage to a record's settings data, for the fuzz loops of the settings readers: the bytes cut or grown by
// up to 8 and about one in three of them replaced.

#pragma once

#include "CData.h"

#include <random>
#include <vector>

inline CData sDamagedData(const CData& seed, std::mt19937& random)
{
    std::vector<UInt8> bytes(static_cast<const UInt8*>(seed.getBytePtr()),
                             static_cast<const UInt8*>(seed.getBytePtr()) + seed.getSize());
    bytes.resize(random() % (bytes.size() + 8));
    for (UInt8& byte : bytes) {
        if ((random() % 3) == 0)
            byte = static_cast<UInt8>(random());
    }
    return CData(bytes.data(), static_cast<UInt32>(bytes.size()));
}
