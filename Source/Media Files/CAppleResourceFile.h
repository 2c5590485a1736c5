// A file's resource fork in memory: resources addressed by a four-character type and a SInt16 ID, each with a
// name and its bytes, read from and written to the classic layout (a 16-byte header, the data area, the resource
// map; big-endian). The fork itself is kept by the Host layer (an AppleDouble companion beside the data file).
//
// Reading checks every offset and length against the fork's size: a fork that does not hold together, or one
// cut short, answers 'OSSt' -39 and leaves no resources. Types are written in ascending code order, each type's
// resources in list order. Writing builds the whole fork first, so a failure leaves the old one as it was.

#pragma once

#include "CData.h"
#include "CString.h"

#include <vector>

struct CAppleResourceFileInternals;

struct CAppleResource {
    SInt16 mID;
    // Empty when the resource has none.
    CString mName;
    CData mData;
};

class CAppleResourceFile {
public:
    explicit CAppleResourceFile(const CString& dataFilePath);
    CAppleResourceFile(const CAppleResourceFile&) = delete;
    CAppleResourceFile& operator=(const CAppleResourceFile&) = delete;
    ~CAppleResourceFile();

    const CString& getDataFilePath() const;
    // Ascending type codes.
    std::vector<UInt32> getTypes() const;
    // Empty for an absent type.
    const std::vector<CAppleResource>& getResources(UInt32 type) const;
    void setResources(UInt32 type, std::vector<CAppleResource> resources);

    // The fork's bytes replace the resources; an empty fork holds none.
    SError parse(const std::vector<UInt8>& fork);
    std::vector<UInt8> build() const;

private:
    CAppleResourceFileInternals* mInternals;
};

// Always makes the handle, which the caller frees with closeResourceFork; a missing or empty fork gives no
// resources and no error.
SError openResourceFork(CAppleResourceFile*& handle, const CString& dataFilePath);
void closeResourceFork(CAppleResourceFile*& handle);
// The first resource of the type with the ID; null when absent.
const CData* getResource(const CAppleResourceFile* handle, UInt32 type, SInt16 resourceID);
// A Pascal string's text after its count byte, as MacRoman; empty when absent.
CString getStringResource(const CAppleResourceFile* handle, UInt32 type, SInt16 resourceID);
// Replaces the first resource of the type with the ID, or adds one; the new one ends the type's list.
void setResource(CAppleResourceFile* handle, UInt32 type, SInt16 resourceID, const CString& name, const CData& data);
// A count byte, then the text in MacRoman (at most 255 bytes).
void setStringResource(CAppleResourceFile* handle, UInt32 type, SInt16 resourceID, const CString& name,
                       const CString& text);
SError writeResourceFork(const CAppleResourceFile* handle);
