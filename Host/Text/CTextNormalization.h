// The Unicode normalization forms of UTF-8 text, for names that one system writes composed and another
// decomposed.

#pragma once

#include <string>

namespace Host {

class CTextNormalization {
public:
    // The text in NFD when it is in NFC and differs from its NFD, else in NFC; the empty text when the text is no
    // valid UTF-8 or has no other form.
    static std::string getOtherForm(const std::string& utf8);
};

} // namespace Host
