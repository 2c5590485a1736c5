// A binary property-list archive written as a stream: values set into its root dictionary, and into the
// containers its document context creates, are written at once. Closing writes the root, the offset table and
// the trailer. The file is written in the temporary write mode: an archive destroyed without a successful close
// removes it, so the document it was to replace stays untouched.

#pragma once

#include "SError.h"

class CArchive;
class CData;
class CDictionaryX;
class CFileX;
class CString;
struct CWriteArchiveInternals;

class CWriteArchive {
public:
    // With this option the file must not exist yet: it is created owner-only and never through a link, for
    // temporary files in folders that others may write to. The bytes written do not change.
    static constexpr UInt32 kOptionCreateNew = 1;

    // References take width code + 1 bytes (codes 0 to 3; the database uses 3, session documents 2).
    CWriteArchive(const CFileX& file, UInt32 options, UInt32 widthCode);
    // Appends to the bytes, which start empty.
    CWriteArchive(CData& data, UInt32 options, UInt32 widthCode);
    ~CWriteArchive();

    CWriteArchive(const CWriteArchive&) = delete;
    CWriteArchive& operator=(const CWriteArchive&) = delete;

    // Creates or truncates the file and writes the header.
    SError open();
    CDictionaryX* getRootDictionary() const;
    // The root's entry of a data object of the length, whose bytes then go through the archive's appendDataBytes
    // before anything else is set.
    SError beginRootData(const CString& key, UInt64 length);
    // The first failed write, or 'CArc' 3 when the archive holds more objects than its references can address.
    SError close();

    // What the containers of its document context stream into.
    CArchive& getArchive() const;

private:
    CWriteArchiveInternals* mInternals;
};
