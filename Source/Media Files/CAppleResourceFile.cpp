/*
 * Converts between the bytes of a resource fork and an ordered map from type to resource list,
 * with handle functions on top. openResourceFork gets the fork from the Host layer and parse fills
 * the map; lookups and edits work on the map alone, so a change reaches the disk only through
 * writeResourceFork, which hands the result of build to the Host layer. Parsing runs from the
 * header to the type list, then to the references, which lead to data and names. build writes
 * these parts into separate buffers, because the offsets in one depend on the sizes of others.
 */
#include "CAppleResourceFile.h"

#include "ByteLayout.h"
#include "CResourceFork.h"

#include <algorithm>
#include <map>

namespace {

using SBytes = std::vector<UInt8>;

constexpr UInt64 kHeaderSize = 16;
constexpr UInt32 kDataAreaOffset = 256;
constexpr UInt64 kMapHeaderSize = 28;
constexpr UInt32 kNoName = 0xFFFF;
// Counts are stored less one, so a count of zero types becomes 0 - 1 in 16 bits.
constexpr UInt32 kNoTypes = 0xFFFF;
constexpr UInt64 kTypeEntrySize = 8;
// A 2-byte ID, a 2-byte name offset, an attribute byte with a 3-byte data offset, and 4 bytes that
// the reader skips and build writes as zero.
constexpr UInt64 kReferenceSize = 12;

SError sHostError(int32_t error)
{
    return (error == Host::CResourceFork::kErrorDamaged) ? kEndOfDataError :
           (error != 0)                                  ? makePOSIXError(error) :
                                                           kNoError;
}

// Reads at positions that must lie inside the fork.
class SForkReader {
public:
    explicit SForkReader(const SBytes& fork) : mFork(fork) {}

    bool get(UInt64 position, UInt32 byteCount, UInt32& value) const
    {
        // The position is tested first because the unsigned difference would wrap for a position
        // past the end. In a fork of 100 bytes, 4 bytes at position 98 fail, as only 2 remain.
        if ((position > mFork.size()) || (byteCount > mFork.size() - position))
            return false;
        value = (UInt32) Host::getUnsigned(mFork.data() + position, byteCount, Host::EByteOrder::kBigEndian);
        return true;
    }

    // Gives a pointer into the fork rather than a copy, so it holds only while the fork's vector
    // is unchanged.
    bool getBytes(UInt64 position, UInt64 count, const UInt8*& bytes) const
    {
        if ((position > mFork.size()) || (count > mFork.size() - position))
            return false;
        bytes = mFork.data() + position;
        return true;
    }

private:
    const SBytes& mFork;
};

// Reads one reference and follows its offsets to the data and the name. After a false return the
// resource may be partly filled; sParse then drops it.
bool sReadResource(const SForkReader& reader, UInt64 reference, UInt64 dataAreaStart, UInt64 nameListStart,
                   CAppleResource& resource)
{
    UInt32 resourceID = 0, nameOffset = 0, attributesAndOffset = 0, length = 0, nameLength = 0;
    const UInt8* data = nullptr;
    const UInt8* name = nullptr;
    if (!reader.get(reference, 2, resourceID) || !reader.get(reference + 2, 2, nameOffset) ||
        !reader.get(reference + 4, 4, attributesAndOffset))
        return false;
    // The low 24 bits are the offset; the attributes in the high byte are dropped. With 0x20000100
    // and a data area at 256, the length is read at 512 and the data starts at 516.
    UInt64 dataStart = dataAreaStart + (attributesAndOffset & 0xFFFFFF);
    if (!reader.get(dataStart, 4, length) || !reader.getBytes(dataStart + 4, length, data))
        return false;
    resource.mID = (SInt16) resourceID;
    resource.mData = CData(data, length);
    if (nameOffset == kNoName)
        return true;
    if (!reader.get(nameListStart + nameOffset, 1, nameLength) ||
        !reader.getBytes(nameListStart + nameOffset + 1, nameLength, name))
        return false;
    if (nameLength != 0)
        resource.mName = CString((const char*) name, (SInt32) nameLength, CString::kEncodingMacRoman);
    return true;
}

// On false the map may hold the resources read up to that point, which is why parse passes a local
// one.
bool sParse(const SBytes& fork, std::map<UInt32, std::vector<CAppleResource>>& resources)
{
    SForkReader reader(fork);
    UInt32 dataAreaOffset = 0, mapOffset = 0, typeListOffset = 0, nameListOffset = 0, typeCount = 0;
    // Widening the map offset to 64 bits keeps a huge value from wrapping round to a small
    // position that would pass the range check.
    if (!reader.get(0, 4, dataAreaOffset) || !reader.get(4, 4, mapOffset) ||
        !reader.get((UInt64) mapOffset + 24, 2, typeListOffset) ||
        !reader.get((UInt64) mapOffset + 26, 2, nameListOffset))
        return false;
    UInt64 typeListStart = (UInt64) mapOffset + typeListOffset;
    UInt64 nameListStart = (UInt64) mapOffset + nameListOffset;
    if (!reader.get(typeListStart, 2, typeCount))
        return false;
    if (typeCount == kNoTypes)
        return true;
    // The stored count is one less than the real one, hence the <=: a stored 1 means two entries.
    for (UInt64 typeIndex = 0; typeIndex <= typeCount; typeIndex++) {
        UInt64 entry = typeListStart + 2 + (kTypeEntrySize * typeIndex);
        UInt32 type = 0, resourceCount = 0, referenceListOffset = 0;
        if (!reader.get(entry, 4, type) || !reader.get(entry + 4, 2, resourceCount) ||
            !reader.get(entry + 6, 2, referenceListOffset))
            return false;
        // The list is made at the first sight of a type, so a type entered twice in the fork gets
        // one joined list.
        std::vector<CAppleResource>& list = resources[type];
        for (UInt64 index = 0; index <= resourceCount; index++) {
            CAppleResource resource{0, CString(), CData()};
            if (!sReadResource(reader, typeListStart + referenceListOffset + (kReferenceSize * index),
                               dataAreaOffset, nameListStart, resource))
                return false;
            list.push_back(resource);
        }
    }
    return true;
}

}

// MARK: Internals

struct CAppleResourceFileInternals {
    CString mDataFilePath;
    std::map<UInt32, std::vector<CAppleResource>> mResources;
};

CAppleResourceFile::CAppleResourceFile(const CString& dataFilePath) : mInternals(new CAppleResourceFileInternals)
{
    mInternals->mDataFilePath = dataFilePath;
}

CAppleResourceFile::~CAppleResourceFile()
{
    delete mInternals;
}

const CString& CAppleResourceFile::getDataFilePath() const
{
    return mInternals->mDataFilePath;
}

std::vector<UInt32> CAppleResourceFile::getTypes() const
{
    std::vector<UInt32> types;
    for (const auto& [type, resources] : mInternals->mResources)
        types.push_back(type);
    return types;
}

// The reference leads into the map, or to a shared empty list so that a lookup adds no entry.
// Setting the type again or parsing changes what it refers to.
const std::vector<CAppleResource>& CAppleResourceFile::getResources(UInt32 type) const
{
    static const std::vector<CAppleResource> sNone;
    auto found = mInternals->mResources.find(type);
    return (found != mInternals->mResources.end()) ? found->second : sNone;
}

void CAppleResourceFile::setResources(UInt32 type, std::vector<CAppleResource> resources)
{
    mInternals->mResources[type] = std::move(resources);
}

SError CAppleResourceFile::parse(const std::vector<UInt8>& fork)
{
    mInternals->mResources.clear();
    if (fork.empty())
        return kNoError;
    std::map<UInt32, std::vector<CAppleResource>> resources;
    if (!sParse(fork, resources))
        return kEndOfDataError;
    mInternals->mResources.swap(resources);
    return kNoError;
}

// Each buffer's size before an append serves as the offset of what comes next. One nameless
// resource of 10 bytes takes 14 bytes of data with its length, a type list of 10 and a reference
// of 12: the map starts at 256 + 14 = 270, is 28 + 22 = 50 long, and the fork has 320 bytes.
std::vector<UInt8> CAppleResourceFile::build() const
{
    constexpr Host::EByteOrder kBigEndian = Host::EByteOrder::kBigEndian;
    Host::SPayloadBuilder typeList(kBigEndian), references(kBigEndian), names(kBigEndian), data(kBigEndian);
    UInt64 typeCount = mInternals->mResources.size();
    typeList.u16((UInt16) ((typeCount == 0) ? kNoTypes : typeCount - 1));
    for (const auto& [type, resources] : mInternals->mResources) {
        typeList.fourCharCode(type).u16((UInt16) (resources.size() - 1));
        // Counted from the start of the type list, so it spans the 2-byte count and the entries of
        // all types. Two types with one resource each get 2 + 16 = 18 and 18 + 12 = 30.
        typeList.u16((UInt16) (references.mBytes.size() + (kTypeEntrySize * typeCount) + 2));
        for (const CAppleResource& resource : resources) {
            references.u16((UInt16) resource.mID);
            references.u16((UInt16) (resource.mName.isEmpty() ? kNoName : names.mBytes.size()));
            // Must come before the data is appended below, while the size is still this resource's
            // offset.
            references.u32((UInt32) data.mBytes.size()).u32(0);
            if (!resource.mName.isEmpty()) {
                CData name = resource.mName.getData(CString::kEncodingMacRoman, '_');
                UInt32 count = std::min<UInt32>(name.getSize(), 255);
                names.u8((UInt8) count).bytes(name.getBytePtr(), count);
            }
            data.u32(resource.mData.getSize()).bytes(resource.mData.getBytePtr(), resource.mData.getSize());
        }
    }

    UInt64 listsSize = typeList.mBytes.size() + references.mBytes.size() + names.mBytes.size();
    Host::SPayloadBuilder header(kBigEndian);
    header.u32(kDataAreaOffset).u32((UInt32) (kDataAreaOffset + data.mBytes.size())).u32((UInt32) data.mBytes.size());
    header.u32((UInt32) (listsSize + kMapHeaderSize));
    Host::SPayloadBuilder fork(kBigEndian);
    fork.bytes(header.mBytes.data(), header.mBytes.size()).zeros(kDataAreaOffset - header.mBytes.size());
    fork.bytes(data.mBytes.data(), data.mBytes.size()).bytes(header.mBytes.data(), header.mBytes.size());
    fork.zeros(4 + 2 + 2).u16((UInt16) kMapHeaderSize);
    fork.u16((UInt16) (kMapHeaderSize + typeList.mBytes.size() + references.mBytes.size()));
    // The order must match the offsets already written: references directly behind the type list,
    // names last.
    for (const Host::SPayloadBuilder* part : {&typeList, &references, &names})
        fork.bytes(part->mBytes.data(), part->mBytes.size());
    return fork.mBytes;
}

// MARK: Handles

SError openResourceFork(CAppleResourceFile*& handle, const CString& dataFilePath)
{
    handle = new CAppleResourceFile(dataFilePath);
    SBytes fork;
    SError error = sHostError(Host::CResourceFork::read(dataFilePath.getCString().getBytes(), fork));
    return (error != kNoError) ? error : handle->parse(fork);
}

void closeResourceFork(CAppleResourceFile*& handle)
{
    delete handle;
    handle = nullptr;
}

// The result points into the handle's own list, so replacing that type's list, parsing again or
// closing the handle makes it invalid.
const CData* getResource(const CAppleResourceFile* handle, UInt32 type, SInt16 resourceID)
{
    for (const CAppleResource& resource : handle->getResources(type))
        if (resource.mID == resourceID)
            return &resource.mData;
    return nullptr;
}

CString getStringResource(const CAppleResourceFile* handle, UInt32 type, SInt16 resourceID)
{
    const CData* data = getResource(handle, type, resourceID);
    // A lone count byte has no text, and a size of 0 would give a length of -1 below.
    if ((data == nullptr) || (data->getSize() <= 1))
        return CString();
    return CString(static_cast<const char*>(data->getBytePtr()) + 1, (SInt32) data->getSize() - 1,
                   CString::kEncodingMacRoman);
}

void setResource(CAppleResourceFile* handle, UInt32 type, SInt16 resourceID, const CString& name, const CData& data)
{
    // Edits a copy, so name and data may refer to a resource of this same handle: the stored list
    // is replaced last. With IDs 1, 2 and 3, setting 2 gives the order 1, 3, 2.
    std::vector<CAppleResource> resources = handle->getResources(type);
    auto found = std::find_if(resources.begin(), resources.end(),
                              [resourceID](const CAppleResource& resource) { return resource.mID == resourceID; });
    if (found != resources.end())
        resources.erase(found);
    resources.push_back({resourceID, name, data});
    handle->setResources(type, std::move(resources));
}

void setStringResource(CAppleResourceFile* handle, UInt32 type, SInt16 resourceID, const CString& name,
                       const CString& text)
{
    CData bytes = text.getData(CString::kEncodingMacRoman, '_');
    // The cut to 255 comes before the narrowing, which would turn a size of 256 into a count of 0.
    UInt8 count = (UInt8) std::min<UInt32>(bytes.getSize(), 255);
    CData data(&count, 1);
    data.appendBytes(bytes.getBytePtr(), count);
    setResource(handle, type, resourceID, name, data);
}

SError writeResourceFork(const CAppleResourceFile* handle)
{
    return sHostError(Host::CResourceFork::replace(handle->getDataFilePath().getCString().getBytes(), handle->build()));
}
