/*
 * Describes MP4 atoms to the code that reads and writes them: which atoms hold other atoms, and
 * how to turn the numbers in the others between big-endian and host order. sGetMP4SwapProc hands
 * out a procedure by atom type, and that procedure reverses the payload's fields in place, either
 * from a fixed list of runs or by walking a counted table. Payloads too short for their layout are
 * left alone, and tables are turned only as far as the bytes reach.
 */
#include "MP4Atoms.h"

#include <algorithm>
#include <cstring>

// The types that begin with the byte 0xA9 are given in hex, as the © sign takes two bytes in UTF-8
// and would not fit a four-character literal. The size is repeated in the header; raising it
// without adding a type would hand a zero type to the tree.
const OSType kMP4MetadataItemTypes[37] = {0xA9616C62 /* ©alb */, 0xA9617274 /* ©art */, 0xA9415254 /* ©ART */,
        0xA9636F6D /* ©com */, 0xA9636D74 /* ©cmt */, 0xA9646179 /* ©day */, 0xA967656E /* ©gen */,
        0xA9677270 /* ©grp */, 0xA96C7972 /* ©lyr */, 0xA96E616D /* ©nam */, 0xA9746F6F /* ©too */,
        0xA974726B /* ©trk */, 0xA9777274 /* ©wrt */, 'aART', 'catg', 'covr', 'cpil', 'cprt', 'desc', 'disk', 'egid',
        'gnre', 'keyw', 'pcst', 'pgap', 'purd', 'purl', 'rtng', 'stik', 'tmpo', 'trkn', 'tven', 'tves', 'tvnn',
        'tvsh', 'tvsn', '----'};

namespace {

// Reversing twice restores the bytes, which is why one procedure can serve both reading and
// writing.
void sReverse(UInt8* bytes, UInt32 width)
{
    std::reverse(bytes, bytes + width);
}

// Fields of one width from start up to end.
struct SFieldRun {
    UInt16 mStart;
    UInt16 mEnd;
    UInt8 mWidth;
};

// The runs are not checked against size, so minimumSize must be at least the largest mEnd in the
// list. A run {4, 20, 8} reverses the eight bytes at 4 and those at 12.
template <size_t N> void sReverseRuns(UInt8* bytes, UInt32 size, UInt32 minimumSize, const SFieldRun (&runs)[N])
{
    if (size < minimumSize)
        return;
    for (const SFieldRun& run : runs)
        for (UInt32 offset = run.mStart; offset + run.mWidth <= run.mEnd; offset += run.mWidth)
            sReverse(bytes + offset, run.mWidth);
}

// Reverses the UInt32 at the offset and answers it in host order, whichever way the bytes go.
UInt32 sReverseCount(UInt8* bytes, UInt32 offset, UInt32 targetByteOrder)
{
    // One of the two readings is the real count. On a little-endian host, a stored 00 00 00 02
    // reads as 0x02000000 before the reversal and as 2 after it; on the way back to big-endian the
    // first reading is the right one.
    UInt32 before = (UInt32) Host::getUnsigned(bytes + offset, 4, kMP4SwappedByteOrder);
    sReverse(bytes + offset, 4);
    UInt32 after = (UInt32) Host::getUnsigned(bytes + offset, 4, kMP4SwappedByteOrder);
    return (targetByteOrder == CAtom::kByteOrderLittleEndian) ? after : before;
}

// A count at 4, then entries of fields of one width, as far as the payload reaches.
void sSwapTable(void* data, UInt32 size, UInt32 targetByteOrder, UInt32 countOffset, UInt32 entriesOffset,
                UInt32 fieldsPerEntry, UInt32 width)
{
    auto* bytes = static_cast<UInt8*>(data);
    if (size < entriesOffset)
        return;
    UInt64 count = sReverseCount(bytes, countOffset, targetByteOrder);
    // Only whole entries are turned. For 'stsc', with three 4-byte fields, a 30-byte payload has
    // room for (30 - 8) / 12 = 1 entry, whatever the count claims.
    UInt64 fits = (size - entriesOffset) / ((UInt64) fieldsPerEntry * width);
    UInt64 fields = std::min(count, fits) * fieldsPerEntry;
    for (UInt64 index = 0; index < fields; index++)
        sReverse(bytes + entriesOffset + (index * width), width);
}

void sSwapFTYP(void* data, UInt32 size, UInt32)
{
    if (size >= 8)
        for (UInt32 offset = 0; offset + 4 <= size; offset += 4)
            sReverse(static_cast<UInt8*>(data) + offset, 4);
}

// Version 1 widens three time fields from 4 to 8 bytes, hence 112 bytes instead of 100 and later
// fields 12 bytes further on. The reserved bytes between the runs are skipped.
void sSwapMVHD(void* data, UInt32 size, UInt32)
{
    auto* bytes = static_cast<UInt8*>(data);
    if ((size != 0) && (bytes[0] == 1))
        sReverseRuns(bytes, size, 112, {{4, 20, 8}, {20, 24, 4}, {24, 32, 8}, {32, 36, 4}, {36, 38, 2},
                                        {48, 112, 4}});
    else if (size != 0)
        sReverseRuns(bytes, size, 100, {{4, 24, 4}, {24, 26, 2}, {36, 100, 4}});
}

// The version byte chooses the layout as in sSwapMVHD, here with 96 bytes against 84.
void sSwapTKHD(void* data, UInt32 size, UInt32)
{
    auto* bytes = static_cast<UInt8*>(data);
    if ((size != 0) && (bytes[0] == 1))
        sReverseRuns(bytes, size, 96, {{4, 20, 8}, {20, 28, 4}, {28, 36, 8}, {36, 44, 4}, {44, 52, 2},
                                       {52, 96, 4}});
    else if (size != 0)
        sReverseRuns(bytes, size, 84, {{4, 32, 4}, {32, 40, 2}, {40, 84, 4}});
}

void sSwapMDHD(void* data, UInt32 size, UInt32)
{
    sReverseRuns(static_cast<UInt8*>(data), size, 24, {{4, 20, 4}, {20, 24, 2}});
}

// The handler's name after byte 24 is text and stays as it is.
void sSwapHDLR(void* data, UInt32 size, UInt32)
{
    sReverseRuns(static_cast<UInt8*>(data), size, 24, {{4, 24, 4}});
}

void sSwapSMHD(void* data, UInt32 size, UInt32)
{
    sReverseRuns(static_cast<UInt8*>(data), size, 8, {{4, 6, 2}});
}

// Only the entry count is turned here; the entries are atoms of their own, which the tree reaches
// because 'dref' is registered as a container.
void sSwapDREF(void* data, UInt32 size, UInt32)
{
    sReverseRuns(static_cast<UInt8*>(data), size, 8, {{4, 8, 4}});
}

void sSwapDATA(void* data, UInt32 size, UInt32)
{
    sReverseRuns(static_cast<UInt8*>(data), size, 9, {{4, 8, 4}});
}

// The sample entries' own fields; the codec atom after them stays as stored.
void sSwapSTSD(void* data, UInt32 size, UInt32 targetByteOrder)
{
    auto* bytes = static_cast<UInt8*>(data);
    if (size < 8)
        return;
    UInt32 count = sReverseCount(bytes, 4, targetByteOrder);
    UInt64 offset = 8;
    // Each entry needs its 8 bytes of size and format inside the payload before they are touched.
    // The 64-bit offset cannot wrap on a huge entry size, so such an entry simply ends the walk.
    for (UInt32 index = 0; (index < count) && (offset + 8 <= size); index++) {
        UInt8* entry = bytes + offset;
        UInt32 entrySize = sReverseCount(entry, 0, targetByteOrder);
        UInt32 format = sReverseCount(entry, 4, targetByteOrder);
        // Size and format are already reversed, so the runs start after them, at the data
        // reference index.
        if (((format == 'mp4a') || (format == 'alac') || (format == 'drms')) && (offset + 36 <= size))
            sReverseRuns(entry, 36, 36, {{14, 20, 2}, {20, 24, 4}, {24, 32, 2}, {32, 36, 4}});
        // A size below 8 cannot cover the entry's own header; with 0 the loop would return to the
        // same entry and reverse it back.
        if (entrySize < 8)
            break;
        offset += entrySize;
    }
}

void sSwapSTTS(void* data, UInt32 size, UInt32 targetByteOrder)
{
    sSwapTable(data, size, targetByteOrder, 4, 8, 2, 4);
}

void sSwapSTSC(void* data, UInt32 size, UInt32 targetByteOrder)
{
    sSwapTable(data, size, targetByteOrder, 4, 8, 3, 4);
}

// The sample size at 4 comes before the count, so it is turned separately. When all samples share
// that size no table follows, and a 12-byte payload gives sSwapTable no entries to turn.
void sSwapSTSZ(void* data, UInt32 size, UInt32 targetByteOrder)
{
    if (size < 12)
        return;
    sReverse(static_cast<UInt8*>(data) + 4, 4);
    sSwapTable(data, size, targetByteOrder, 8, 12, 1, 4);
}

void sSwapSTCO(void* data, UInt32 size, UInt32 targetByteOrder)
{
    sSwapTable(data, size, targetByteOrder, 4, 8, 1, 4);
}

void sSwapCO64(void* data, UInt32 size, UInt32 targetByteOrder)
{
    sSwapTable(data, size, targetByteOrder, 4, 8, 1, 8);
}

// Entries {segment duration, media time, rate}: 32-bit times in version 0, 64-bit ones in version 1.
void sSwapELST(void* data, UInt32 size, UInt32 targetByteOrder)
{
    auto* bytes = static_cast<UInt8*>(data);
    if (size < 8)
        return;
    UInt32 timeWidth = (bytes[0] == 1) ? 8 : 4;
    // 12 bytes in version 0 and 20 in version 1, so a version 1 payload of 28 bytes holds one
    // entry.
    UInt32 entrySize = (2 * timeWidth) + 4;
    UInt64 count = sReverseCount(bytes, 4, targetByteOrder);
    for (UInt64 index = 0; (index < count) && (8 + ((index + 1) * entrySize) <= size); index++) {
        UInt8* entry = bytes + 8 + (index * entrySize);
        sReverse(entry, timeWidth);
        sReverse(entry + timeWidth, timeWidth);
        // The rate is two 16-bit halves; reversing it as one 32-bit field would also exchange
        // them.
        sReverse(entry + (2 * timeWidth), 2);
        sReverse(entry + (2 * timeWidth) + 2, 2);
    }
}

} // namespace

// The last argument is the number of payload bytes before the first child: 8 in 'dref' for
// version, flags and count, 4 in 'meta' for version and flags. 'stsd' is not registered, which is
// why sSwapSTSD walks its entries itself.
void sAddMP4ContainerInfos(CAtomTree& tree, bool withMetadata)
{
    constexpr OSType kAny = SAtomContainerInfo::kAnyParentType;
    for (OSType type : {'moov', 'trak', 'mdia', 'minf', 'dinf'})
        tree.addContainerInfo(kAny, type, 0);
    tree.addContainerInfo('dinf', 'dref', 8);
    tree.addContainerInfo(kAny, 'stbl', 0);
    tree.addContainerInfo('trak', 'edts', 0);
    tree.addContainerInfo('moov', 'mvex', 0);
    tree.addContainerInfo(0, 'moof', 0);
    tree.addContainerInfo('moof', 'traf', 0);
    if (!withMetadata)
        return;
    tree.addContainerInfo(kAny, 'udta', 0);
    tree.addContainerInfo(kAny, 'meta', 4);
    tree.addContainerInfo(kAny, 'ilst', 0);
    // Bound to 'ilst' as parent, so an atom with the same type elsewhere is not opened by these
    // entries.
    for (OSType type : kMP4MetadataItemTypes)
        tree.addContainerInfo('ilst', type, 0);
}

// The type alone decides, not the parent. A table atom added to the format needs a row here, or
// its numbers stay in stored order.
CAtom::SwapProc sGetMP4SwapProc(OSType type)
{
    static const struct {
        OSType mType;
        CAtom::SwapProc mSwapProc;
    } kSwapProcs[] = {
            {'ftyp', sSwapFTYP}, {'mvhd', sSwapMVHD}, {'tkhd', sSwapTKHD}, {'mdhd', sSwapMDHD},
            {'hdlr', sSwapHDLR}, {'smhd', sSwapSMHD}, {'dref', sSwapDREF}, {'stsd', sSwapSTSD},
            {'stts', sSwapSTTS}, {'stsc', sSwapSTSC}, {'stsz', sSwapSTSZ}, {'stco', sSwapSTCO},
            {'co64', sSwapCO64}, {'elst', sSwapELST}, {'data', sSwapDATA},
    };
    for (const auto& entry : kSwapProcs)
        if (entry.mType == type)
            return entry.mSwapProc;

    return nullptr;
}

