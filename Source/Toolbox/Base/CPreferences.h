// Typed access to the application's preferences domain. Each subsystem declares its keys as constant records that
// pair the key text with the default; reads give the default when the key is absent (or holds another type),
// writes store the value at once unless a batch is open, and the outermost batch synchronises once at its end.

#pragma once

#include "CString.h"

namespace Host { class CPropertyListObject; }

class CData;
class CDictionary;
template <typename T> class TArray;
template <typename T> class TNumericArray;

// The record of a key without a default (arrays, data and dictionaries), and the base of every record.
struct SPref {
    constexpr SPref(const char* keyString) : mKeyString(keyString) {}

    const char* mKeyString;
};

struct SStringPref : SPref {
    SStringPref(const char* keyString, const CString& defaultValue) : SPref(keyString), mDefaultValue(defaultValue) {}

    CString mDefaultValue;
};

template <typename T> struct TNumberPref : SPref {
    constexpr TNumberPref(const char* keyString, T defaultValue) : SPref(keyString), mDefaultValue(defaultValue) {}

    T mDefaultValue;
};

using SFloat32Pref = TNumberPref<Float32>;
using SFloat64Pref = TNumberPref<Float64>;
using SUInt32Pref = TNumberPref<UInt32>;
using SSInt32Pref = TNumberPref<SInt32>;
using SSInt64Pref = TNumberPref<SInt64>;

class CPreferences {
public:
    // The empty application ID (what every caller passes) means the application's own domain; another ID's domain
    // is synchronised before it is read.
    static bool contains(const SPref& pref, const CString& applicationID);
    static CString getString(const SStringPref& pref, const CString& applicationID);
    static Float32 getFloat32(const SFloat32Pref& pref, const CString& applicationID);
    static Float64 getFloat64(const SFloat64Pref& pref, const CString& applicationID);
    // The stored integer's low 32 bits.
    static UInt32 getUInt32(const SUInt32Pref& pref, const CString& applicationID);
    static SInt32 getSInt32(const SSInt32Pref& pref, const CString& applicationID);
    static SInt64 getSInt64(const SSInt64Pref& pref, const CString& applicationID);
    static CData getData(const SPref& pref, const CString& applicationID);
    static CDictionary getDictionary(const SPref& pref, const CString& applicationID);
    static TArray<CData> getArrayOfData(const SPref& pref, const CString& applicationID);
    static TArray<CDictionary> getArrayOfDictionaries(const SPref& pref, const CString& applicationID);
    static TNumericArray<UInt32> getUInt32Array(const SPref& pref, const CString& applicationID);

    // Setters write the application's own domain. Every integer is stored as a signed 64-bit number (UInt32
    // zero-extended, SInt32 sign-extended).
    static void set(const SStringPref& pref, const CString& value);
    static void set(const SFloat32Pref& pref, Float32 value);
    static void set(const SFloat64Pref& pref, Float64 value);
    static void set(const SUInt32Pref& pref, UInt32 value);
    static void set(const SSInt32Pref& pref, SInt32 value);
    static void set(const SSInt64Pref& pref, SInt64 value);
    static void set(const SPref& pref, const CData& value);
    static void set(const SPref& pref, const CDictionary& value);
    static void set(const SPref& pref, const TArray<CData>& value);
    static void set(const SPref& pref, const TArray<CDictionary>& value);
    static void set(const SPref& pref, const TNumericArray<UInt32>& value);
    static void remove(const SPref& pref);

    // The stored platform object, with one reference for the caller, or null; for the platform layer's
    // property-list containers, which keep their values in the same store.
    static const Host::CPropertyListObject* copyPlatformValue(const SPref& pref, const CString& applicationID);
    // Stores the object (null removes the key) in the application's own domain, as the other setters do.
    static void setPlatformValue(const SPref& pref, const Host::CPropertyListObject* value);

    // Nested pairs synchronise once, at the end of the outermost pair.
    static void beginBatch();
    static void endBatch();

    // The domain the getters consult when a key is absent from the first one; empty (none) unless set.
    static void setFallbackApplicationID(const CString& applicationID);
};
