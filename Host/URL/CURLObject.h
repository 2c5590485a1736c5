// Immutable, reference-counted URL objects (named apart from the transfer library's CURL handle): the text as given
// (always in escaped form) and an optional base that relative text is read against. File URLs are made from POSIX
// paths with the escapes the platform uses, so that every path comes back unchanged.
//
// Ownership: a function whose name begins with create returns an object with one reference that the caller owns
// and gives back with release(). Counts are atomic, so a URL may be shared between threads.
//
// Bookmark data stands for a location stored in settings: a tagged record holding the absolute path, resolved
// again by checking that the item is still there. Errors are the platform's file error numbers (kError...).

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class CURLObject {
public:
    // The platform's numbering of path styles.
    enum EPathStyle : uint32_t { kPathStylePOSIX = 0, kPathStyleHFS = 1, kPathStyleWindows = 2 };

    // The file error numbers of the platform, as failed calls here and in the Workspace topic give them.
    enum : int32_t {
        kErrorNoSuchFile = 4,
        kErrorFileLocking = 255,
        kErrorReadUnknown = 256,
        kErrorReadNoPermission = 257,
        kErrorReadCorruptFile = 259,
        kErrorReadNoSuchFile = 260,
        kErrorReadUnsupportedScheme = 262,
        kErrorWriteUnknown = 512,
        kErrorWriteNoPermission = 513,
        kErrorWriteFileExists = 516,
        kErrorWriteVolumeReadOnly = 642,
        kErrorWriteOutOfSpace = 640,
    };

    CURLObject(const CURLObject&) = delete;
    CURLObject& operator=(const CURLObject&) = delete;

    // Null when the text is not URL text: characters that URLs never hold unescaped, or a "%" without two
    // hexadecimal digits.
    static const CURLObject* createWithString(const std::string& text, const CURLObject* base);
    // UTF-8 URL text, taken as it is; null as for createWithString.
    static const CURLObject* createWithBytes(const void* bytes, size_t size);
    // A relative path is taken from the current folder; a directory's URL ends with "/". Null for the empty path.
    static const CURLObject* createWithFileSystemPath(const std::string& path, bool isDirectory);
    // Escapes every byte that may not stand in URL text (controls, blanks, non-ASCII and "\"<>\\^`{|}"), as
    // UTF-8, and the bytes of alsoEscaped; the other characters that have a meaning in URLs ("%", "#", "/", "?" ...)
    // stay as they are.
    static std::string createStringByAddingPercentEscapes(const std::string& text, const char* alsoEscaped = "");
    // Every "%" with two hexadecimal digits becomes its byte; any other "%" stays.
    static std::string createStringByReplacingPercentEscapes(const std::string& text);

    void retain() const { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const;

    const std::string& getString() const { return mString; }
    // Borrowed; null without a base.
    const CURLObject* getBase() const { return mBase; }
    // The text resolved against the base.
    std::string getAbsoluteString() const;
    bool isFileURL() const;
    bool hasDirectoryPath() const;
    // The path part unescaped. POSIX style drops a trailing "/" (except for the root); Windows style turns the
    // separators into "\"; the empty text for the HFS style, which this platform does not have.
    std::string copyFileSystemPath(EPathStyle style) const;
    // The absolute text's bytes.
    std::vector<uint8_t> createData() const;

    // The same text against equal bases.
    bool equals(const CURLObject& other) const;

    // False with *errorCode for a URL that is no file URL or names an item that does not exist.
    bool createBookmarkData(std::vector<uint8_t>& data, int32_t* errorCode) const;
    // Null with *errorCode: kErrorReadCorruptFile for bytes that are no bookmark record, kErrorNoSuchFile when
    // the item has gone.
    static const CURLObject* createByResolvingBookmarkData(const void* bytes, size_t size, int32_t* errorCode);

private:
    CURLObject(std::string string, const CURLObject* base);
    ~CURLObject();

    mutable std::atomic<uint32_t> mReferenceCount;
    std::string mString;
    const CURLObject* mBase;
};

}
