/*
 * Represents one library entry: values and files come from the multi-file base class, and this
 * class adds the owning library, a number and an availability state. The value setters run the
 * base version and then mark the library as modified. Reading from a dictionary has two stages: an
 * unjoined asset is built first, then joinLibrary adds it to the library and makes sure it has a
 * number. Files are found through the owner's folder, so an asset without an owner cannot read
 * them.
 */
#include "CMediaAsset.h"

#include "CArray.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSearchTexts.h"
#include "CSmallBlocks.h"
#include "CString.h"
#include "SUniversalTime.h"

#include <atomic>
#include <thread>

namespace {

const CString kIDKey("ID");

constexpr UInt32 kAddedDateItemID = 'MAAd';
constexpr UInt32 kCDTrackItemID = 'DBdt';
// Held while one thread takes the number; no library gives it out.
constexpr UInt32 kNumberBeingTaken = 0xFFFFFFFF;

UInt32 sGetStoredNumber(const CDictionaryX& dictionary)
{
    // A stored 0xFFFFFFFF counts as no number; kept as it is, it would leave getNumber waiting for
    // a thread that never delivers.
    UInt32 number = dictionary.getUInt32(kIDKey, 0);
    return (number == kNumberBeingTaken) ? 0 : number;
}

} // namespace

struct CMediaAssetInternals : Host::CSmallBlockObject {
    explicit CMediaAssetInternals(CMediaAssetLibrary* owner) : mOwner(owner) {}

    // Not deleted with the asset. Null in a copy, which belongs to no library.
    CMediaAssetLibrary* mOwner;
    // A kept result, refreshed by updateAvailability; files that vanish later do not change it by
    // themselves.
    UInt32 mAvailability = CMediaAsset::kAvailabilityNoFiles;
};

CMediaAsset::CMediaAsset(CMediaAssetLibrary* owner) : mInternals(new CMediaAssetInternals(owner))
{
    if (owner != nullptr)
        owner->addMediaAsset(this);
    // Goes through the class's own setter, so creating an asset already marks the library as
    // modified.
    setFloat64(kAddedDateItemID, SUniversalTime::getCurrent());
}

CMediaAsset::CMediaAsset(CMediaAssetLibrary* owner, const CDictionaryX& dictionary, UInt32 loadFlags) :
        CMediaAsset(SUnjoined(), owner, dictionary, loadFlags)
{
    // Runs after the delegated constructor, so the library receives an asset whose values and
    // availability are already set.
    joinLibrary();
}

CMediaAsset::CMediaAsset(SUnjoined, CMediaAssetLibrary* owner, const CDictionaryX& dictionary, UInt32 loadFlags) :
        CMultiFileMediaInfo(dictionary, loadFlags),
        mInternals(new CMediaAssetInternals(owner)), mNumber(sGetStoredNumber(dictionary))
{
    updateAvailability();
}

CMediaAsset* CMediaAsset::sReadForLibrary(CMediaAssetLibrary* owner, const CDictionaryX& dictionary,
                                          UInt32 loadFlags)
{
    // The asset knows its owner but has not been added to it; joinLibrary completes that step.
    return new CMediaAsset(SUnjoined(), owner, dictionary, loadFlags);
}

void CMediaAsset::joinLibrary()
{
    if (mInternals->mOwner != nullptr)
        mInternals->mOwner->addMediaAsset(this);
    // A number from the dictionary is kept; an asset without one takes the library's next number
    // here. Nothing guards against joining twice, so join an asset only once.
    getNumber();
}

// Takes over values and files, but neither the owner nor the number nor the availability, which
// copy() adds.
CMediaAsset::CMediaAsset(const CMediaAsset& other) :
        CMultiFileMediaInfo(), mInternals(new CMediaAssetInternals(nullptr))
{
    CMultiFileMediaInfo::operator=(other);
}

CMediaAsset::~CMediaAsset()
{
    CMediaAssetSearchTexts::destroy(mSearchTexts);
    delete mInternals;
}

CMediaAsset* CMediaAsset::copy() const
{
    auto* copy = new CMediaAsset(*this);
    // Carried over rather than worked out again: without an owner, updateAvailability would call
    // any asset with files missing.
    copy->mInternals->mAvailability = mInternals->mAvailability;
    return copy;
}

// Positions come from tags inside the file: a range past its end is refused before anything is allocated.
CData CMediaAsset::readFileData(UInt64 position, UInt32 byteCount) const
{
    if ((mInternals->mOwner == nullptr) || (getFileMediaInfoCount() == 0))
        return CData();

    // Positions refer to the first file, even when the asset has several.
    CFileX file(mInternals->mOwner->getFolder(), getFileMediaInfoAtIndex(0)->getFilename(), 0);
    if (!file.doesExist())
        return CData();
    UInt64 size = file.getSize();
    // Subtracting avoids the overflow that position + byteCount could have, and the first test
    // keeps the difference from wrapping below zero. With size 1000 and position 900, a byteCount
    // of 200 is refused because only 100 bytes remain.
    if ((position > size) || (byteCount > size - position))
        return CData();
    if ((file.open(CFileX::kOpenModeRead) != kNoError) ||
            (file.setPos(CFileX::kPositionFromStart, position) != kNoError))
        return CData();

    SError error = kNoError;
    CData data = file.readData(byteCount, &error);
    // After a read error the result is empty, never a part of the range.
    return (error == kNoError) ? data : CData();
}

// A change of arrays is as much a change as any other: the database must save it.
void CMediaAsset::setArray(UInt32 itemID, const CArrayX& value)
{
    CMultiFileMediaInfo::setArray(itemID, value);
    setModified();
}

void CMediaAsset::setData(UInt32 itemID, const CData& value)
{
    CMultiFileMediaInfo::setData(itemID, value);
    setModified();
}

void CMediaAsset::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    CMultiFileMediaInfo::setDictionary(itemID, value);
    setModified();
}

void CMediaAsset::setFloat32(UInt32 itemID, const Float32& value)
{
    CMultiFileMediaInfo::setFloat32(itemID, value);
    setModified();
}

void CMediaAsset::setFloat64(UInt32 itemID, const Float64& value)
{
    CMultiFileMediaInfo::setFloat64(itemID, value);
    setModified();
}

void CMediaAsset::setSInt8(UInt32 itemID, const SInt8& value)
{
    CMultiFileMediaInfo::setSInt8(itemID, value);
    setModified();
}

void CMediaAsset::setSInt16(UInt32 itemID, const SInt16& value)
{
    CMultiFileMediaInfo::setSInt16(itemID, value);
    setModified();
}

void CMediaAsset::setSInt32(UInt32 itemID, const SInt32& value)
{
    CMultiFileMediaInfo::setSInt32(itemID, value);
    setModified();
}

void CMediaAsset::setSInt64(UInt32 itemID, const SInt64& value)
{
    CMultiFileMediaInfo::setSInt64(itemID, value);
    setModified();
}

void CMediaAsset::setUInt8(UInt32 itemID, const UInt8& value)
{
    CMultiFileMediaInfo::setUInt8(itemID, value);
    setModified();
}

void CMediaAsset::setUInt16(UInt32 itemID, const UInt16& value)
{
    CMultiFileMediaInfo::setUInt16(itemID, value);
    setModified();
}

void CMediaAsset::setUInt32(UInt32 itemID, const UInt32& value)
{
    CMultiFileMediaInfo::setUInt32(itemID, value);
    setModified();
}

void CMediaAsset::setUInt64(UInt32 itemID, const UInt64& value)
{
    CMultiFileMediaInfo::setUInt64(itemID, value);
    setModified();
}

void CMediaAsset::setString(UInt32 itemID, const CString& value)
{
    CMultiFileMediaInfo::setString(itemID, value);
    setModified();
}

void CMediaAsset::removeValue(UInt32 itemID)
{
    CMultiFileMediaInfo::removeValue(itemID);
    // Marks the library even if the item had no value to remove.
    setModified();
}

void CMediaAsset::removeAllValues()
{
    CMultiFileMediaInfo::removeAllValues();
    setModified();
}

CDictionaryX CMediaAsset::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMultiFileMediaInfo::getAsDictionary(documentContext);
    // Asking for the number may take one from the library, so an owned asset has its number at the
    // latest when it is written out. Without an owner it may be 0, which reads back as no number.
    dictionary.setUInt32(kIDKey, getNumber());
    return dictionary;
}

void CMediaAsset::addFileMediaInfo(CFileMediaInfo* fileMediaInfo)
{
    CMultiFileMediaInfo::addFileMediaInfo(fileMediaInfo);
    // The texts were made for the earlier list of files, and the new file can change the
    // availability as well.
    setSearchTexts(nullptr);
    updateAvailability();
    setModified();
}

// The asset keeps its own library and number. Assigning it to itself returns early, so the search
// texts survive and the library is not marked.
CMediaAsset& CMediaAsset::operator=(const CMediaAsset& other)
{
    if (this == &other)
        return *this;

    mInternals->mAvailability = other.mInternals->mAvailability;
    // The old files go: the kept texts would point at one of them.
    setSearchTexts(nullptr);
    CMultiFileMediaInfo::operator=(other);
    setModified();
    return *this;
}

bool CMediaAsset::operator==(const CMediaAsset& other) const
{
    // Owner, number and availability do not take part in the comparison.
    return CMultiFileMediaInfo::operator==(other);
}

void CMediaAsset::setSearchTexts(CMediaAssetSearchTexts* searchTexts)
{
    // Dropped texts mean changed files, which raise no change count of the asset's own.
    if (searchTexts == nullptr)
        noteAnyChange();
    // The asset owns its texts: the previous ones are destroyed here and the last ones in the
    // destructor. Never pass the pointer that is already held.
    CMediaAssetSearchTexts::destroy(mSearchTexts);
    mSearchTexts = searchTexts;
}

CMediaAssetLibrary* CMediaAsset::getMediaAssetLibrary() const
{
    return mInternals->mOwner;
}

// The database writes on its own thread while others ask: the first thread to claim the number takes it from
// the library, so that no number is taken twice or lost.
UInt32 CMediaAsset::getNumber() const
{
    UInt32 current = mNumber.load(std::memory_order_acquire);
    // Of two threads that both read 0, one swaps in kNumberBeingTaken and fetches, say, 42. The
    // other's exchange fails and loads the current value into current, so it either waits below or
    // already has 42. An asset with neither owner nor number returns 0.
    if ((current == 0) && (mInternals->mOwner != nullptr) &&
            mNumber.compare_exchange_strong(current, kNumberBeingTaken, std::memory_order_acq_rel)) {
        // This call must not ask the same asset for its number, which would wait in the loop below
        // for ever.
        current = mInternals->mOwner->takeNextAssetNumber();
        mNumber.store(current, std::memory_order_release);
    }
    while (current == kNumberBeingTaken) {
        std::this_thread::yield();
        current = mNumber.load(std::memory_order_acquire);
    }

    return current;
}

UInt32 CMediaAsset::getAvailability() const
{
    return mInternals->mAvailability;
}

void CMediaAsset::updateAvailability()
{
    CMediaAssetLibrary* owner = mInternals->mOwner;
    UInt32& availability = mInternals->mAvailability;
    if (getFileMediaInfoCount() == 0) {
        availability = kAvailabilityNoFiles;
        return;
    }
    // With no owner, or with a library that reports availability 0, the asset counts as missing
    // without a look at the files.
    availability = ((owner == nullptr) || (owner->getAvailability() == 0)) ? kAvailabilityMissing :
            kAvailabilityPresent;
    // One missing file makes the whole asset missing and ends the loop: if the second of three is
    // gone, the third is not checked.
    for (UInt32 i = 0; (availability == kAvailabilityPresent) && (i < getFileMediaInfoCount()); i++)
        if (!CFileX(owner->getFolder(), getFileMediaInfoAtIndex(i)->getFilename(), 0).doesExist())
            availability = kAvailabilityMissing;
}

void CMediaAsset::setModified()
{
    // Without an owner this does nothing, so a copy can be edited without marking any library.
    if (mInternals->mOwner != nullptr)
        mInternals->mOwner->setModified(true);
}

TPtrArray<CFileX*> CMediaAsset::getFiles() const
{
    TPtrArray<CFileX*> files(true);
    if (mInternals->mOwner == nullptr)
        return files;

    // Files are listed whether or not they exist on disk.
    for (UInt32 i = 0; i < getFileMediaInfoCount(); i++)
        files.add(new CFileX(mInternals->mOwner->getFolder(), getFileMediaInfoAtIndex(i)->getFilename(), 0));
    return files;
}

CDictionaryX CMediaAsset::getMediaAssetReference() const
{
    CDocumentContext documentContext;
    return getMediaAssetReference(documentContext);
}

CDictionaryX CMediaAsset::getMediaAssetReference(const CDocumentContext& documentContext) const
{
    return (mInternals->mOwner != nullptr) ? mInternals->mOwner->getMediaAssetReference(this, documentContext) :
            documentContext.createDictionary();
}

UInt32 CMediaAsset::sGetNumberFromDictionary(const CDictionaryX& dictionary)
{
    // Needs no asset, so no number is taken from a library; 0 means that none was stored.
    return dictionary.getUInt32(kIDKey, 0);
}

CString CMediaAsset::sGetFilenamesFromDictionary(const CDictionaryX& dictionary)
{
    // A temporary info parses the dictionary, so no asset is created and no library is involved.
    CMultiFileMediaInfo info(dictionary, 0);
    return (info.getFileMediaInfoCount() == 0) ? CString() : info.getFilenamesAsString();
}

CString CMediaAsset::sGetCDTrackFromDictionary(const CDictionaryX& dictionary)
{
    return CMultiFileMediaInfo(dictionary, 0).getString(kCDTrackItemID);
}
