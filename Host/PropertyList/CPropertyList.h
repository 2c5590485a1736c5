// Property-list files: reading binary ("bplist00") and XML property lists into objects, and writing objects as
// either form.
//
// The binary writer lays a list out in one pass, in the order the system's own writers use, so that its bytes
// are the ones they produce:
// - objects are numbered in the order they are written; a container is written after everything it refers to,
//   so the root is the last object;
// - in a dictionary, first every key not yet written in the whole list (in the dictionary's order), then each
//   value, then the dictionary object; a key text is written once per list and referred to afterwards, while
//   value strings, numbers, data, dates and booleans are written every time they occur;
// - the object-reference width is fixed before writing from a bound of the object count: 2 per dictionary entry
//   and 1 per array item, over all nested containers, plus 1 for the root; 1 byte up to 255, 2 up to 65535 ...;
// - strings whose units are all below 0x80 are ASCII objects, others UTF-16 big-endian; integers take the smallest
//   of 1, 2, 4 and 8 bytes that holds the value read as unsigned 64-bit (a negative value takes 8); Float32
//   numbers are 4-byte reals, Float64 numbers 8-byte reals; the offset width is the smallest that holds the
//   offset-table offset.
// So a dictionary of the keys "name", "version", "enabled" (in that order) holding "Untitled", 3 and true is 87
// bytes, and an empty dictionary 42.
//
// The binary reader checks every width, offset, count and reference against the data and never reads outside it.
// It reads integers of 1, 2 and 4 bytes as unsigned and of 8 bytes as signed (all stored as SInt64), and 16-byte
// integers when they fit in 64 bits; reals of 4 bytes as Float32 and of 8 bytes as Float64. A dictionary with the
// same key twice keeps the first value. Containers come out as new mutable objects; a string, number, data or
// date object referred to from several places (by its offset) is one shared object, decoded once. Files that refer
// to a container from inside itself, nest deeper than 512 levels, would make more container entries than they
// have bytes (references shared over and over), or would decode more than kDecodedBytesPerByte times their size
// (strings that overlap, containers copied, a leaf named over and over) are corrupt. What is decoded is counted in
// bytes of the list: the units of each string and the bytes of each data object once, and a leaf's whole bytes again
// for each further array item or kept dictionary value that names it (writing the list back writes it each time),
// the references of each container each time it is copied.
//
// The XML reader goes through libxml2 with no network access, no DTD loading and no entity expansion: a document
// that declares or uses entities other than the five predefined ones is corrupt. It reads <integer> as SInt64
// (values up to 2^64 - 1 keep their 64 bits), <real> as Float64, <date> in the form 2001-01-01T00:00:00Z.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host {

class CPropertyListObject;

class CPropertyList {
public:
    enum EFormat : uint8_t { kFormatXML, kFormatBinary };

    // The deepest nesting of containers that is read or written.
    static constexpr uint32_t kMaximumDepth = 512;
    // What a binary list may decode, per byte of its size.
    static constexpr uint64_t kDecodedBytesPerByte = 8;

    // The error codes a failed read gives (the platform's property-list read error numbers).
    enum : uint32_t {
        kReadCorruptError = 3840,
        kReadUnknownVersionError = 3841,
    };

    // Null on failure, with the error code in *errorCode; on success *format (when not null) tells which form the
    // bytes were. Bytes beginning with "bplist" are binary, anything else is taken as XML. *decodedByteCount (when
    // not null) tells what the binary reader decoded, success or not (0 for XML).
    static CPropertyListObject* createWithData(const void* bytes, size_t size, EFormat* format, uint32_t* errorCode,
                                               uint64_t* decodedByteCount = nullptr);

    // False when the objects cannot be written: a container that stores plain pointers or holds itself, nesting
    // deeper than 512 levels, or (XML only) text that XML 1.0 cannot carry (control characters, unpaired
    // surrogates).
    static bool createData(const CPropertyListObject& root, EFormat format, std::vector<uint8_t>& data);

    // The object-reference width in bytes that the binary writer uses for this root.
    static uint32_t getBinaryReferenceWidth(const CPropertyListObject& root);

private:
    static bool canWrite(const CPropertyListObject& object, std::vector<const CPropertyListObject*>& containers);
    static CPropertyListObject* createWithBinaryData(const uint8_t* bytes, size_t size, uint32_t* errorCode,
                                                     uint64_t* decodedByteCount);
    static CPropertyListObject* createWithXMLData(const uint8_t* bytes, size_t size, uint32_t* errorCode);
    static bool createBinaryData(const CPropertyListObject& root, std::vector<uint8_t>& data);
    static bool createXMLData(const CPropertyListObject& root, std::vector<uint8_t>& data);
};

}
