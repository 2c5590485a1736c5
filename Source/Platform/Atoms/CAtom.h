// Atom trees of QuickTime and MP4 files: each atom is a size and a four-character type followed by its data, and
// the types that the caller registers as containers hold further atoms. A tree read from a file or from memory
// holds only the headers; an atom's data is loaded on first use. Atoms built for writing compute their sizes when
// written.
//
// Byte orders: 1 is little-endian, any other value big-endian (MP4 files use 0). Header fields follow the given
// order; data bytes change order only through the swap procedure set on the atom.
//
// Files are untrusted: sizes are cut to the enclosing atom or the file (the tree keeps a record of each cut for its
// reader to report), containers nest at most 32 levels deep, and an atom of size 0 runs to the end of its
// container or of the file, as the published format has it.

#pragma once

#include "SError.h"

class CByteSource;
class CData;
class CFileX;
template <typename T> class TPtrArray;
struct CAtomContainerInternals;
struct CAtomInternals;
struct CAtomTreeInternals;
struct SAtomReadContext;

// A top-level atom smaller than its header, or a tree nested deeper than a container may be read.
constexpr SError kAtomSizeError = makeError('Atom', 0);

// One entry of a tree's container table: under parents of the parent type ('****' for any parent, top-level
// atoms have parent type 0) atoms of the atom type are containers whose children follow an extra header.
// A size a parse cut: the whole atom as its header gave it, and as far as its container or the file reach.
struct SAtomSizeRepair {
    OSType mType;
    UInt64 mStart;
    UInt64 mSizeFound;
    UInt64 mSizeUsed;
};

struct SAtomContainerInfo {
    static constexpr OSType kAnyParentType = '****';

    OSType mParentType;
    OSType mAtomType;
    UInt32 mExtraHeaderSize;
};

class CAtom {
public:
    // Converts an atom's data in place into the target byte order.
    using SwapProc = void (*)(void* bytes, UInt32 size, UInt32 targetByteOrder);

    enum : UInt32 { kByteOrderBigEndian = 0, kByteOrderLittleEndian = 1 };

    // For writing: no data yet, data byte order 1.
    CAtom(OSType type, SwapProc swapProc);
    // For reading: the data stays in the file or memory, which must stay open or alive, as must the source, while
    // data is loaded.
    CAtom(OSType type, UInt64 dataSize, const CByteSource& source, UInt32 byteOrder, UInt64 dataOffset);
    virtual ~CAtom();
    CAtom(const CAtom&) = delete;
    CAtom& operator=(const CAtom&) = delete;

    // At the file's position. Data not loaded yet is loaded first, so that the written size is what follows.
    virtual SError write(CFileX* file, UInt32 byteOrder);
    // The atom's own bytes, header excluded.
    virtual UInt64 getDataSize() const;
    virtual bool isContainer() const;

    OSType getType() const;
    // Where the header of an atom read from a file starts; 0 for atoms built for writing.
    UInt64 getStart() const;
    UInt64 getDataOffset() const;
    void setSwapProc(SwapProc swapProc);
    void addData(const CData& bytes);
    // The data in byte order 1 where a swap procedure is set, valid while the atom lives; null when it cannot be
    // loaded (then and on every later call).
    const void* getData();

    // One plain atom at the file's position.
    static SError writeAtom(CFileX* file, UInt32 byteOrder, OSType type, const CData& data);

private:
    friend struct SAtomReadContext;

    CAtomInternals* mInternals;
};

// A container's own data is its extra header; children read from a file are owned by it, children added for
// writing stay the caller's.
class CAtomContainer : public CAtom {
public:
    CAtomContainer(OSType type, SwapProc swapProc);
    CAtomContainer(OSType type, UInt64 dataSize, const CByteSource& source, UInt32 byteOrder, UInt64 dataOffset,
                   UInt32 extraHeaderSize, const TPtrArray<SAtomContainerInfo*>& containerTable);
    ~CAtomContainer() override;

    // Own header and data, then the added children; read children are not written.
    SError write(CFileX* file, UInt32 byteOrder) override;
    // Own data and the added children with their headers.
    UInt64 getDataSize() const override;
    bool isContainer() const override;

    void addAtom(CAtom* atom);
    // Over the read children, without descending.
    UInt32 getAtomCount() const;
    CAtom* getAtomAtIndex(UInt32 index) const;
    CAtom* findAtom(OSType type) const;

private:
    friend struct SAtomReadContext;

    CAtomContainer(OSType type, UInt64 dataSize, UInt64 dataOffset, UInt32 extraHeaderSize,
                   const SAtomReadContext& childContext);

    CAtomContainerInternals* mInternals;
};

// The top-level atoms of a file and the table of container types.
class CAtomTree {
public:
    CAtomTree();
    ~CAtomTree();
    CAtomTree(const CAtomTree&) = delete;
    CAtomTree& operator=(const CAtomTree&) = delete;

    // Entries are consulted in the order they were added; the first match wins.
    void addContainerInfo(OSType parentType, OSType atomType, UInt32 extraHeaderSize);
    // Replaces the atoms of an earlier parse. Opens a closed file as a read stream; an open one is read from its
    // start. 'Atom' 0 keeps the atoms read before the fault.
    SError parse(CFileX* file, UInt32 byteOrder);
    // The bytes of an open file or of memory, which stay open or alive while atom data is loaded; the tree keeps
    // the source.
    SError parse(const CByteSource& source, UInt32 byteOrder);

    UInt32 getAtomCount() const;
    CAtom* getAtomAtIndex(UInt32 index) const;
    CAtom* findAtom(OSType type) const;
    // The sizes the last parse cut, in the order it met them.
    UInt32 getSizeRepairCount() const;
    const SAtomSizeRepair& getSizeRepairAtIndex(UInt32 index) const;

private:
    CAtomTreeInternals* mInternals;
};
