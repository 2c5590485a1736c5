// The ID3 family ('ID3 ', "ID3 Tag", file-format tags) and its 76 items, one per supported ID3v2.3 frame ID, which
// the unit registers with the shared registry at start-up. The structured frames (picture, comments, user text,
// user URL) show through their value classes; genre, media type and copyright show readable text and store what
// the tag holds. Data items (flags 0) are neither shown nor edited; they carry frames from file to file.

#pragma once

#include "CDataMetadataItem.h"
#include "CStringMetadataItem.h"
#include "TNumericMetadataItem.h"

void sRegisterID3TagMetadata();
CString sGetID3TagFamilyName();
// The empty text for an ID that is not one of the family's.
CString sGetID3TagItemName(UInt32 itemID, bool withFamily);

class CID3TagStringMetadataItem : public CStringMetadataItem {
public:
    explicit CID3TagStringMetadataItem(UInt32 itemID);

    CMetadataItem* copy() const override { return new CID3TagStringMetadataItem(getItemID()); }
};

class CID3TagSInt32MetadataItem : public TIntegerMetadataItem<SInt32> {
public:
    explicit CID3TagSInt32MetadataItem(UInt32 itemID);

    CMetadataItem* copy() const override { return new CID3TagSInt32MetadataItem(getItemID()); }
};

class CID3TagUInt32MetadataItem : public TIntegerMetadataItem<UInt32> {
public:
    explicit CID3TagUInt32MetadataItem(UInt32 itemID);

    CMetadataItem* copy() const override { return new CID3TagUInt32MetadataItem(getItemID()); }
};

class CID3TagDataMetadataItem : public CDataMetadataItem {
public:
    explicit CID3TagDataMetadataItem(UInt32 itemID);

    UInt32 getValueTypeID() const override { return 'ID3D'; }
    CMetadataItem* copy() const override { return new CID3TagDataMetadataItem(getItemID()); }
};

// Held as 'APIC', 'API2' or an 'APIs' file reference; a copy always holds the picture bytes as 'APIC'.
class CID3TagAttachedPictureMetadataItem : public CMetadataItem {
public:
    CID3TagAttachedPictureMetadataItem();

    UInt32 getValueTypeID() const override { return 'ID3P'; }
    CMetadataItem* copy() const override { return new CID3TagAttachedPictureMetadataItem(); }
    bool hasValue(const CMetadataValueProvider& provider) const override;
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    // Made from the reference's fields without reading the image bytes.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CID3TagCommentsMetadataItem : public CDataMetadataItem {
public:
    CID3TagCommentsMetadataItem();

    UInt32 getValueTypeID() const override { return 'ID3C'; }
    CMetadataItem* copy() const override { return new CID3TagCommentsMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    // Stores {"eng", "", text}, whatever language and description the earlier comment had.
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};

// Genre names for the stored references; an empty typed text removes the genre.
class CID3TagContentTypeMetadataItem : public CStringMetadataItem {
public:
    CID3TagContentTypeMetadataItem();

    CMetadataItem* copy() const override { return new CID3TagContentTypeMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};

class CID3TagCopyrightMessageMetadataItem : public CStringMetadataItem {
public:
    CID3TagCopyrightMessageMetadataItem();

    CMetadataItem* copy() const override { return new CID3TagCopyrightMessageMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};

class CID3TagMediaTypeMetadataItem : public CStringMetadataItem {
public:
    CID3TagMediaTypeMetadataItem();

    CMetadataItem* copy() const override { return new CID3TagMediaTypeMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};

class CID3TagUserDefinedTextMetadataItem : public CDataMetadataItem {
public:
    CID3TagUserDefinedTextMetadataItem();

    UInt32 getValueTypeID() const override { return 'ID3T'; }
    CMetadataItem* copy() const override { return new CID3TagUserDefinedTextMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CID3TagUserDefinedURLMetadataItem : public CDataMetadataItem {
public:
    CID3TagUserDefinedURLMetadataItem();

    UInt32 getValueTypeID() const override { return 'ID3U'; }
    CMetadataItem* copy() const override { return new CID3TagUserDefinedURLMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};
