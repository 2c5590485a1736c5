/*
 * Finds the counterpart spelling of a name whose accents may be stored as single characters or as
 * base letters with combining marks. The UTF-8 text goes to UTF-16, ICU normalizes it to both NFC
 * and NFD, and comparing the input with the two results picks the one to convert back. A failure
 * at any step ends as the empty text.
 */
#include "CTextNormalization.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace Host {

namespace {

bool sToUTF16(const std::string& utf8, std::vector<UChar>& units)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), (int32_t) utf8.size(), &error);
    // The first call only measures: with no room ICU reports U_BUFFER_OVERFLOW_ERROR and the
    // needed length, so that error is expected here, while malformed UTF-8 stops the conversion.
    // The error is reset before the second call, because ICU functions do nothing when handed a
    // failure.
    if ((error != U_BUFFER_OVERFLOW_ERROR) && U_FAILURE(error))
        return false;
    units.resize((size_t) length + 1);
    error = U_ZERO_ERROR;
    u_strFromUTF8(units.data(), (int32_t) units.size(), &length, utf8.data(), (int32_t) utf8.size(), &error);
    units.resize((size_t) length);
    return U_SUCCESS(error);
}

std::string sToUTF8(const std::vector<UChar>& units)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, units.data(), (int32_t) units.size(), &error);
    std::string utf8((size_t) length + 1, '\0');
    error = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), (int32_t) utf8.size(), &length, units.data(), (int32_t) units.size(), &error);
    utf8.resize(U_SUCCESS(error) ? (size_t) length : 0);
    return utf8;
}

bool sNormalize(const UNormalizer2* normalizer, const std::vector<UChar>& units, std::vector<UChar>& normalized)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = unorm2_normalize(normalizer, units.data(), (int32_t) units.size(), nullptr, 0, &error);
    if ((error != U_BUFFER_OVERFLOW_ERROR) && U_FAILURE(error))
        return false;
    normalized.resize((size_t) length + 1);
    error = U_ZERO_ERROR;
    length = unorm2_normalize(normalizer, units.data(), (int32_t) units.size(), normalized.data(),
            (int32_t) normalized.size(), &error);
    normalized.resize((size_t) length);
    return U_SUCCESS(error);
}

} // namespace

std::string CTextNormalization::getOtherForm(const std::string& utf8)
{
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns both instances, so they are not freed.
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
    std::vector<UChar> units;
    if (U_FAILURE(error) || !sToUTF16(utf8, units))
        return std::string();
    std::vector<UChar> composed;
    std::vector<UChar> decomposed;
    if (!sNormalize(nfc, units, composed) || !sNormalize(nfd, units, decomposed) || (composed == decomposed))
        return std::string();

    // Text in neither form also gets its NFC. The bytes C3 A9 equal the composed form and give 65
    // CC 81; those three bytes give C3 A9 back.
    return sToUTF8((units == composed) ? decomposed : composed);
}

} // namespace Host
