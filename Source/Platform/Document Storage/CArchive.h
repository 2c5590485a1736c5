// The core of the archives: binary property lists ("bplist00") written as a stream and read back lazily.
//
// Writing appends each object as soon as it is given and remembers its offset; closing writes the root, the
// offset table and the trailer. Objects are numbered as they are written, a container after what it refers to,
// and each distinct text is written once. An archive of reference width w holds at most 256^w objects: the
// object that would pass that writes nothing, and neither does anything after it, and closing fails with
// 'CArc' 3. The bytes go to the data or the file a megabyte at a time and at the close; the first failed write
// ends the writing, and closing returns its error. A data object may be given in pieces: the writer is told its
// length first, and the pieces then go out as they come, no whole copy of them ever held. Its bytes are the same
// as those of the data given whole. A list may be written into another archive's data object of that kind (a list
// inside a list) or only measured: a measuring archive counts the bytes it would write, its data objects' bytes
// included, and is never given them.
//
// Reading maps the whole list (or copies it, while 64 others are mapped; what another program cuts off a mapped
// file reads as zeros), checks its trailer, offset table and containers, and answers lookups from the mapped
// bytes; a string is decoded when asked for: once and kept when the list refers to it more than
// once (indexes of one offset share it), at each ask otherwise; keys of equal text are one object. Every offset,
// count and reference is checked against the bytes: objects lie between the header and the offset table,
// references point into the table, and every container, by its offset, is referred to at most once (so the
// containers form a tree: no list refers to itself or multiplies its contents). Opening counts the units of each
// string and the references of each container once per offset, and the bytes of a data object for each reference
// to it after the first (each is read and written back anew); a list that would decode more than
// kDecodedBytesPerByte times its size (strings that overlap, data named over and over), or 2^31 strings or more,
// has an unknown format.
// Once open, a read list answers from any number of threads at once (a library's assets are read side by side).

#pragma once

#include "SError.h"

#include <memory>
#include <vector>

class CArrayX;
class CData;
class CDictionaryArchiveImplementation;
class CDictionaryImplementation;
class CDictionaryX;
class CFileX;
class CNumber;
class CString;
struct CArchiveInternals;

constexpr SError kArchiveNotBigEnoughError = makeError('CArc', 1);
constexpr SError kArchiveUnknownFormatError = makeError('CArc', 2);
constexpr SError kArchiveTooManyObjectsError = makeError('CArc', 3);

// What a read container keeps per item: the object's index (its text comes from getString) and where it begins.
struct SArchiveItem {
    UInt64 mIndex;
    const UInt8* mStart;
};

struct SArchiveEntry {
    const CString* mKey;
    SArchiveItem mValue;
};

class CArchive {
public:
    // Containers nested deeper than this read as empty.
    static constexpr UInt32 kMaximumDepth = 512;
    // What opening a list may decode, per byte of its size.
    static constexpr UInt64 kDecodedBytesPerByte = 8;

    // Reading from the caller's bytes, which must outlive the archive unchanged, or from the file, held under
    // its lock while the archive exists unless it is read unlocked (a document that others may read meanwhile:
    // what replaces it takes its name, and the mapped bytes stay those read).
    explicit CArchive(const CData& data);
    CArchive(const UInt8* bytes, UInt64 size);
    explicit CArchive(const CFileX& file, bool isLocked = true);
    // Writing with references of width code + 1 bytes (codes 0 to 3), appended to the caller's bytes or written
    // to a copy of the file.
    CArchive(CData& data, UInt32 options, UInt32 widthCode);
    CArchive(const CFileX& file, UInt32 options, UInt32 widthCode);
    // Writing into the data object that the outer archive has begun, which must take exactly this list's bytes.
    CArchive(CArchive& outer, UInt32 widthCode);
    // Measuring: nothing is written, and data objects need no pieces.
    explicit CArchive(UInt32 widthCode);
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool isReading() const;
    // The bytes of strings and references that opening counted, whether it succeeded or not.
    UInt64 getDecodedByteCount() const;
    // The text of a read item's string object, the default for other objects.
    CString getString(const SArchiveItem& item, const CString& defaultValue) const;

    // MARK: Reading

    // Loads and checks the list and fills the root from its top object.
    SError openReadArchive(CDictionaryArchiveImplementation& root);
    // False when the object is no dictionary (or array); entries whose key is no string are left out.
    bool readDictionary(const UInt8* object, std::vector<SArchiveEntry>& entries) const;
    bool readArray(const UInt8* object, std::vector<SArchiveItem>& items) const;
    // The value types of CDictionaryImplementation, 6 for a null object; the item types of CArrayX.
    static UInt32 getValueType(const UInt8* object);
    static SInt32 getItemType(const UInt8* object);
    // Null objects and objects of other kinds give false, 0, empty data or the default.
    static bool readBool(const UInt8* object);
    bool readInteger(const UInt8* object, UInt64& value) const;
    bool readReal(const UInt8* object, Float64& value) const;
    CData readData(const UInt8* object) const;
    // A data object's bytes where they lie, valid while the archive exists; false for other objects.
    bool readDataInPlace(const UInt8* object, const UInt8*& bytes, UInt64& count) const;
    CNumber readNumber(const UInt8* object, const CNumber& defaultValue) const;
    // The number readNumber gives (0 for no number), set through the target's setter of its type, without a
    // number object in between: records hold many numbers.
    void copyNumber(const UInt8* object, const CString& key, CDictionaryImplementation& target) const;

    // MARK: Writing

    // Opens the file (temporary write mode) when there is one, then writes the header.
    SError openWriteArchive();
    // A text already written gives its first object's index and writes nothing.
    SError addString(const CString& string, UInt64& index);
    SError addBool(bool value, UInt64& index);
    SError addInteger(UInt64 value, UInt64& index);
    SError addReal32(Float32 value, UInt64& index);
    SError addReal64(Float64 value, UInt64& index);
    SError addNumber(const CNumber& number, UInt64& index);
    SError addData(const CData& data, UInt64& index);
    // A data object of the length whose bytes then go through appendDataBytes, in pieces of any size, before
    // anything else is added (adding anything sooner is refused and ends the writing).
    SError beginData(UInt64 length, UInt64& index);
    // At most the bytes the begun data object still lacks. The bytes go out at most a megabyte a write.
    SError appendDataBytes(const void* bytes, UInt64 count);
    // The bytes written so far, the header included.
    UInt64 getWrittenLength() const;
    // Containers of this archive are written from their collected references; others value by value.
    SError addArrayX(const CArrayX& array, UInt64& index);
    SError addDictionaryX(const CDictionaryX& dictionary, UInt64& index);
    SError addArray(const std::vector<UInt8>& references, UInt64& index);
    SError addDictionary(const std::vector<UInt8>& keyReferences, const std::vector<UInt8>& valueReferences,
                         UInt64& index);
    // Appends the index in the object-reference width.
    void appendReference(std::vector<UInt8>& references, UInt64 index) const;
    UInt32 getReferenceWidth() const;
    // Writes the root dictionary (of any kind), the offset table and the trailer, and closes the file.
    SError closeWriteArchive(const CDictionaryX& root);
    // The same with the top object already written, by its index.
    SError closeWriteArchive(UInt64 topObject);

    static void registerErrorMessages();

private:
    std::unique_ptr<CArchiveInternals> mInternals;
};
