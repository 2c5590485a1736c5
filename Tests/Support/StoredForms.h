// Stored forms for the tests of readers: a metadata object's form written in memory, and every damaged variant of
// a valid form (each key removed, and each key given every other property-list type, a huge and a negative
// number, and empty and odd-sized data), since readers must take what a damaged document holds.

#pragma once

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataObject.h"
#include "CNumber.h"
#include "CString.h"

#include <functional>
#include <string>
#include <vector>

inline CDictionaryX sFormOf(const CMetadataObject& object)
{
    CDocumentContext context;
    return object.getAsDictionary(context);
}

struct SDamagedForm {
    std::string mDescription;
    CDictionaryX mForm;
};

inline std::vector<SDamagedForm> sDamagedForms(const CDictionaryX& valid)
{
    using SChange = std::pair<const char*, std::function<void(CDictionaryX&, const CString&)>>;
    const UInt8 bytes[3] = {1, 2, 3};
    const std::vector<SChange> changes = {
            {"removed", [](CDictionaryX& form, const CString& key) { form.removeKey(key); }},
            {"bool", [](CDictionaryX& form, const CString& key) { form.setBool(key, true); }},
            {"text", [](CDictionaryX& form, const CString& key) { form.setString(key, CString("x")); }},
            {"huge number", [](CDictionaryX& form, const CString& key) { form.setUInt64(key, ~0ULL); }},
            {"negative number", [](CDictionaryX& form, const CString& key) { form.setSInt32(key, -1); }},
            {"huge real", [](CDictionaryX& form, const CString& key) { form.setFloat64(key, 1.0e300); }},
            {"empty data", [](CDictionaryX& form, const CString& key) { form.setData(key, CData()); }},
            {"odd data", [&](CDictionaryX& form, const CString& key) { form.setData(key, CData(bytes, 3)); }},
            {"dictionary", [](CDictionaryX& form, const CString& key) { form.setDictionary(key, CDictionaryX()); }},
            {"array of texts", [](CDictionaryX& form, const CString& key) {
                 CArrayX texts;
                 texts += CString("x");
                 form.setArray(key, texts);
             }},
            {"array of numbers", [](CDictionaryX& form, const CString& key) {
                 CArrayX numbers;
                 numbers += CNumber((UInt32) 7);
                 form.setArray(key, numbers);
             }},
    };

    std::vector<SDamagedForm> forms;
    for (const CString& key : valid.getKeys())
        for (const SChange& change : changes) {
            CDictionaryX form(valid);
            change.second(form, key);
            forms.push_back({std::string(key.getCString()) + " " + change.first, form});
        }

    return forms;
}
