/*
 * Reads trees of atoms from a byte source and writes atoms to a file. CAtomTree::parse walks the
 * top-level headers, and SAtomReadContext::makeAtom turns each into a plain atom or a container,
 * whose constructor reads its children the same way. Atoms read point to the tree's copy of the
 * source and load their data from it on demand. For writing, atoms get their bytes through addData
 * and containers their children through addAtom before write is called, since the header with the
 * total size goes out first.
 */
#include "CAtom.h"

#include "Assertions.h"
#include "ByteLayout.h"
#include "CArray.h"
#include "CByteSource.h"
#include "CData.h"
#include "CFileX.h"

#include <algorithm>
#include <vector>

namespace {

// Four bytes of size and four of type; the extended form adds an eight-byte size.
constexpr UInt64 kHeaderSize = 8;
constexpr UInt64 kExtendedHeaderSize = 16;
// The size field value that says a 64-bit size follows the type.
constexpr UInt32 kExtendedSizeMarker = 1;
// Deeper containers are read as plain atoms: a crafted file could otherwise nest deep enough to exhaust the stack.
constexpr UInt32 kMaximumContainerDepth = 32;

// Where loaded data of no bytes points: null would read as a failed load.
const UInt8 sNoBytes[1] = {0};

bool sIsLittleEndian(UInt32 byteOrder)
{
    return byteOrder == CAtom::kByteOrderLittleEndian;
}

Host::EByteOrder sGetByteOrder(UInt32 byteOrder)
{
    return sIsLittleEndian(byteOrder) ? Host::EByteOrder::kLittleEndian : Host::EByteOrder::kBigEndian;
}

// The 8-byte header unless the whole atom does not fit in the 32-bit size field.
UInt64 sGetHeaderSize(UInt64 dataSize)
{
    // The size field counts the header too. Data of 4294967287 bytes makes exactly 4294967295 and
    // still fits; one byte more needs the 16-byte header.
    return (dataSize + kHeaderSize > UINT32_MAX) ? kExtendedHeaderSize : kHeaderSize;
}

SError sWriteHeader(CFileX& file, UInt32 byteOrder, OSType type, UInt64 dataSize)
{
    UInt8 bytes[kExtendedHeaderSize];
    UInt64 headerSize = sGetHeaderSize(dataSize);
    bool isExtended = headerSize == kExtendedHeaderSize;
    // 100 data bytes are written as size 108. In the extended form this field holds the marker 1,
    // and the real size follows the type.
    Host::putUnsigned(bytes, isExtended ? kExtendedSizeMarker : dataSize + headerSize, 4, sGetByteOrder(byteOrder));
    Host::putUnsigned(bytes + 4, type, 4, sGetByteOrder(byteOrder));
    if (isExtended)
        Host::putUnsigned(bytes + 8, dataSize + headerSize, 8, sGetByteOrder(byteOrder));

    return file.write(bytes, headerSize);
}

// One header as read, with positions counted from the start of the source. Check isSizeValid
// before relying on the size.
struct SAtomHeader {
    UInt64 mStart;
    // The whole atom as its header gives it; 0 in the 32-bit field stays 0.
    UInt64 mSize;
    UInt64 mHeaderSize;
    OSType mType;

    UInt64 getDataOffset() const { return mStart + mHeaderSize; }
    // Size 0 is how the published format marks the last atom, running to the end of its parent or the file.
    bool isToEnd() const { return (mSize == 0) && (mHeaderSize == kHeaderSize); }
    // A size of 5 is invalid, being less than the 8-byte header. An extended size of 0 is invalid
    // too, because only the 32-bit field can mean "to the end".
    bool isSizeValid() const { return isToEnd() || (mSize >= mHeaderSize); }
    // The atom's end, cut to the limit without overflowing on huge sizes.
    UInt64 getEnd(UInt64 limit) const { return (isToEnd() || (mSize > limit - mStart)) ? limit : mStart + mSize; }
};

// Reads eight bytes, and eight more only when the size field holds the marker. The header means
// something only when the result is kNoError, so callers test that first.
SError sReadHeader(const CByteSource& source, UInt32 byteOrder, UInt64 start, SAtomHeader& header)
{
    UInt8 bytes[kExtendedHeaderSize];
    UInt64 filePosition = UINT64_MAX;
    SError error = source.read(start, bytes, kHeaderSize, filePosition);
    if (error != kNoError)
        return error;

    header = {start, Host::getUnsigned(bytes, 4, sGetByteOrder(byteOrder)), kHeaderSize,
            (OSType) Host::getUnsigned(bytes + 4, 4, sGetByteOrder(byteOrder))};
    if (header.mSize == kExtendedSizeMarker) {
        error = source.read(start + kHeaderSize, bytes + kHeaderSize, 8, filePosition);
        header.mSize = Host::getUnsigned(bytes + kHeaderSize, 8, sGetByteOrder(byteOrder));
        header.mHeaderSize = kExtendedHeaderSize;
    }

    return error;
}

} // namespace

// Atoms of one tree being read, at one nesting depth.
struct SAtomReadContext {
    // A container atom when the table says so and the depth allows it, else a plain one.
    CAtom* makeAtom(OSType parentType, const SAtomHeader& header, UInt64 end) const;

    // The atom's end, cut to the limit; a cut is noted.
    UInt64 getEnd(const SAtomHeader& header, UInt64 limit) const
    {
        // An atom at 60 of size 50 under a limit of 100 ends at 100, and the record shows 50 found
        // and 40 used. Atoms running to the end have no size to cut and are not noted. The start
        // must not lie beyond the limit.
        UInt64 end = header.getEnd(limit);
        if ((mRepairs != nullptr) && !header.isToEnd() && (end - header.mStart != header.mSize))
            mRepairs->push_back({header.mType, header.mStart, header.mSize, end - header.mStart});

        return end;
    }

    // A failure ends the scan and keeps the children read so far: a reading constructor has no error result.
    void readChildren(TPtrArray<CAtom*>& children, OSType parentType, UInt64 start, UInt64 end) const
    {
        // An extra header longer than the container's data puts start past end, where the unsigned
        // difference would wrap; hence the first test. Fewer than 8 bytes left over are ignored.
        while ((start <= end) && (end - start >= kHeaderSize)) {
            SAtomHeader header;
            // The second test catches a 16-byte header of which only the first part fits before
            // the end.
            if ((sReadHeader(mSource, mByteOrder, start, header) != kNoError) || (header.getDataOffset() > end))
                return;
            if (!header.isSizeValid())
                return;
            UInt64 childEnd = getEnd(header, end);
            children.add(makeAtom(parentType, header, childEnd));
            // Moves on by at least one header, because the size was checked above, so the loop
            // ends.
            start = childEnd;
        }
    }

    const SAtomContainerInfo* findContainerInfo(OSType parentType, OSType type) const
    {
        // Entries for any parent have no lower rank: one added before an entry for a specific
        // parent hides it.
        for (const SAtomContainerInfo* info : mContainerTable) {
            if ((info->mAtomType == type) &&
                ((info->mParentType == parentType) || (info->mParentType == SAtomContainerInfo::kAnyParentType)))
                return info;
        }

        return nullptr;
    }

    const TPtrArray<SAtomContainerInfo*>& mContainerTable;
    const CByteSource& mSource;
    UInt32 mByteOrder;
    // Of the atoms made here: 0 at the top level.
    UInt32 mDepth;
    // Where cut sizes are noted, when anywhere.
    std::vector<SAtomSizeRepair>* mRepairs = nullptr;
    // Set by the const makeAtom and handed up from each child context, so that the parse at the
    // top learns of it.
    mutable bool mIsTooDeep = false;
};

// CAtom

struct CAtomInternals {
    CAtomInternals(OSType type, CAtom::SwapProc swapProc, const CByteSource* source, UInt32 dataByteOrder,
            UInt64 dataOffset, UInt64 dataSize) :
            mDataByteOrder(dataByteOrder), mSwapProc(swapProc), mSource(source),
            mType(type), mDataOffset(dataOffset), mDataSize(dataSize) {}

    // Once: a failed load is not tried again.
    SError load()
    {
        // Atoms built for writing have no source, so for them this succeeds without producing
        // data. After a failure the same error comes back each time.
        if (mData.hasValue() || (mSource == nullptr) || (mLoadError != kNoError))
            return mLoadError;
        // A buffer holds at most 4 GiB - 1 bytes.
        if (mDataSize > UINT32_MAX)
            return mLoadError = kParameterError;
        CData data((UInt32) mDataSize);
        UInt64 filePosition = UINT64_MAX;
        // Reads into a local buffer, so mData stays unset on failure and partial bytes are never
        // handed out.
        mLoadError = mSource->read(mDataOffset, data.getMutableBytePtr(), mDataSize, filePosition);
        if (mLoadError == kNoError)
            mData = data;

        return mLoadError;
    }

    // Asks the swap procedure, if any, for the byte order; the data must be there.
    void convertData(UInt32 byteOrder)
    {
        // Without a swap procedure the recorded order stays as it is, so a procedure set later
        // still finds the conversion to do.
        if ((sIsLittleEndian(mDataByteOrder) == sIsLittleEndian(byteOrder)) || (mSwapProc == nullptr))
            return;
        CData& data = *mData;
        if (!data.isEmpty())
            mSwapProc(data.getMutableBytePtr(), data.getSize(), byteOrder);
        // Recording the order keeps a repeated request from swapping twice. Data read in order 0
        // is swapped by the first getData, left alone by the second, and swapped back by a write
        // in order 0.
        mDataByteOrder = byteOrder;
    }

    // The order the bytes are in now.
    UInt32 mDataByteOrder;
    CAtom::SwapProc mSwapProc;
    TOptional<CData> mData;
    // Where the data of an atom read is; none for atoms built for writing.
    const CByteSource* mSource;
    OSType mType;
    UInt64 mDataOffset;
    UInt64 mDataSize;
    UInt64 mStart = 0;
    SError mLoadError = kNoError;
};

CAtom* SAtomReadContext::makeAtom(OSType parentType, const SAtomHeader& header, UInt64 end) const
{
    UInt64 dataOffset = header.getDataOffset();
    const SAtomContainerInfo* info = findContainerInfo(parentType, header.mType);
    // Containers are made at depths 0 to 32. At 33 the atom is made plain, which ends the
    // recursion, and the flag is raised.
    if ((info != nullptr) && (mDepth > kMaximumContainerDepth)) {
        mIsTooDeep = true;
        info = nullptr;
    }
    CAtom* atom = nullptr;
    // The callers have checked that the data offset is not beyond the end, so this difference
    // cannot wrap.
    if (info == nullptr)
        atom = new CAtom(header.mType, end - dataOffset, mSource, mByteOrder, dataOffset);
    else {
        // The child context shares the list of repairs but has its own depth flag, which is why
        // the flag is merged afterwards.
        SAtomReadContext childContext{mContainerTable, mSource, mByteOrder, mDepth + 1, mRepairs};
        atom = new CAtomContainer(header.mType, end - dataOffset, dataOffset, info->mExtraHeaderSize,
                                  childContext);
        mIsTooDeep = mIsTooDeep || childContext.mIsTooDeep;
    }
    atom->mInternals->mStart = header.mStart;

    return atom;
}

CAtom::CAtom(OSType type, SwapProc swapProc) :
        mInternals(new CAtomInternals(type, swapProc, nullptr, kByteOrderLittleEndian, 0, 0))
{
}

// Keeps a pointer to the source, not a copy.
CAtom::CAtom(OSType type, UInt64 dataSize, const CByteSource& source, UInt32 byteOrder, UInt64 dataOffset) :
        mInternals(new CAtomInternals(type, nullptr, &source, byteOrder, dataOffset, dataSize))
{
}

CAtom::~CAtom()
{
    delete mInternals;
}

SError CAtom::write(CFileX* file, UInt32 byteOrder)
{
    // Writing the header of data that never follows would corrupt the file.
    SError error = mInternals->load();
    // getDataSize is virtual: for a container this header already counts the added children that
    // CAtomContainer::write puts after it.
    if (error == kNoError)
        error = sWriteHeader(*file, byteOrder, mInternals->mType, getDataSize());
    // An atom built without data ends here as a bare header of size 8.
    if ((error != kNoError) || !mInternals->mData.hasValue())
        return error;
    // Converts the atom's own buffer in place, so bytes obtained earlier from getData may change
    // order.
    mInternals->convertData(byteOrder);

    return file->writeData(*mInternals->mData);
}

UInt64 CAtom::getDataSize() const
{
    return mInternals->mDataSize;
}

bool CAtom::isContainer() const
{
    return false;
}

OSType CAtom::getType() const
{
    return mInternals->mType;
}

UInt64 CAtom::getStart() const
{
    return mInternals->mStart;
}

UInt64 CAtom::getDataOffset() const
{
    return mInternals->mDataOffset;
}

void CAtom::setSwapProc(SwapProc swapProc)
{
    mInternals->mSwapProc = swapProc;
}

void CAtom::addData(const CData& bytes)
{
    if (!mInternals->mData.hasValue())
        mInternals->mData = CData();
    mInternals->mData->appendData(bytes);
    // Keeps the size in step with the buffer, since the header is written from mDataSize.
    mInternals->mDataSize = mInternals->mData->getSize();
}

const void* CAtom::getData()
{
    // An atom built for writing to which nothing was added also gives null.
    if ((mInternals->load() != kNoError) || !mInternals->mData.hasValue())
        return nullptr;
    mInternals->convertData(kByteOrderLittleEndian);
    const void* bytes = mInternals->mData->getBytePtr();

    return (bytes != nullptr) ? bytes : sNoBytes;
}

SError CAtom::writeAtom(CFileX* file, UInt32 byteOrder, OSType type, const CData& data)
{
    // Only the header follows the byte order; the data is written as given and must already be in
    // the order wanted.
    SError error = sWriteHeader(*file, byteOrder, type, data.getSize());

    return (error != kNoError) ? error : file->writeData(data);
}

// CAtomContainer

struct CAtomContainerInternals {
    // The flag makes the array own its atoms. Added children are held without it, since they
    // belong to the caller.
    TPtrArray<CAtom*> mReadChildren{true};
    TPtrArray<CAtom*> mAddedChildren;
};

CAtomContainer::CAtomContainer(OSType type, SwapProc swapProc) :
        CAtom(type, swapProc), mInternals(new CAtomContainerInternals)
{
}

// The children start at depth 1, as under a top-level container, and cut sizes are not recorded
// because no list is passed.
CAtomContainer::CAtomContainer(OSType type, UInt64 dataSize, const CByteSource& source, UInt32 byteOrder,
        UInt64 dataOffset, UInt32 extraHeaderSize, const TPtrArray<SAtomContainerInfo*>& containerTable) :
        CAtomContainer(type, dataSize, dataOffset, extraHeaderSize,
                       SAtomReadContext{containerTable, source, byteOrder, 1})
{
}

// The base atom covers only the extra header, cut to the data there is. With an extra header of 8
// and 4 bytes of data it gets 4, and the scan for children finds none.
CAtomContainer::CAtomContainer(OSType type, UInt64 dataSize, UInt64 dataOffset, UInt32 extraHeaderSize,
        const SAtomReadContext& childContext) :
        CAtom(type, std::min<UInt64>(extraHeaderSize, dataSize), childContext.mSource, childContext.mByteOrder,
              dataOffset),
        mInternals(new CAtomContainerInternals)
{
    // With data at 108, an extra header of 4 and 40 data bytes, children are read from 112 to 148.
    // Nested containers are read by their own constructors during this call.
    childContext.readChildren(mInternals->mReadChildren, type, dataOffset + extraHeaderSize, dataOffset + dataSize);
}

CAtomContainer::~CAtomContainer()
{
    delete mInternals;
}

SError CAtomContainer::write(CFileX* file, UInt32 byteOrder)
{
    // The header written here already promises the children's bytes, so a failure below leaves the
    // file with an incomplete atom.
    SError error = CAtom::write(file, byteOrder);
    for (CAtom* atom : mInternals->mAddedChildren) {
        if (error != kNoError)
            break;
        error = atom->write(file, byteOrder);
    }

    return error;
}

UInt64 CAtomContainer::getDataSize() const
{
    // Own data of 4 bytes and one added child with 10 give 4 + 8 + 10 = 22. Children that are
    // containers add up their own in turn.
    UInt64 size = CAtom::getDataSize();
    for (const CAtom* atom : mInternals->mAddedChildren) {
        UInt64 dataSize = atom->getDataSize();
        size += sGetHeaderSize(dataSize) + dataSize;
    }

    return size;
}

bool CAtomContainer::isContainer() const
{
    return true;
}

void CAtomContainer::addAtom(CAtom* atom)
{
    mInternals->mAddedChildren.add(atom);
}

UInt32 CAtomContainer::getAtomCount() const
{
    return mInternals->mReadChildren.getCount();
}

CAtom* CAtomContainer::getAtomAtIndex(UInt32 index) const
{
    AssertFailUnless(index < getAtomCount());

    return mInternals->mReadChildren.getItemAt(index);
}

CAtom* CAtomContainer::findAtom(OSType type) const
{
    // Returns the first of several atoms of one type; later ones are reached by index.
    for (CAtom* atom : mInternals->mReadChildren) {
        if (atom->getType() == type)
            return atom;
    }

    return nullptr;
}

// CAtomTree

struct CAtomTreeInternals {
    TPtrArray<CAtom*> mAtoms{true};
    TPtrArray<SAtomContainerInfo*> mContainerTable{true};
    std::vector<SAtomSizeRepair> mSizeRepairs;
    // What the atoms' data is loaded from.
    TOptional<CByteSource> mSource;
};

CAtomTree::CAtomTree() :
        mInternals(new CAtomTreeInternals)
{
}

CAtomTree::~CAtomTree()
{
    delete mInternals;
}

void CAtomTree::addContainerInfo(OSType parentType, OSType atomType, UInt32 extraHeaderSize)
{
    // Takes effect for later parses only; atoms already read stay plain or containers as they
    // were.
    mInternals->mContainerTable.add(new SAtomContainerInfo{parentType, atomType, extraHeaderSize});
}

SError CAtomTree::parse(CFileX* file, UInt32 byteOrder)
{
    // Cleared before the file is opened, so a failed open leaves an empty tree and not the atoms
    // of an earlier file.
    mInternals->mAtoms.removeAll();
    mInternals->mSizeRepairs.clear();
    SError error = file->isOpen() ? kNoError : file->open(CFileX::kOpenModeRead);

    return (error != kNoError) ? error : parse(CByteSource(file), byteOrder);
}

SError CAtomTree::parse(const CByteSource& bytes, UInt32 byteOrder)
{
    // The old atoms point to mSource and would load from the new bytes if they outlived its
    // replacement.
    mInternals->mAtoms.removeAll();
    mInternals->mSizeRepairs.clear();
    mInternals->mSource = bytes;
    // The atoms must refer to the tree's copy, because the caller's source may be a temporary, as
    // in the overload above.
    const CByteSource& source = *mInternals->mSource;
    UInt64 fileSize = source.getSize();
    SAtomReadContext context{mInternals->mContainerTable, source, byteOrder, 0, &mInternals->mSizeRepairs};
    // Ends are cut to the file size, so start never passes it and the difference cannot wrap. A
    // tail of fewer than 8 bytes is ignored without an error.
    for (UInt64 start = 0; fileSize - start >= kHeaderSize;) {
        SAtomHeader header;
        SError error = sReadHeader(source, byteOrder, start, header);
        if (error != kNoError)
            return error;
        // A bad header is an error at the top level, whereas among children it just ends the scan.
        if (!header.isSizeValid() || (header.getDataOffset() > fileSize))
            return kAtomSizeError;
        UInt64 end = context.getEnd(header, fileSize);
        // Added before the depth check, so the tree owns the atom and keeps it even when the parse
        // then fails.
        mInternals->mAtoms.add(context.makeAtom(0, header, end));
        if (context.mIsTooDeep)
            return kAtomSizeError;
        start = end;
    }

    return kNoError;
}

UInt32 CAtomTree::getAtomCount() const
{
    return mInternals->mAtoms.getCount();
}

CAtom* CAtomTree::getAtomAtIndex(UInt32 index) const
{
    AssertFailUnless(index < getAtomCount());

    return mInternals->mAtoms.getItemAt(index);
}

CAtom* CAtomTree::findAtom(OSType type) const
{
    // Looks at the top level only; atoms further down are found through their containers.
    for (CAtom* atom : mInternals->mAtoms) {
        if (atom->getType() == type)
            return atom;
    }

    return nullptr;
}

UInt32 CAtomTree::getSizeRepairCount() const
{
    return (UInt32) mInternals->mSizeRepairs.size();
}

const SAtomSizeRepair& CAtomTree::getSizeRepairAtIndex(UInt32 index) const
{
    // Valid indexes refer to the last parse; the next one clears the list and with it the
    // references handed out.
    AssertFailUnless(index < getSizeRepairCount());

    return mInternals->mSizeRepairs[index];
}
