/*
 * Decides what a feed's bytes say and which addresses may be asked for them. parse accepts a
 * version only through isVersion, and compareVersions relies on that form: it splits both texts
 * with sNumbers and compares digits as text, so no number is too long for an integer type.
 * isAllowedAddress cuts scheme and host out of the address by hand and leaves the loopback
 * decision to sIsLoopbackHost. makeFeedURL only builds text; its result still has to pass
 * isAllowedAddress. Apart from the registered error messages there is no shared state.
 */
#include "CUpdateFeed.h"

#include "CData.h"
#include "CDictionaryImplementation.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// The static object below registers the texts during static initialisation, so
// CErrorRegistry::getMessage can find them when a check fails later.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
    {
        CErrorRegistry::registerMessage(CUpdateFeed::kNotAFeedError,
                CString("the update feed is not a property list with a version"));
        CErrorRegistry::registerMessage(CUpdateFeed::kBadVersionError,
                CString("the update feed's version is not a dotted build number"));
        CErrorRegistry::registerMessage(CUpdateFeed::kAddressRefusedError,
                CString("the update service must be reached over HTTPS (plain HTTP only on this computer)"));
        CErrorRegistry::registerMessage(CUpdateFeed::kNoAddressError, CString("no update service is set"));
    }
} sErrorMessagesRegistration;

// Splits at the dots and drops leading zeros, so a zero becomes an empty view: "1.02.0" gives "1",
// "2" and "". The views point into the caller's text, which must outlive them.
std::vector<std::string_view> sNumbers(std::string_view version)
{
    std::vector<std::string_view> numbers;
    for (size_t start = 0;;) {
        size_t dot = version.find('.', start);
        // Without a further dot the length is npos, and substr takes the rest of the text.
        std::string_view number = version.substr(start, (dot == std::string_view::npos) ? dot : dot - start);
        size_t first = number.find_first_not_of('0');
        numbers.push_back((first == std::string_view::npos) ? std::string_view() : number.substr(first));
        if (dot == std::string_view::npos)
            return numbers;
        start = dot + 1;
    }
}

// Numbers without leading zeros: the longer is the greater, else the text decides.
int sCompareNumbers(std::string_view number, std::string_view otherNumber)
{
    if (number.size() != otherNumber.size())
        return (number.size() < otherNumber.size()) ? -1 : 1;
    int order = number.compare(otherNumber);
    return (order < 0) ? -1 : ((order > 0) ? 1 : 0);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 may be.
std::string sLowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char) std::tolower(c); });
    return text;
}

// Expects a lowercase host without its port. Short forms such as "127.1" are refused, since they
// have fewer than four parts.
bool sIsLoopbackHost(const std::string& host)
{
    if ((host == "localhost") || (host == "[::1]"))
        return true;
    // A dotted IPv4 address of 127.0.0.0/8, four numbers of at most three digits.
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int parts = 0;
    // The <= lets a trailing dot yield one more, empty part, which is refused: in "127.0.0.1." the
    // fifth part starts at 10, the size of the text. Without that dot, start ends one past the
    // size and the loop stops.
    for (size_t start = 0; start <= host.size(); parts++) {
        size_t dot = std::min(host.find('.', start), host.size());
        std::string part = host.substr(start, dot - start);
        // The order matters: std::stoi throws on text without digits and on numbers out of range,
        // so it runs only on one to three digits.
        if (part.empty() || (part.size() > 3) || !std::all_of(part.begin(), part.end(), ::isdigit) ||
            (std::stoi(part) > 255))
            return false;
        start = dot + 1;
    }
    return parts == 4;
}

// Works byte by byte, so a UTF-8 character becomes several escapes. Escaping '&' and '=' keeps a
// value from starting another parameter: "a b&c" becomes "a%20b%26c".
std::string sEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (std::isalnum(c) || (c == '-') || (c == '.') || (c == '_') || (c == '~')) {
            escaped += (char) c;
        } else {
            escaped += '%';
            // The unsigned char keeps both indexes within 0 to 15; a space, 0x20, gives '2' and
            // '0'.
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

} // namespace

SError CUpdateFeed::parse(const CData& bytes, SUpdateFeedEntry& outEntry)
{
    CDictionaryX dictionary;
    // A version stored as a number instead of a string is refused too: a numeric value could not
    // keep "1.10" apart from "1.1".
    if (!CDictionaryX::readPropertyListDictionary(bytes, dictionary) ||
        (dictionary.getValueType(CString("version")) != CDictionaryImplementation::kValueTypeString))
        return kNotAFeedError;
    SUpdateFeedEntry entry;
    entry.mVersion = dictionary.getString(CString("version"), CString::mEmpty);
    if (!isVersion(std::string(entry.mVersion.getCString().getBytes())))
        return kBadVersionError;
    // Without a short version, users are shown the build number.
    entry.mShortVersionString = dictionary.getString(CString("shortVersionString"), entry.mVersion);
    entry.mReleaseNotesURL = dictionary.getString(CString("releaseNotesURL"), CString::mEmpty);
    outEntry = entry;

    return kNoError;
}

bool CUpdateFeed::isVersion(const std::string& text)
{
    // The test for an empty text must come first, because front() and back() are undefined on one.
    // The dot tests together ensure at least one digit in each number.
    if (text.empty() || (text.size() > kMaximumVersionLength) || (text.front() == '.') || (text.back() == '.') ||
        (text.find("..") != std::string::npos))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c == '.') || ((c >= '0') && (c <= '9')); });
}

int CUpdateFeed::compareVersions(const std::string& version, const std::string& otherVersion)
{
    std::vector<std::string_view> numbers = sNumbers(version);
    std::vector<std::string_view> otherNumbers = sNumbers(otherVersion);
    size_t count = std::max(numbers.size(), otherNumbers.size());
    // The added views are empty, which is also how sNumbers writes zero, so "1.2" equals "1.2.0".
    // For "1.10" against "1.9" the second numbers decide: "10" is longer than "9", so the result
    // is 1.
    numbers.resize(count);
    otherNumbers.resize(count);
    for (size_t index = 0; index < count; index++)
        if (int order = sCompareNumbers(numbers[index], otherNumbers[index]); order != 0)
            return order;
    return 0;
}

bool CUpdateFeed::isAllowedAddress(const std::string& url)
{
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = sLowercase(url.substr(0, schemeEnd));
    size_t authorityStart = schemeEnd + 3;
    // The host part ends at the first slash, question mark or hash, so an address without a path
    // works too.
    size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // With an '@' the real host is what follows it, so a loopback name in front would say nothing
    // about where the request goes.
    if (authority.empty() || (authority.find('@') != std::string::npos) ||
        (url.find_first_of(" \t\r\n") != std::string::npos))
        return false;
    if (scheme == "https")
        return true;
    // The port, after the host (an IPv6 host is bracketed).
    size_t colon = authority.rfind(':');
    // Only a colon with no bracket after it starts a port: "[::1]:8080" becomes "[::1]", while the
    // last colon of a bare "[::1]" belongs to the host.
    if ((colon != std::string::npos) && (authority.find(']', colon) == std::string::npos))
        authority.resize(colon);
    return (scheme == "http") && sIsLoopbackHost(sLowercase(authority));
}

std::string CUpdateFeed::makeFeedURL(const std::string& serviceAddress, const std::string& applicationName,
                                     const std::vector<std::pair<std::string, std::string>>& parameters)
{
    std::string url = serviceAddress;
    // Just one slash is dropped. An empty service address gives a text without a scheme, which
    // isAllowedAddress refuses.
    if (!url.empty() && (url.back() == '/'))
        url.pop_back();
    url += "/updates?application=" + sEscaped(applicationName);
    for (const auto& [key, value] : parameters)
        url += "&" + sEscaped(key) + "=" + sEscaped(value);
    return url;
}
