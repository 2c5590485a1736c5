/*
 * Parses and builds the frame data of values that pair a description with a text, and merges the
 * values of several assets into one to show. The item ID kept in the internals selects the layout:
 * whether a language comes first and whether the text ignores the encoding byte. Parsing and
 * getFrameData both ask the internals for these two facts, so a new kind of item has to be
 * described there for the two directions to agree.
 */
#include "CID3TagDescribedValue.h"

#include "CArray.h"
#include "CMetadataValueStorage.h"
#include "ID3TextEncoding.h"

namespace {

constexpr UInt32 kVersionIndex23 = 1;
constexpr UInt32 kLanguageByteCount = 3;

// Built on first use, so it is ready even when a static object of another file asks for it during
// its own initialisation.
const CString& sGetDefaultLanguage()
{
    static const CString sLanguage("eng");
    return sLanguage;
}

// Always three bytes, so that the description that follows is found where readers look for it.
CData sGetLanguageBytes(const CString& language)
{
    CData bytes((UInt32) kLanguageByteCount);
    language.get((char*) bytes.getMutableBytePtr(), kLanguageByteCount, false, CString::kEncodingISOLatin1);

    return bytes;
}

} // namespace

// Filled by a brace list in the constructor, so the fields must stay in the order item, language,
// description, text.
struct CID3TagDescribedValueInternals {
    bool hasLanguage() const { return mItemID == 'COMM'; }
    // A user-defined URL is ISO Latin 1 whatever the description's encoding, as other taggers write and read it.
    bool hasLatin1Text() const { return mItemID == 'WXXX'; }
    void parse(const CData& frameData);

    UInt32 mItemID;
    CString mLanguage;
    CString mDescription;
    CString mText;
};

// Overwrites the defaults that the constructor has set, in the order of the frame. With empty data
// they all stay.
void CID3TagDescribedValueInternals::parse(const CData& frameData)
{
    if (frameData.isEmpty())
        return;

    CID3FrameDataReader reader(frameData);
    UInt32 encoding = sGetID3TextEncoding(reader.readByte());
    // A comment too short to hold a language keeps the default one.
    if (hasLanguage() && (reader.getRemainingCount() >= kLanguageByteCount))
        mLanguage = reader.readLatin1(kLanguageByteCount);
    mDescription = reader.readTerminatedText(encoding);
    // For a user-defined URL the encoding byte covers the description only. Reading a Latin 1 URL
    // as UTF-16 after a UTF-16 description would garble it.
    mText = reader.readTerminatedText(hasLatin1Text() ? CString::kEncodingISOLatin1 : encoding);
}

CID3TagDescribedValue::CID3TagDescribedValue(UInt32 itemID, const CString& language, const CString& description,
        const CString& text) :
        mInternals(new CID3TagDescribedValueInternals{itemID, language, description, text})
{
}

// The defaults must be in place before parse, which leaves alone what the data cannot fill; a
// comment without data thus has the language "eng".
CID3TagDescribedValue::CID3TagDescribedValue(UInt32 itemID, const CData& frameData) :
        CID3TagDescribedValue(itemID, (itemID == 'COMM') ? sGetDefaultLanguage() : CString::mEmpty, CString::mEmpty,
                CString::mEmpty)
{
    mInternals->parse(frameData);
}

CID3TagDescribedValue::CID3TagDescribedValue(const CID3TagDescribedValue& other) :
        mInternals(new CID3TagDescribedValueInternals(*other.mInternals))
{
}

CID3TagDescribedValue::~CID3TagDescribedValue()
{
    delete mInternals;
}

CID3TagDescribedValue& CID3TagDescribedValue::operator=(const CID3TagDescribedValue& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

const CString& CID3TagDescribedValue::getDescription() const
{
    return mInternals->mDescription;
}

const CString& CID3TagDescribedValue::getText() const
{
    return mInternals->mText;
}

const CString& CID3TagDescribedValue::getLanguage() const
{
    return mInternals->mLanguage;
}

// One encoding byte serves both texts, so they are encoded as a pair, and a single text that needs
// UTF-16 takes the other with it. As an example, a comment "Hi" with language "eng" and no
// description is 1 encoding byte, 3 for the language, 1 terminator, then 2 letters and 1
// terminator: 8 bytes.
CData CID3TagDescribedValue::getFrameData() const
{
    SID3EncodedText texts = mInternals->hasLatin1Text() ?
            SID3EncodedText(sEncodeID3Text(mInternals->mDescription, kVersionIndex23)) :
            sEncodeID3TextPair(mInternals->mDescription, mInternals->mText, kVersionIndex23);
    // The URL was kept out of the choice of encoding above, so its bytes and their terminator are
    // added here.
    if (mInternals->hasLatin1Text())
        texts.mSecond = sGetID3Latin1Bytes(mInternals->mText).appendData(CData::mZeroByte);
    CData data(sGetID3EncodingByte(texts.mEncoding));
    if (mInternals->hasLanguage())
        data.appendData(sGetLanguageBytes(mInternals->mLanguage));

    return data.appendData(texts.mFirst).appendData(texts.mSecond);
}

void CID3TagDescribedValue::setInMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) const
{
    CData frameData = getFrameData();
    for (UInt32 i = 0; i < storages.getCount(); i++)
        storages[i]->setData(mInternals->mItemID, frameData);
}

// Without providers the value stays as it was constructed. Description and text are compared
// separately, so assets may share one and differ in the other.
void CID3TagDescribedValue::setCommonValue(const TPtrArray<CMetadataValueStorage*>& providers,
        const CString& differentText)
{
    UInt32 itemID = mInternals->mItemID;
    for (UInt32 i = 0; i < providers.getCount(); i++) {
        // A provider without the item takes part with the default value, so an asset without a
        // comment differs from one that has a text.
        CID3TagDescribedValue value(itemID, providers[i]->getData(itemID));
        if (i == 0)
            *this = value;
        else {
            // Once replaced, the description stays the given text: a later value either equals it
            // or differs and sets it again.
            if (!(value.getDescription() == getDescription()))
                mInternals->mDescription = differentText;
            if (!(value.getText() == getText()))
                mInternals->mText = differentText;
        }
    }
}

void CID3TagDescribedValue::sRemoveFromMetadataValueStorages(UInt32 itemID,
        const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (UInt32 i = 0; i < storages.getCount(); i++)
        storages[i]->removeValue(itemID);
}

// MARK: CID3TagComments

CID3TagComments::CID3TagComments() : CID3TagComments(sGetDefaultLanguage(), CString::mEmpty, CString::mEmpty)
{
}

CID3TagComments::CID3TagComments(const CString& language, const CString& description, const CString& text) :
        CID3TagDescribedValue('COMM', language, description, text)
{
}

// With no providers this is the default comment, in "eng" with both texts empty.
CID3TagComments CID3TagComments::sGetCommonComments(const TPtrArray<CMetadataValueStorage*>& providers,
        const CString& differentText)
{
    CID3TagComments comments;
    comments.setCommonValue(providers, differentText);

    return comments;
}
