/*
 * Carries arrays and dictionaries between the X containers and the platform values of
 * CPreferences. A getter holds the copied value, narrows it to the expected kind and releases it
 * after the container has been made.
 */
#include "XPreferences.h"

#include "CArrayCFImplementation.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CPreferences.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <memory>

namespace {

// Gives back the reference that a copied value carries. unique_ptr skips the deleter for null, so
// an unset key needs no test.
struct SReleaser {
    void operator()(const Host::CPropertyListObject* object) const { object->release(); }
};

using SOwned = std::unique_ptr<const Host::CPropertyListObject, SReleaser>;

template <typename T> const T* sGetAs(const SOwned& value)
{
    // An unset key and a value of another kind both become null here.
    return (value != nullptr) ? value->getAs<T>() : nullptr;
}

} // namespace

CArrayX sGetArrayXPref(const SPref& key, const CString& applicationID)
{
    SOwned value(CPreferences::copyPlatformValue(key, applicationID));
    return CArrayCFImplementation::wrapCFArray(sGetAs<Host::CPropertyListArray>(value));
}

CDictionaryX sGetDictionaryXPref(const SPref& key, const CString& applicationID)
{
    SOwned value(CPreferences::copyPlatformValue(key, applicationID));
    return CDictionaryX::createWithCFDictionary(sGetAs<Host::CPropertyListDictionary>(value));
}

void sSetArrayXPref(const SPref& key, const CArrayX& array)
{
    CPreferences::setPlatformValue(key, CArrayCFImplementation::getCFMutableArray(array));
}

void sSetDictionaryXPref(const SPref& key, const CDictionaryX& dictionary)
{
    CPreferences::setPlatformValue(key, CDictionaryX::getCFDictionaryRef(dictionary));
}
