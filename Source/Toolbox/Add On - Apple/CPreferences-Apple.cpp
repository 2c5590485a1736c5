/*
 * Reads and writes typed preferences as property-list objects kept in a store. A getter looks the
 * key up under the given application ID, then under the fallback ID, checks the kind of the object
 * found and converts it; when nothing suitable is there it gives a default or empty value. A typed
 * setter wraps its value in a new object, writes it under the empty application ID and lets its
 * own reference go. The functions share a batch count, which decides whether a write is
 * synchronized at once or when the outermost batch ends.
 */
#include "CPreferences.h"

#include "Assertions.h"
#include "CArray.h"
#include "CCoreFoundation.h"
#include "CData.h"
#include "CDictionary.h"
#include "CLogServices.h"
#include "CPreferencesStore.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "CText.h"

#include <memory>

using Host::CPreferencesStore;
using Host::CPropertyListArray;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

namespace {

// unique_ptr calls its deleter for non-null pointers alone, so no null check is needed here.
struct SReleaser {
    void operator()(const CPropertyListObject* object) const { object->release(); }
};

using SOwned = std::unique_ptr<const CPropertyListObject, SReleaser>;

// Number of open batches. While it is above zero, sStore leaves synchronizing to endBatch.
SInt32 sBatchCount = 0;

// A function-local static is built on the first call, so the ID is ready even for callers that run
// during static initialisation. The reference is writable because setFallbackApplicationID assigns
// through it.
CString& sGetFallbackApplicationID()
{
    static CString sApplicationID;
    return sApplicationID;
}

void sReportStoreWarning(const std::string& message)
{
    CLogServices::logWarning(CString(message.c_str()), CString("reading preferences"), __FILE__, "loadDomain",
            __LINE__);
}

// The store's warnings (a damaged file set aside) go to the log; installed before the store is first used.
void sPrepareStore()
{
    // The comma expression runs setWarningProc once, when the static is initialised; later calls
    // find it done.
    static const bool sPrepared = (CPreferencesStore::setWarningProc(sReportStoreWarning), true);
    (void) sPrepared;
}

std::string sGetID(const CString& applicationID)
{
    return std::string(applicationID.getCString());
}

// Gives an owned object, or null when neither ID has the key. The fallback is asked when the value
// is missing, not when it has the wrong kind: text stored under a number's key yields the default,
// even if the fallback holds a number.
SOwned sCopyValue(const SPref& pref, const CString& applicationID)
{
    if (pref.mKeyString == nullptr)
        return nullptr;
    sPrepareStore();
    CString key(pref.mKeyString);
    // A named application is synchronized before it is read; the empty ID and the fallback are
    // read without that step.
    if (!applicationID.isEmpty())
        CPreferencesStore::synchronize(sGetID(applicationID));
    SOwned value(CPreferencesStore::copyValue(*key.getOSString(), sGetID(applicationID)));
    const CString& fallback = sGetFallbackApplicationID();
    if ((value == nullptr) && !fallback.isEmpty())
        value.reset(CPreferencesStore::copyValue(*key.getOSString(), sGetID(fallback)));

    return value;
}

// The pointer is borrowed from the owner, so it must not be used after the SOwned is gone.
template <typename T> const T* sGetAs(const SOwned& value)
{
    return (value != nullptr) ? value->getAs<T>() : nullptr;
}

// The number stored under the preference, converted to its type; the default when there is none.
template <typename Pref, typename Convert>
auto sGetNumber(const Pref& pref, const CString& applicationID, Convert convert) -> decltype(pref.mDefaultValue)
{
    // Held in a local because number points into it until convert has run.
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? convert(*number) : pref.mDefaultValue;
}

// A null value removes the key. The caller keeps its own reference and releases it after this
// returns.
void sStore(const SPref& pref, const CPropertyListObject* value)
{
    if (pref.mKeyString == nullptr)
        return;
    sPrepareStore();
    CPreferencesStore::setValue(*CString(pref.mKeyString).getOSString(), value, std::string());
    if (sBatchCount == 0)
        CPreferencesStore::synchronize(std::string());
}

// The CString constructor retains the text, so the result outlives the property-list object it
// came from.
CString sGetString(const CPropertyListString& string)
{
    return CString(&string.getText());
}

// The value is dereferenced, so it must not be null.
void sAppend(CPropertyListArray& array, const SOwned& value)
{
    array.appendObject(*value);
}

// Widening to 64 bits keeps large values positive: 4294967295 is stored as that number, not as -1.
SOwned sCreateUInt32Number(const UInt32& value)
{
    return SOwned(CPropertyListNumber::createSInt64(value));
}

} // namespace

// MARK: Getters

bool CPreferences::contains(const SPref& pref, const CString& applicationID)
{
    // True for a value of another kind as well, where the typed getter would still give its
    // default.
    return sCopyValue(pref, applicationID) != nullptr;
}

CString CPreferences::getString(const SStringPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListString* string = sGetAs<CPropertyListString>(value);

    return (string != nullptr) ? sGetString(*string) : pref.mDefaultValue;
}

Float32 CPreferences::getFloat32(const SFloat32Pref& pref, const CString& applicationID)
{
    return sGetNumber(pref, applicationID, [](const CPropertyListNumber& number) { return number.getFloat32(); });
}

Float64 CPreferences::getFloat64(const SFloat64Pref& pref, const CString& applicationID)
{
    return sGetNumber(pref, applicationID, [](const CPropertyListNumber& number) { return number.getFloat64(); });
}

UInt32 CPreferences::getUInt32(const SUInt32Pref& pref, const CString& applicationID)
{
    // The cast keeps the low 32 bits: a stored -1 reads as 4294967295, and 4294967301 reads as 5.
    return sGetNumber(pref, applicationID, [](const CPropertyListNumber& number) { return (UInt32) number.getSInt64(); });
}

SInt32 CPreferences::getSInt32(const SSInt32Pref& pref, const CString& applicationID)
{
    // Narrowed in the same way, so a stored 4294967295 reads as -1.
    return sGetNumber(pref, applicationID, [](const CPropertyListNumber& number) { return (SInt32) number.getSInt64(); });
}

SInt64 CPreferences::getSInt64(const SSInt64Pref& pref, const CString& applicationID)
{
    return sGetNumber(pref, applicationID, [](const CPropertyListNumber& number) { return number.getSInt64(); });
}

// There is no default here: a missing value and one of another kind both give empty data. Use
// contains to tell a missing value from an empty one.
CData CPreferences::getData(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListData* data = sGetAs<CPropertyListData>(value);

    return (data != nullptr) ? CCoreFoundation::getData(*data) : CData::mEmpty;
}

CDictionary CPreferences::getDictionary(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListDictionary* dictionary = sGetAs<CPropertyListDictionary>(value);

    return (dictionary != nullptr) ? CCoreFoundation::getDictionary(*dictionary) : CDictionary();
}

TArray<CData> CPreferences::getArrayOfData(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListArray* array = sGetAs<CPropertyListArray>(value);

    return (array != nullptr) ? CCoreFoundation::getArrayOfData(*array) : TArray<CData>();
}

TArray<CDictionary> CPreferences::getArrayOfDictionaries(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListArray* array = sGetAs<CPropertyListArray>(value);

    return (array != nullptr) ? CCoreFoundation::getArrayOfDictionaries(*array) : TArray<CDictionary>();
}

// Elements that are not numbers are left out.
TNumericArray<UInt32> CPreferences::getUInt32Array(const SPref& pref, const CString& applicationID)
{
    // Skipped elements close up, so an index in the result can differ from the index in the stored
    // array.
    TNumericArray<UInt32> result;
    SOwned value = sCopyValue(pref, applicationID);
    if (const CPropertyListArray* array = sGetAs<CPropertyListArray>(value))
        for (UInt32 i = 0; i < array->getCount(); i++)
            if (const CPropertyListNumber* number = array->getObjectAtIndex(i)->getAs<CPropertyListNumber>())
                result.add((UInt32) number->getSInt64());

    return result;
}

// MARK: Setters

void CPreferences::set(const SStringPref& pref, const CString& value)
{
    // The temporary owner lives to the end of the statement, so the object is still there while
    // sStore uses it.
    sStore(pref, SOwned(CCoreFoundation::createStringRefFrom(value)).get());
}

void CPreferences::set(const SFloat32Pref& pref, Float32 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createFloat32(value)).get());
}

void CPreferences::set(const SFloat64Pref& pref, Float64 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createFloat64(value)).get());
}

void CPreferences::set(const SUInt32Pref& pref, UInt32 value)
{
    sStore(pref, sCreateUInt32Number(value).get());
}

void CPreferences::set(const SSInt32Pref& pref, SInt32 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createSInt64(value)).get());
}

void CPreferences::set(const SSInt64Pref& pref, SInt64 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createSInt64(value)).get());
}

void CPreferences::set(const SPref& pref, const CData& value)
{
    sStore(pref, SOwned(CCoreFoundation::createDataRefFrom(value)).get());
}

void CPreferences::set(const SPref& pref, const CDictionary& value)
{
    sStore(pref, SOwned(CCoreFoundation::createDictionaryRefFrom(value)).get());
}

void CPreferences::set(const SPref& pref, const TArray<CData>& value)
{
    // SOwned holds a const pointer, so the writable one is kept beside it for appending; owned
    // releases the array on return.
    CPropertyListArray* array = CPropertyListArray::create();
    SOwned owned(array);
    for (const CData& item : value)
        sAppend(*array, SOwned(CCoreFoundation::createDataRefFrom(item)));
    sStore(pref, owned.get());
}

void CPreferences::set(const SPref& pref, const TArray<CDictionary>& value)
{
    sStore(pref, SOwned(CCoreFoundation::createArrayRefFrom(value)).get());
}

void CPreferences::set(const SPref& pref, const TNumericArray<UInt32>& value)
{
    CPropertyListArray* array = CPropertyListArray::create();
    SOwned owned(array);
    for (UInt32 item : value)
        sAppend(*array, sCreateUInt32Number(item));
    sStore(pref, owned.get());
}

// Afterwards a getter that is given the empty ID finds the fallback's value again, if there is
// one.
void CPreferences::remove(const SPref& pref)
{
    sStore(pref, nullptr);
}

// Ownership passes to the caller, who must release a non-null result.
const CPropertyListObject* CPreferences::copyPlatformValue(const SPref& pref, const CString& applicationID)
{
    return sCopyValue(pref, applicationID).release();
}

// The value stays the caller's to release; null acts like remove.
void CPreferences::setPlatformValue(const SPref& pref, const CPropertyListObject* value)
{
    sStore(pref, value);
}

// MARK: Batches

void CPreferences::beginBatch()
{
    // Batches nest: after two begins, the first end writes nothing out and the second
    // synchronizes.
    sBatchCount++;
}

void CPreferences::endBatch()
{
    AssertFailUnless(sBatchCount > 0);
    // The comparison sees the count before the decrement, so 1 means that the outermost batch is
    // closing.
    if (sBatchCount-- == 1)
        CPreferencesStore::synchronize(std::string());
}

// An empty ID turns the fallback lookup off.
void CPreferences::setFallbackApplicationID(const CString& applicationID)
{
    sGetFallbackApplicationID() = applicationID;
}
