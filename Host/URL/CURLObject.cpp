/*
 * Keeps URL text as given beside an optional retained base and works out the absolute text on
 * demand, following the chain of bases. Text enters either through a check of its characters or
 * through escaping. Queries split the absolute text first and unescape only the path, so that an
 * escaped delimiter is not taken for a real one. Nothing but the reference count changes after
 * construction. Bookmark records are written from a file URL's path and become a new URL once the
 * item is found on disk.
 */
#include "CURLObject.h"

#include "ByteLayout.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

// The parts of URL text, split as the generic syntax has them; each part stays escaped.
struct SParts {
    std::string mScheme;
    // Tells an empty part from an absent one: "a?" has a query and "a" has none, and sJoin() must
    // give back each as it was.
    bool mHasScheme = false;
    std::string mAuthority;
    bool mHasAuthority = false;
    std::string mPath;
    std::string mQuery;
    bool mHasQuery = false;
    std::string mFragment;
    bool mHasFragment = false;
};

const char kBookmarkTag[4] = {'S', 'N', 'B', 'K'};
// Four tag bytes and a 32-bit length, ahead of the path.
constexpr size_t kBookmarkHeaderSize = 8;

bool sIsSchemeText(const std::string& text)
{
    if (text.empty() || !std::isalpha((unsigned char) text[0]))
        return false;
    for (char character : text)
        if (!std::isalnum((unsigned char) character) && (std::strchr("+-.", character) == nullptr))
            return false;

    return true;
}

bool sIsLegalCharacter(unsigned char character)
{
    // strchr() also finds the zero that ends its list, so the zero byte is ruled out first. The
    // 0x80 limit keeps isalnum() from letting in non-ASCII bytes under some locale.
    return (character != 0) && (character < 0x80) &&
            (std::isalnum(character) || (std::strchr("!#$%&'()*+,-./:;=?@[]_~", character) != nullptr));
}

bool sIsHexDigit(char character)
{
    return std::isxdigit((unsigned char) character) != 0;
}

// Needs a character that passed sIsHexDigit(): 'C' gives 'c' - 'a' + 10 = 12.
int sHexValue(char character)
{
    return std::isdigit((unsigned char) character) ? (character - '0') :
            (std::tolower((unsigned char) character) - 'a' + 10);
}

bool sIsURLText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (!sIsLegalCharacter((unsigned char) text[i]))
            return false;
        // The length is tested before the digits, so a "%" among the last two characters fails
        // without a read past the end.
        if ((text[i] == '%') && ((i + 2 >= text.size()) || !sIsHexDigit(text[i + 1]) || !sIsHexDigit(text[i + 2])))
            return false;
    }

    return true;
}

// Goes byte by byte, so C3 A9 becomes "%C3%A9". A "%" stays unless alsoEscaped holds it, which
// keeps existing escapes from being escaped twice. alsoEscaped must not be null, since strchr()
// reads it.
std::string sEscape(const std::string& text, const char* alsoEscaped)
{
    static const char sDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char character : text) {
        if (sIsLegalCharacter(character) && (std::strchr(alsoEscaped, (char) character) == nullptr))
            escaped += (char) character;
        else {
            escaped += '%';
            escaped += sDigits[character >> 4];
            escaped += sDigits[character & 0x0F];
        }
    }

    return escaped;
}

// One pass that never looks again at a byte it has made: "%2541" becomes "%41", not "A".
std::string sUnescape(const std::string& text)
{
    std::string unescaped;
    for (size_t i = 0; i < text.size(); i++) {
        if ((text[i] == '%') && (i + 2 < text.size()) && sIsHexDigit(text[i + 1]) && sIsHexDigit(text[i + 2])) {
            unescaped += (char) ((sHexValue(text[i + 1]) << 4) | sHexValue(text[i + 2]));
            i += 2;
        } else
            unescaped += text[i];
    }

    return unescaped;
}

SParts sSplit(const std::string& text)
{
    SParts parts;
    size_t position = 0;
    // The first delimiter decides: in "a/b:c" the "/" comes before the colon, so there is no
    // scheme.
    size_t schemeEnd = text.find_first_of(":/?#");
    if ((schemeEnd != std::string::npos) && (text[schemeEnd] == ':') && sIsSchemeText(text.substr(0, schemeEnd))) {
        parts.mScheme = text.substr(0, schemeEnd);
        parts.mHasScheme = true;
        position = schemeEnd + 1;
    }
    if (text.compare(position, 2, "//") == 0) {
        size_t end = text.find_first_of("/?#", position + 2);
        end = (end == std::string::npos) ? text.size() : end;
        parts.mAuthority = text.substr(position + 2, end - position - 2);
        parts.mHasAuthority = true;
        position = end;
    }
    size_t pathEnd = text.find_first_of("?#", position);
    pathEnd = (pathEnd == std::string::npos) ? text.size() : pathEnd;
    parts.mPath = text.substr(position, pathEnd - position);
    position = pathEnd;
    if ((position < text.size()) && (text[position] == '?')) {
        size_t end = text.find('#', position);
        end = (end == std::string::npos) ? text.size() : end;
        parts.mQuery = text.substr(position + 1, end - position - 1);
        parts.mHasQuery = true;
        position = end;
    }
    if (position < text.size()) {
        parts.mFragment = text.substr(position + 1);
        parts.mHasFragment = true;
    }

    return parts;
}

std::string sJoin(const SParts& parts)
{
    std::string text;
    if (parts.mHasScheme)
        text += parts.mScheme + ":";
    if (parts.mHasAuthority)
        text += "//" + parts.mAuthority;
    text += parts.mPath;
    if (parts.mHasQuery)
        text += "?" + parts.mQuery;
    if (parts.mHasFragment)
        text += "#" + parts.mFragment;

    return text;
}

// "." and ".." segments, as relative references resolve them.
std::string sRemoveDotSegments(std::string input)
{
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0)
            input.erase(0, 3);
        else if ((input.compare(0, 2, "./") == 0) || (input.compare(0, 3, "/./") == 0))
            input.erase(0, 2);
        else if (input == "/.")
            input = "/";
        else if ((input.compare(0, 4, "/../") == 0) || (input == "/..")) {
            // The "/" that ends ".." must begin the next segment. For "/a/b/../c" the output is
            // "/a/b" when "/../c" is reached: the input becomes "/c", the output falls back to
            // "/a", and the result is "/a/c". With an empty output there is nothing to drop, so
            // ".." cannot climb above the root.
            input = "/" + input.substr((input.size() > 3) ? 4 : 3);
            size_t last = output.rfind('/');
            output.erase((last == std::string::npos) ? 0 : last);
        } else if ((input == ".") || (input == ".."))
            input.clear();
        else {
            // Searching from 1 moves a leading "/" over together with its segment.
            size_t next = input.find('/', 1);
            next = (next == std::string::npos) ? input.size() : next;
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }

    return output;
}

std::string sResolve(const std::string& baseText, const std::string& text)
{
    SParts base = sSplit(baseText);
    SParts reference = sSplit(text);
    // Starting from the reference means that the fragment is its own; the base's fragment is never
    // taken over.
    SParts target = reference;
    if (!reference.mHasScheme) {
        target.mScheme = base.mScheme;
        target.mHasScheme = base.mHasScheme;
        if (!reference.mHasAuthority) {
            target.mAuthority = base.mAuthority;
            target.mHasAuthority = base.mHasAuthority;
            if (reference.mPath.empty()) {
                target.mPath = base.mPath;
                if (!reference.mHasQuery) {
                    target.mQuery = base.mQuery;
                    target.mHasQuery = base.mHasQuery;
                }
            } else if (reference.mPath[0] == '/')
                target.mPath = sRemoveDotSegments(reference.mPath);
            else {
                // The base's last segment gives way to the reference: "/a/b" with "../c" merges to
                // "/a/../c" and resolves to "/c". Without a "/" in the base path, rfind() gives
                // npos, and npos + 1 is 0, so nothing of it is kept.
                std::string merged = (base.mHasAuthority && base.mPath.empty()) ? "/" :
                        base.mPath.substr(0, base.mPath.rfind('/') + 1);
                target.mPath = sRemoveDotSegments(merged + reference.mPath);
            }
        }
    }

    return sJoin(target);
}

} // namespace

// Does not check the text, so callers must pass valid URL text. The count of 1 is the caller's
// reference; the one taken on the base lasts until the destructor.
CURLObject::CURLObject(std::string string, const CURLObject* base) :
        mReferenceCount(1), mString(std::move(string)), mBase(base)
{
    if (mBase != nullptr)
        mBase->retain();
}

CURLObject::~CURLObject()
{
    if (mBase != nullptr)
        mBase->release();
}

void CURLObject::release() const
{
    // fetch_sub() gives the count before the decrement, so 1 marks the last owner. Acquire-release
    // ordering makes the other threads' use of the object finish before the deletion.
    if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// When the text is refused, no reference to the base is taken.
const CURLObject* CURLObject::createWithString(const std::string& text, const CURLObject* base)
{
    return sIsURLText(text) ? new CURLObject(text, base) : nullptr;
}

const CURLObject* CURLObject::createWithBytes(const void* bytes, size_t size)
{
    return createWithString(std::string(static_cast<const char*>(bytes), size), nullptr);
}

const CURLObject* CURLObject::createWithFileSystemPath(const std::string& path, bool isDirectory)
{
    if (path.empty())
        return nullptr;
    std::string absolutePath = path;
    if (path[0] != '/') {
        // Without a buffer getcwd() allocates one itself, which is why it goes to free() below.
        char* folder = ::getcwd(nullptr, 0);
        absolutePath = std::string((folder != nullptr) ? folder : "") + "/" + path;
        std::free(folder);
    }
    // The final "/" also matters for resolving: "c" against "/a/b/" gives "/a/b/c", but against
    // "/a/b" it gives "/a/c".
    if (isDirectory && (absolutePath.back() != '/'))
        absolutePath += '/';

    // Escaped beyond URL text, so that they stay part of the path.
    return new CURLObject("file://" + sEscape(absolutePath, "%#?"), nullptr);
}

std::string CURLObject::createStringByAddingPercentEscapes(const std::string& text, const char* alsoEscaped)
{
    return sEscape(text, alsoEscaped);
}

std::string CURLObject::createStringByReplacingPercentEscapes(const std::string& text)
{
    return sUnescape(text);
}

std::string CURLObject::getAbsoluteString() const
{
    return ((mBase == nullptr) || sSplit(mString).mHasScheme) ? mString :
            sResolve(mBase->getAbsoluteString(), mString);
}

bool CURLObject::isFileURL() const
{
    SParts parts = sSplit(getAbsoluteString());

    // Schemes ignore case, and sSplit() leaves the case as written.
    return parts.mHasScheme && (strcasecmp(parts.mScheme.c_str(), "file") == 0);
}

bool CURLObject::hasDirectoryPath() const
{
    std::string path = sSplit(getAbsoluteString()).mPath;

    return !path.empty() && (path.back() == '/');
}

std::string CURLObject::copyFileSystemPath(EPathStyle style) const
{
    if (style == kPathStyleHFS)
        return std::string();
    std::string path = sUnescape(sSplit(getAbsoluteString()).mPath);
    if (style == kPathStyleWindows) {
        for (char& character : path)
            character = (character == '/') ? '\\' : character;
        return path;
    }
    if ((path.size() > 1) && (path.back() == '/'))
        path.pop_back();

    return path;
}

std::vector<uint8_t> CURLObject::createData() const
{
    std::string text = getAbsoluteString();

    return std::vector<uint8_t>(text.begin(), text.end());
}

bool CURLObject::equals(const CURLObject& other) const
{
    // Settles two cases at once: the same object is equal, and different texts are not. Texts are
    // compared unresolved, so a relative URL differs from an absolute one for the same place.
    if ((this == &other) || (mString != other.mString))
        return (this == &other);
    if ((mBase == nullptr) || (other.mBase == nullptr))
        return mBase == other.mBase;

    return mBase->equals(*other.mBase);
}

bool CURLObject::createBookmarkData(std::vector<uint8_t>& data, int32_t* errorCode) const
{
    if (!isFileURL()) {
        *errorCode = kErrorReadUnsupportedScheme;
        return false;
    }
    std::string path = copyFileSystemPath(kPathStylePOSIX);
    struct stat status;
    // stat() follows links, so a link whose target is gone counts as a missing item. On failure
    // data is left untouched.
    if (::stat(path.c_str(), &status) != 0) {
        *errorCode = ((errno == EACCES) || (errno == EPERM)) ? kErrorReadNoPermission : kErrorReadNoSuchFile;
        return false;
    }
    SPayloadBuilder record(EByteOrder::kBigEndian);
    // The path "/tmp" makes 12 bytes: the tag, 00 00 00 04, and the four path bytes without a
    // terminator.
    record.bytes(kBookmarkTag, sizeof(kBookmarkTag)).u32((uint32_t) path.size()).bytes(path.data(), path.size());
    data = std::move(record.mBytes);

    return true;
}

const CURLObject* CURLObject::createByResolvingBookmarkData(const void* bytes, size_t size, int32_t* errorCode)
{
    const uint8_t* record = static_cast<const uint8_t*>(bytes);
    // The size is tested first, so the tag and length can be read and at least one path byte
    // follows them.
    if ((size <= kBookmarkHeaderSize) || (std::memcmp(record, kBookmarkTag, sizeof(kBookmarkTag)) != 0)) {
        *errorCode = kErrorReadCorruptFile;
        return nullptr;
    }
    uint32_t length = getBigEndian32(record + 4);
    std::string path(reinterpret_cast<const char*>(record + kBookmarkHeaderSize), size - kBookmarkHeaderSize);
    // The length must match the remaining bytes exactly, which refuses records cut short or
    // extended. A zero byte is refused because stat() would see only the path before it.
    if ((length != path.size()) || (path[0] != '/') || (path.find('\0') != std::string::npos)) {
        *errorCode = kErrorReadCorruptFile;
        return nullptr;
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        *errorCode = kErrorNoSuchFile;
        return nullptr;
    }

    // The record does not say whether the item is a folder, so that is taken from the disk as it
    // is now.
    return createWithFileSystemPath(path, S_ISDIR(status.st_mode));
}

}
