// Binary property lists laid out by hand for the tests of the three readers: offset tables whose indexes alias
// one object, containers named by many indexes, a list that holds itself and a count that claims more than the
// bytes; and the seeded mutation loop that all three readers go through.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace BinaryPropertyListShapes {

inline std::string sBigEndian(uint64_t value, uint32_t width)
{
    std::string bytes;
    for (uint32_t i = width; i > 0; i--)
        bytes += (char) (value >> (8 * (i - 1)));

    return bytes;
}

inline uint32_t sByteWidth(uint64_t value)
{
    uint32_t width = 1;
    while ((width < 8) && ((value >> (8 * width)) != 0))
        width++;

    return width;
}

inline std::string sTrailer(uint8_t offsetWidth, uint8_t referenceWidth, uint64_t count, uint64_t top,
        uint64_t tableOffset)
{
    return std::string(6, '\0') + (char) offsetWidth + (char) referenceWidth + sBigEndian(count, 8) +
            sBigEndian(top, 8) + sBigEndian(tableOffset, 8);
}

// A marker with its count: up to 14 in its low bits, more as the integer that follows it.
inline std::string sMarker(uint8_t kind, uint64_t count)
{
    if (count < 15)
        return std::string(1, (char) (kind | count));
    uint32_t width = (count <= 0xFF) ? 1 : (count <= 0xFFFF) ? 2 : (count <= 0xFFFFFFFF) ? 4 : 8;
    uint8_t widthCode = (width == 1) ? 0 : (width == 2) ? 1 : (width == 4) ? 2 : 3;

    return std::string(1, (char) (kind | 15)) + (char) (0x10 | widthCode) + sBigEndian(count, width);
}

// The objects in order; index i of the offset table names object table[i].
inline std::string sAssemble(const std::vector<std::string>& objects, const std::vector<uint32_t>& table,
        uint64_t top, uint8_t referenceWidth)
{
    std::string list = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(list.size());
        list += object;
    }
    uint64_t tableOffset = list.size();
    uint8_t offsetWidth = (uint8_t) sByteWidth(tableOffset);
    for (uint32_t object : table)
        list += sBigEndian(offsets[object], offsetWidth);

    return list + sTrailer(offsetWidth, referenceWidth, table.size(), top, tableOffset);
}

// Each object once, in order.
inline std::string sAssemble(const std::vector<std::string>& objects, uint64_t top, uint8_t referenceWidth = 1)
{
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < objects.size(); i++)
        table.push_back(i);

    return sAssemble(objects, table, top, referenceWidth);
}

// The references of the given indexes, each in width bytes.
inline std::string sReferences(const std::vector<uint64_t>& indexes, uint8_t width)
{
    std::string bytes;
    for (uint64_t index : indexes)
        bytes += sBigEndian(index, width);

    return bytes;
}

// A dictionary of aliasCount entries whose keys and values are indexes 0 to aliasCount - 1, which all name one
// ASCII string of length characters; the dictionary is the last index. Decoded once per index, 10,000 aliases of
// 100,000 characters are a gigabyte of text.
inline std::string sAliasedString(uint32_t aliasCount, uint32_t length)
{
    uint8_t width = (uint8_t) sByteWidth(aliasCount);
    std::vector<uint64_t> keys;
    for (uint32_t i = 0; i < aliasCount; i++)
        keys.push_back(i);
    std::string dictionary = sMarker(0xD0, aliasCount) + sReferences(keys, width) + sReferences(keys, width);
    std::vector<uint32_t> table(aliasCount, 0);
    table.push_back(1);

    return sAssemble({sMarker(0x50, length) + std::string(length, 'a'), dictionary}, table, aliasCount, width);
}

// An array of aliasCount items, indexes 0 to aliasCount - 1, which all name one ASCII string of length characters;
// the array is the last index. 10,000 aliases of 100,000 characters take 150 KB and, written back, a gigabyte.
inline std::string sAliasedArray(uint32_t aliasCount, uint32_t length)
{
    uint8_t width = (uint8_t) sByteWidth(aliasCount);
    std::vector<uint64_t> items;
    for (uint32_t i = 0; i < aliasCount; i++)
        items.push_back(i);
    std::vector<uint32_t> table(aliasCount, 0);
    table.push_back(1);

    return sAssemble({sMarker(0x50, length) + std::string(length, 'a'), sMarker(0xA0, aliasCount) +
            sReferences(items, width)}, table, aliasCount, width);
}

// The top dictionary {"k": [...]} of an array of aliasCount items, indexes 0 to aliasCount - 1, which all name one
// data object of length bytes. Each copy read is written back: 10,000 of 100,000 bytes take 150 KB, then a gigabyte.
inline std::string sAliasedData(uint32_t aliasCount, uint32_t length)
{
    uint8_t width = (uint8_t) sByteWidth(aliasCount + 2);
    std::vector<uint64_t> items;
    for (uint32_t i = 0; i < aliasCount; i++)
        items.push_back(i);
    std::vector<uint32_t> table(aliasCount, 0);
    table.insert(table.end(), {1, 2, 3});

    return sAssemble({sMarker(0x40, length) + std::string(length, 'd'), "\x51k",
            sMarker(0xA0, aliasCount) + sReferences(items, width),
            sMarker(0xD0, 1) + sReferences({aliasCount, aliasCount + 1ULL}, width)}, table, aliasCount + 2, width);
}

// A dictionary of indexCount entries, each under its own key "k<i>", whose values are indexes that all name one
// array of itemCount references to the string "x". Followed naively, 20,000 by 20,000 make 400 million items.
inline std::string sRepeatedContainer(uint32_t indexCount, uint32_t itemCount)
{
    // Objects: "x", the array, the keys, the dictionary; indexes in the same order, the array's repeated.
    uint64_t keyBase = 1 + indexCount, top = keyBase + indexCount;
    uint8_t width = (uint8_t) sByteWidth(top);
    std::vector<std::string> objects = {"\x51x", sMarker(0xA0, itemCount) + sReferences(std::vector<uint64_t>(itemCount, 0), width)};
    std::vector<uint32_t> table = {0};
    table.insert(table.end(), indexCount, 1);
    std::vector<uint64_t> keys, values;
    for (uint32_t i = 0; i < indexCount; i++) {
        std::string key = "k" + std::to_string(i);
        objects.push_back(sMarker(0x50, key.size()) + key);
        table.push_back((uint32_t) objects.size() - 1);
        keys.push_back(keyBase + i);
        values.push_back(1 + i);
    }
    objects.push_back(sMarker(0xD0, indexCount) + sReferences(keys, width) + sReferences(values, width));
    table.push_back((uint32_t) objects.size() - 1);

    return sAssemble(objects, table, top, width);
}

// A dictionary of count entries over count UTF-16 strings that start 4 bytes apart and each claim 32,767 units
// (64 KB) of the bytes that follow: decoded once per offset, still count times 64 KB.
inline std::string sOverlappingStrings(uint32_t count)
{
    const std::string start("\x6F\x11\x7F\xFF", 4);
    std::vector<std::string> objects(count, start);
    std::string filler;
    for (uint32_t i = 0; i < 0x10000 / 4; i++)
        filler += start;
    objects.push_back(filler);
    uint8_t width = (uint8_t) sByteWidth(count + 1);
    std::vector<uint64_t> strings;
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < count; i++) {
        strings.push_back(i);
        table.push_back(i);
    }
    objects.push_back(sMarker(0xD0, count) + sReferences(strings, width) + sReferences(strings, width));
    table.push_back(count + 1);

    return sAssemble(objects, table, count, width);
}

// 47 bytes: the top dictionary {"k": itself}.
inline std::string sSelfCycle()
{
    return sAssemble({std::string("\xD1\x01\x00", 3), "\x51k"}, {0, 1}, 0, 1);
}

// 56 bytes: a top dictionary claiming 2^63 entries, of which the bytes hold one reference pair.
inline std::string sHugeCount()
{
    return sAssemble({"\xDF\x13" + sBigEndian(1ULL << 63, 8) + "\x01\x01", "\x51n"}, {0, 1}, 0, 1);
}

// The hand-made shapes, small, as seeds of the mutation loops beside each reader's own lists.
inline std::vector<std::string> sHostileSeeds()
{
    return {sAliasedString(40, 300), sAliasedArray(40, 300), sAliasedData(40, 300), sRepeatedContainer(12, 40),
            sSelfCycle(), sHugeCount()};
}

// What a case may decode, per byte of its size: above the readers' own limit, far below a runaway.
constexpr uint64_t kDecodedBytesPerByteBound = 8;

// Every seed whole, then rounds of random damage (bytes set, bits flipped, the end cut off); the function reads
// a case and gives what its reader reports having decoded, which must stay within the bound.
inline void sMutate(const std::vector<std::string>& seeds, uint32_t rounds, uint32_t seed,
        const std::function<uint64_t(const std::string&)>& read)
{
    auto check = [&](const std::string& list, const char* what, uint32_t round) {
        uint64_t decoded = read(list);
        if (decoded > kDecodedBytesPerByteBound * list.size())
            ADD_FAILURE() << what << " round " << round << ": " << decoded << " bytes decoded from " << list.size();
    };
    std::mt19937 random(seed);
    for (const std::string& list : seeds) {
        check(list, "seed", 0);
        for (uint32_t round = 0; round < rounds; round++) {
            std::string mutated = list;
            uint32_t changes = 1 + random() % 6;
            for (uint32_t i = 0; i < changes; i++) {
                size_t at = random() % mutated.size();
                if (random() % 2 == 0)
                    mutated[at] = (char) random();
                else
                    mutated[at] ^= (char) (1 << (random() % 8));
            }
            if (random() % 8 == 0)
                mutated.resize(random() % mutated.size());
            check(mutated, "mutated", round);
        }
    }
}

} // namespace BinaryPropertyListShapes
