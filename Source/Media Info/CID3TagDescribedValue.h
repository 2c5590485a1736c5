// The values of the ID3v2 frames that pair a description with a text: comments ('COMM', with a three-letter
// language before the description), user-defined text ('TXXX') and user-defined URL ('WXXX'). In metadata each is
// held as its frame data under its item. Other taggers keep the URL of a user-defined URL in ISO Latin 1 whatever
// the description's encoding, and so do we.
//
// Frame data: the encoding byte, for comments the language, then the description and the text, each followed by
// its terminator. Data that is empty or too short gives the default of the missing fields.

#pragma once

#include "CData.h"
#include "CMetadataValueProvider.h"
#include "CString.h"

class CMetadataValueStorage;
template <typename T> class TPtrArray;
struct CID3TagDescribedValueInternals;

class CID3TagDescribedValue {
public:
    CID3TagDescribedValue(const CID3TagDescribedValue& other);
    ~CID3TagDescribedValue();
    CID3TagDescribedValue& operator=(const CID3TagDescribedValue& other);

    const CString& getDescription() const;
    const CString& getText() const;
    // Version 2.3 rules: ISO Latin 1 when both texts have that form, else UTF-16 with byte-order mark for both.
    CData getFrameData() const;
    void setInMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) const;

protected:
    CID3TagDescribedValue(UInt32 itemID, const CString& language, const CString& description, const CString& text);
    CID3TagDescribedValue(UInt32 itemID, const CData& frameData);

    const CString& getLanguage() const;
    // Starts as the first provider's value; each further provider's differing description or text becomes the
    // given text. The language stays the first one's.
    void setCommonValue(const TPtrArray<CMetadataValueStorage*>& providers, const CString& differentText);

    static void sRemoveFromMetadataValueStorages(UInt32 itemID, const TPtrArray<CMetadataValueStorage*>& storages);

private:
    CID3TagDescribedValueInternals* mInternals;
};

class CID3TagComments : public CID3TagDescribedValue {
public:
    // {"eng", "", ""}
    CID3TagComments();
    CID3TagComments(const CString& language, const CString& description, const CString& text);
    explicit CID3TagComments(const CData& frameData) : CID3TagDescribedValue('COMM', frameData) {}

    using CID3TagDescribedValue::getLanguage;

    // The default value when the provider has no 'COMM'.
    static CID3TagComments sGetFromMetadataValueProvider(const CMetadataValueProvider& provider)
            { return CID3TagComments(provider.getData('COMM')); }
    static void sRemoveFromMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
            { CID3TagDescribedValue::sRemoveFromMetadataValueStorages('COMM', storages); }
    static CID3TagComments sGetCommonComments(const TPtrArray<CMetadataValueStorage*>& providers,
            const CString& differentText);
};

// The user-defined text and URL, alike but for their item.
template <typename T, UInt32 kItemID> class TID3TagUserDefinedValue : public CID3TagDescribedValue {
public:
    static T sGetFromMetadataValueProvider(const CMetadataValueProvider& provider)
            { return T(provider.getData(kItemID)); }
    static void sRemoveFromMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
            { CID3TagDescribedValue::sRemoveFromMetadataValueStorages(kItemID, storages); }
    static T sGetCommonValue(const TPtrArray<CMetadataValueStorage*>& providers, const CString& differentText)
    {
        T value;
        value.setCommonValue(providers, differentText);

        return value;
    }

protected:
    TID3TagUserDefinedValue(const CString& description, const CString& text) :
            CID3TagDescribedValue(kItemID, CString::mEmpty, description, text) {}
    explicit TID3TagUserDefinedValue(const CData& frameData) : CID3TagDescribedValue(kItemID, frameData) {}
};

class CID3TagUserDefinedText : public TID3TagUserDefinedValue<CID3TagUserDefinedText, 'TXXX'> {
public:
    CID3TagUserDefinedText() : TID3TagUserDefinedValue(CString::mEmpty, CString::mEmpty) {}
    CID3TagUserDefinedText(const CString& description, const CString& text) :
            TID3TagUserDefinedValue(description, text) {}
    explicit CID3TagUserDefinedText(const CData& frameData) : TID3TagUserDefinedValue(frameData) {}
};

class CID3TagUserDefinedURL : public TID3TagUserDefinedValue<CID3TagUserDefinedURL, 'WXXX'> {
public:
    CID3TagUserDefinedURL() : TID3TagUserDefinedValue(CString::mEmpty, CString::mEmpty) {}
    CID3TagUserDefinedURL(const CString& description, const CString& url) : TID3TagUserDefinedValue(description, url) {}
    explicit CID3TagUserDefinedURL(const CData& frameData) : TID3TagUserDefinedValue(frameData) {}
};
