// Small helpers shared by the property-list tests: owning holders and builders for objects and texts.

#pragma once

#include "CPropertyList.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PropertyListTestSupport {

using namespace Host;

// Gives back one reference where the default deleter would destroy the object. unique_ptr skips
// the call for null, so a failed sRead can be held as well.
struct SReleaser {
    void operator()(const CPropertyListObject* object) const { object->release(); }
    void operator()(const CText* text) const { text->release(); }
};

// Takes over a reference that the caller owns, as the create functions return it. A borrowed
// pointer, such as one from getObject, must not be put in here, or it would be released once too
// often.
template <typename T> using TOwned = std::unique_ptr<T, SReleaser>;
using SBytes = std::vector<uint8_t>;

inline TOwned<const CText> sText(const std::string& utf8)
{
    return TOwned<const CText>(CText::createWithBytes(utf8.data(), utf8.size(), kTextEncodingUTF8));
}

// The length counts 16-bit units, so a character outside the basic plane, written as a surrogate
// pair, adds two.
inline TOwned<const CText> sTextWithUnits(const std::u16string& units)
{
    return TOwned<const CText>(CText::createWithUnits(units.data(), (uint32_t) units.size()));
}

inline TOwned<const CPropertyListObject> sString(const std::string& utf8)
{
    return TOwned<const CPropertyListObject>(CPropertyListString::createWithText(*sText(utf8)));
}

// Copies the units, so the result stays valid after the text is released and can be compared by
// value.
inline std::u16string sUnits(const CText& text)
{
    return std::u16string(text.getUnits(), text.getLength());
}

// A dictionary of objects whose entries are set in the given order; each value is adopted.
inline TOwned<CPropertyListDictionary> sDictionary(
        std::initializer_list<std::pair<std::string, const CPropertyListObject*>> entries)
{
    TOwned<CPropertyListDictionary> dictionary(CPropertyListDictionary::create());
    for (const auto& [key, value] : entries) {
        // The dictionary takes its own reference here, which is why the builder's can be dropped
        // afterwards; the other order could destroy the value before it is stored.
        dictionary->setObject(*sText(key), *value);
        value->release();
    }

    return dictionary;
}

// An array of objects; each item is adopted.
inline TOwned<CPropertyListArray> sArray(std::initializer_list<const CPropertyListObject*> items)
{
    TOwned<CPropertyListArray> array(CPropertyListArray::create());
    for (const CPropertyListObject* item : items) {
        array->appendObject(*item);
        item->release();
    }

    return array;
}

// Returns a bare reference meant for sDictionary or sArray, which adopt it. Elsewhere the caller
// has to release it; sString gives the same object with an owner.
inline const CPropertyListObject* sNewString(const std::string& utf8)
{
    return CPropertyListString::createWithText(*sText(utf8));
}

// The size comes from the string, so zero bytes inside count. A caller with such bytes must build
// the string with an explicit length, since a plain literal ends at its first zero.
inline const CPropertyListObject* sNewData(const std::string& bytes)
{
    return CPropertyListData::create(bytes.data(), bytes.size());
}

// Makes no new object: get hands out a reference to one, and the builders release it like their
// other items.
inline const CPropertyListObject* sNewBoolean(bool value)
{
    return &CPropertyListBoolean::get(value);
}

// Folds a refused write into empty bytes, so callers test for empty instead of a flag.
inline SBytes sWrite(const CPropertyListObject& root, CPropertyList::EFormat format)
{
    SBytes data;
    bool written = CPropertyList::createData(root, format, data);

    return written ? data : SBytes();
}

// Null when the bytes do not read; the error code goes to *errorCode.
inline TOwned<CPropertyListObject> sRead(const SBytes& data, uint32_t* errorCode = nullptr,
        CPropertyList::EFormat* format = nullptr)
{
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[data.size()]);
    // An empty vector may give a null data pointer, which memcpy must not receive even for a size
    // of 0.
    if (!data.empty())
        std::memcpy(bytes.get(), data.data(), data.size());

    // The copied bytes are freed on return, so the objects read must not point into them.
    return TOwned<CPropertyListObject>(CPropertyList::createWithData(bytes.get(), data.size(), format, errorCode));
}

inline SBytes sBytes(const std::string& text)
{
    return SBytes(text.begin(), text.end());
}

// One of every kind of object, nested, with the edge values of each: what round trips carry.
inline TOwned<CPropertyListDictionary> sRichSample()
{
    // The order and number of entries matter, as the plistlib test expects 'ascii' first and 24
    // keys. The key "ascii" returns in inner dictionaries with other values, so a reader that
    // mixed up levels would be noticed. The date is 1970-01-01, counted in seconds from the start
    // of 2001. Inner builders call release() to hand their reference to the outer one.
    return sDictionary({
            {"ascii", sNewString("Untitled")},
            {"long ascii", sNewString("a text of more than fourteen characters")},
            {"empty", sNewString("")},
            {"unicode", sNewString("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5")},
            {"escapes", sNewString("<&> \"quoted\" 'single' tab\tline\nreturn\r")},
            {"sint8", CPropertyListNumber::createSInt8(-5)},
            {"sint16", CPropertyListNumber::createSInt16(-30000)},
            {"sint32", CPropertyListNumber::createSInt32(2000000000)},
            {"sint64 min", CPropertyListNumber::createSInt64(INT64_MIN)},
            {"sint64 max", CPropertyListNumber::createSInt64(INT64_MAX)},
            {"uint64 max", CPropertyListNumber::createSInt64(-1)},
            {"byte", CPropertyListNumber::createSInt64(255)},
            {"float32", CPropertyListNumber::createFloat32(1.1f)},
            {"float64", CPropertyListNumber::createFloat64(3.141592653589793)},
            {"tiny", CPropertyListNumber::createFloat64(5e-324)},
            {"true", sNewBoolean(true)},
            {"false", sNewBoolean(false)},
            {"data", sNewData(std::string("\x00\x01\xFE\xFF bytes", 10))},
            {"empty data", sNewData("")},
            {"date", CPropertyListDate::create(-978307200.0)},
            {"empty array", sArray({}).release()},
            {"empty dictionary", sDictionary({}).release()},
            {"mixed array", sArray({sNewString("a"), CPropertyListNumber::createSInt64(1), sNewBoolean(false),
                    sArray({sNewString("nested")}).release(), sDictionary({{"ascii", sNewString("b")}}).release()})
                    .release()},
            {"nested", sDictionary({{"ascii", sNewString("reused key")},
                    {"deeper", sDictionary({{"ascii", sNewData("x")}}).release()}}).release()},
    });
}

}
