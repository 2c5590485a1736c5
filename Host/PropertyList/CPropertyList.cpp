/*
 * Picks the binary or the XML form and leaves the byte work to the matching reader or writer. A
 * read is decided by the first six bytes alone. A write first passes the whole tree through
 * canWrite(), so a refused tree gives false and an empty buffer.
 */
#include "CPropertyList.h"

#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <algorithm>
#include <cstring>

namespace Host {

CPropertyListObject* CPropertyList::createWithData(const void* bytes, size_t size, EFormat* format,
        uint32_t* errorCode, uint64_t* decodedByteCount)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    // The size is tested first, so memcmp() never reads past a shorter input, which goes to the
    // XML reader.
    bool isBinary = (size >= 6) && (std::memcmp(data, "bplist", 6) == 0);
    if (decodedByteCount != nullptr)
        *decodedByteCount = 0;
    CPropertyListObject* object = isBinary ?
            createWithBinaryData(data, size, errorCode, decodedByteCount) : createWithXMLData(data, size, errorCode);
    if ((object != nullptr) && (format != nullptr))
        *format = isBinary ? kFormatBinary : kFormatXML;

    return object;
}

bool CPropertyList::createData(const CPropertyListObject& root, EFormat format, std::vector<uint8_t>& data)
{
    data.clear();
    std::vector<const CPropertyListObject*> containers;
    if (!canWrite(root, containers))
        return false;

    return (format == kFormatBinary) ? createBinaryData(root, data) : createXMLData(root, data);
}

// Both writers walk the tree recursively, so it must be a finite tree of objects first.
bool CPropertyList::canWrite(const CPropertyListObject& object, std::vector<const CPropertyListObject*>& containers)
{
    const CPropertyListArray* array = object.getAs<CPropertyListArray>();
    const CPropertyListDictionary* dictionary = object.getAs<CPropertyListDictionary>();
    if ((array == nullptr) && (dictionary == nullptr))
        return true;
    // Tested before any item is fetched, since plain pointers must not be followed as objects.
    if ((array != nullptr) ? (array->getStorage() != CPropertyListArray::kStorageObjects) :
            (dictionary->getStorage() != CPropertyListDictionary::kStorageObjects))
        return false;
    // The list holds the open containers from the root down to the parent, so finding the object
    // there means it contains itself. With 512 open, one more is refused, but a leaf at that depth
    // has already been accepted above.
    if ((containers.size() >= kMaximumDepth) ||
            (std::find(containers.begin(), containers.end(), &object) != containers.end()))
        return false;

    containers.push_back(&object);
    uint32_t count = (array != nullptr) ? array->getCount() : dictionary->getCount();
    for (uint32_t i = 0; i < count; i++)
        if (!canWrite((array != nullptr) ? *array->getObjectAtIndex(i) : *dictionary->getObjectAtIndex(i),
                containers))
            return false;
    // Keeps only ancestors in the list, so a container shared by two siblings is not taken for a
    // cycle.
    containers.pop_back();

    return true;
}

}
