// The tags of an MP4 file: 'moov' > 'udta' > 'meta' > 'ilst' holds one item atom per tag, whose 'data' child
// carries a version byte, a 24-bit data type (0 bytes, 1 UTF-8 text, 13 JPEG, 14 PNG, 21 signed integer), a zero
// locale and the value. Reading maps the item atoms to the 'M4..' items (the cover as a reference into the file);
// writing fills an 'ilst' built for the purpose, always with the application as encoder.
//
// Track and disc numbers are big-endian UInt16s at value offsets 2 and 4, so numbers above 255 read back.

#pragma once

#include "CAtom.h"

class CMetadataValueProvider;
class CMetadataValueStorage;
class CString;
struct CMetadataAtomContainerInternals;

class CMetadataAtomContainer : public CAtomContainer {
public:
    CMetadataAtomContainer();
    // The item and 'data' atoms it made go with it.
    ~CMetadataAtomContainer() override;

    bool isContainer() const override { return true; }

    void addStringItem(OSType itemType, const CString& text);
    void addDataItem(OSType itemType, UInt32 dataType, const CData& value);

private:
    CMetadataAtomContainerInternals* mInternals;
};

// The 'ilst' of a file read with the metadata containers; unusable items are logged and skipped.
void sReadMP4Metadata(CAtomContainer& ilst, CMetadataValueStorage& info);
void sWriteMP4Metadata(const CMetadataValueProvider& metadata, CMetadataAtomContainer& ilst);
