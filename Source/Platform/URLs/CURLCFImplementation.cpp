/*
 * Wraps a reference-counted Host::CURLObject as a value that can be copied, assigned and taken
 * apart as a file path. Each value owns one reference or holds null, and copies share the platform
 * URL. The path queries get a POSIX path from the platform URL and work on its text, and the
 * methods that derive a new location build a fresh URL from the changed path. Each of these checks
 * for null first and logs under its own description before it returns its fallback.
 */
#include "CURLCFImplementation.h"

#include "CArray.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CString.h"
#include "CURLObject.h"

#include <cstring>
#include <string>

struct CURLCFImplementationInternals {
    // Takes over the caller's reference without retaining. A URL that someone else still owns must
    // go through sRetained first, or the destructor would release a reference that is not its own.
    CURLCFImplementationInternals(CFURLRef url, bool madeFromString) : mMadeFromString(madeFromString), mURL(url) {}
    ~CURLCFImplementationInternals()
    {
        if (mURL != nullptr)
            mURL->release();
    }

    bool mMadeFromString;
    CFURLRef mURL;
};

namespace {

const char kResourceForkSuffix[] = "/..namedfork/rsrc";

// Constructing this object during static initialization registers the message, so no caller has to
// do it.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CURLCFImplementation::registerErrorMessages(); }
} sErrorMessagesRegistration;

// The bytes are copied into the result, which therefore does not depend on the lifetime of what
// getCString returned.
std::string sGetUTF8(const CString& text)
{
    return std::string(text.getCString(CString::kEncodingUTF8).getBytes());
}

CString sGetString(const std::string& text)
{
    return CString(text.data(), (SInt32) text.size(), CString::kEncodingUTF8);
}

// Adds the reference that a new owner will later release. Null passes through, so values without a
// URL need no special case.
CFURLRef sRetained(CFURLRef url)
{
    if (url != nullptr)
        url->retain();

    return url;
}

// Takes over the one reference of a URL made for it.
CURLCFImplementation sAdopting(CFURLRef url)
{
    // The constructor retains, which makes two references; releasing the one that came with the
    // URL leaves the value as sole holder.
    CURLCFImplementation value(url);
    if (url != nullptr)
        url->release();

    return value;
}

CURLCFImplementation sMakeFileURL(const CString& path, bool isDirectory)
{
    return CURLCFImplementation(path, isDirectory, 0);
}

CURLCFImplementation sMakeRootFolderURL()
{
    return sMakeFileURL(CString("/"), true);
}

// The placeholder for methods that must return a URL but have none to start from. It goes through
// the text constructor, so it does hold a URL if the escaped text is accepted as one.
CURLCFImplementation sMakeUnknownPathURL()
{
    return CURLCFImplementation(CString("unknown path"));
}

} // namespace

CURLCFImplementation::CURLCFImplementation() : mInternals(new CURLCFImplementationInternals(nullptr, false))
{
}

// Shares the other value's URL with a reference of its own. The mark for being made from a string
// is not taken over.
CURLCFImplementation::CURLCFImplementation(const CURLCFImplementation& other) :
        mInternals(new CURLCFImplementationInternals(sRetained(other.mInternals->mURL), false))
{
}

// The create call returns a reference that the internals take over. The mark is set even when the
// text gave no URL, so it tells how the value was made and not whether it holds something.
CURLCFImplementation::CURLCFImplementation(const CString& urlText, const CURLCFImplementation* base) :
        mInternals(new CURLCFImplementationInternals(
                Host::CURLObject::createWithString(
                        Host::CURLObject::createStringByAddingPercentEscapes(sGetUTF8(urlText)),
                        (base != nullptr) ? base->mInternals->mURL : nullptr),
                true))
{
}

CURLCFImplementation::CURLCFImplementation(const CString& path, bool isDirectory, UInt32 pathStyle) :
        mInternals(new CURLCFImplementationInternals(nullptr, false))
{
    // Returning here leaves the null URL set above, which is how an unknown style gives a value
    // without one.
    if (pathStyle > 1)
        return;
    std::string text = sGetUTF8(path);
    // Windows paths name the same items with the other separator.
    if (pathStyle == 1)
        for (char& character : text)
            character = (character == '\\') ? '/' : character;
    // With style 1, "C:\Audio\a.wav" arrives here as "C:/Audio/a.wav". The new reference goes
    // straight to the internals.
    mInternals->mURL = Host::CURLObject::createWithFileSystemPath(text, isDirectory);
}

CURLCFImplementation::CURLCFImplementation(CFURLRef url) :
        mInternals(new CURLCFImplementationInternals(sRetained(url), false))
{
}

CURLCFImplementation::~CURLCFImplementation()
{
    delete mInternals;
}

CURLCFImplementation& CURLCFImplementation::operator=(const CURLCFImplementation& other)
{
    // The new URL is retained before the old one is released. In a self-assignment, or when both
    // values share the last reference, the other order could free the URL that is about to be
    // stored.
    CFURLRef url = sRetained(other.mInternals->mURL);
    if (mInternals->mURL != nullptr)
        mInternals->mURL->release();
    mInternals->mURL = url;

    return *this;
}

bool CURLCFImplementation::operator==(const CURLCFImplementation& other) const
{
    // A value without a URL is not even equal to itself, so test for a missing URL with
    // getCFURLRef().
    return (mInternals->mURL != nullptr) && (other.mInternals->mURL != nullptr) &&
            mInternals->mURL->equals(*other.mInternals->mURL);
}

CFURLRef CURLCFImplementation::getCFURLRef() const
{
    // The pointer is borrowed: a caller that keeps it beyond this value's life or next assignment
    // must retain it.
    return mInternals->mURL;
}

bool CURLCFImplementation::isMadeFromString() const
{
    return mInternals->mMadeFromString;
}

CString CURLCFImplementation::getURLString() const
{
    return (mInternals->mURL != nullptr) ? sGetString(mInternals->mURL->getString()) : CString::mEmpty;
}

CString CURLCFImplementation::getFilesystemPath(UInt32 pathStyle) const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem path"));
        return CString("unknown path");
    }
    // An unknown style gives an empty text without a log entry, unlike a missing URL, which is
    // logged and gives a visible text.
    if (pathStyle > 1)
        return CString::mEmpty;

    return sGetString(mInternals->mURL->copyFileSystemPath(
            (pathStyle == 0) ? Host::CURLObject::kPathStylePOSIX : Host::CURLObject::kPathStyleWindows));
}

TArray<CString> CURLCFImplementation::getFilesystemPathComponents() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem path components"));
        return TArray<CString>();
    }
    std::string path = mInternals->mURL->copyFileSystemPath(Host::CURLObject::kPathStylePOSIX);
    // "/Audio/a.wav" becomes "Audio/a.wav" and splits into "Audio" and "a.wav". Without this step
    // an empty piece could come from in front of the first separator.
    if (!path.empty() && (path[0] == '/'))
        path.erase(0, 1);

    return sGetString(path).components(CString("/"), true);
}

CString CURLCFImplementation::getFilesystemLastPathComponent() const
{
    // Tested here although getFilesystemPathComponents tests it too: the log then names the query
    // the caller made, and a failure is logged once.
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem last path component"));
        return CString::mEmpty;
    }
    TArray<CString> components = getFilesystemPathComponents();

    return components.isEmpty() ? CString::mEmpty : components.getLast();
}

CString CURLCFImplementation::getFilesystemLastPathComponentByDeletingPathExtension() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem last path component by deleting path extension"));
        return CString::mEmpty;
    }
    CString component = getFilesystemLastPathComponent();
    TArray<CString> parts = component.components(CString::mPeriod, true);
    if (parts.getCount() < 2)
        return component;

    // Cuts the last part and its period. "take.1.wav" has 10 characters, and 10 - 3 - 1 leaves the
    // 6 of "take.1"; a name without a period was returned whole above.
    return component.getSubString(0, component.getLength() - parts.getLast().getLength() - 1);
}

CString CURLCFImplementation::getFilesystemPathExtension() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem path extension"));
        return CString::mEmpty;
    }

    return sGetPathExtension(getFilesystemPath(0));
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLByAppendingPathComponent(const CString& name,
        bool isDirectory) const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem URL by appending path component"));
        return sMakeUnknownPathURL();
    }

    // The new location is joined as text and parsed again: "/Audio" and "a.wav" give
    // "/Audio/a.wav". isDirectory describes the new item, not this one.
    return sMakeFileURL(getFilesystemPath(0) + CString("/") + name, isDirectory);
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLByDeletingLastPathComponent() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem URL by deleting last path component"));
        return sMakeUnknownPathURL();
    }
    std::string path = mInternals->mURL->copyFileSystemPath(Host::CURLObject::kPathStylePOSIX);
    // In "/Audio/a.wav" the last separator is at 6, which leaves "/Audio"; in "/a.wav" it is at 0,
    // which would leave an empty path.
    size_t separator = path.rfind('/');
    // An item directly in the root has the root as its parent, not a URL of no path.
    if ((separator == std::string::npos) || (separator == 0))
        return sMakeRootFolderURL();

    return sMakeFileURL(sGetString(path.substr(0, separator)), true);
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLForResourceFork() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem URL for resource fork"));
        // Gives back a value without a URL, not the placeholder that the other deriving methods
        // use.
        return *this;
    }
    CString path = getFilesystemPath(0);
    // The test keeps a second call from adding the suffix twice: the fork's own URL gives the same
    // path again.
    if (!path.hasSuffix(CString(kResourceForkSuffix)))
        path += CString(kResourceForkSuffix);

    return sMakeFileURL(path, false);
}

CData CURLCFImplementation::getFilesystemURLData() const
{
    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, CString("getting filesystem URL data"));
        return CData();
    }
    std::vector<uint8_t> bytes = mInternals->mURL->createData();

    return CData(bytes.data(), (UInt32) bytes.size());
}

CData CURLCFImplementation::getFilesystemBookmarkData() const
{
    static const CString sWhen("getting filesystem bookmark data");

    if (mInternals->mURL == nullptr) {
        LogErrorCode(kURLHasNoURLError, sWhen);
        return CData();
    }
    std::vector<uint8_t> bytes;
    int32_t errorCode = 0;
    if (!mInternals->mURL->createBookmarkData(bytes, &errorCode)) {
        // The platform's code is kept as the number of a 'CoFo' error, so the log shows the
        // original cause. The caller sees an empty CData, as for a missing URL.
        LogErrorCode(makeError('CoFo', (UInt32) errorCode), sWhen);
        return CData();
    }

    return CData(bytes.data(), (UInt32) bytes.size());
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLFromURLData(const CData& data)
{
    CFURLRef url = Host::CURLObject::createWithBytes(data.getBytePtr(), data.getSize());
    if (url == nullptr)
        CLogServices::logError(CString("Could not get URLRef"), CString("getting filesystem URL from URL data"),
                __FILE__, __func__, __LINE__);

    // A null URL passes through and becomes a value without one, so the caller has to test the
    // result.
    return sAdopting(url);
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLFromBookmarkData(const CData& data, bool reportErrors)
{
    int32_t errorCode = 0;
    CFURLRef url = Host::CURLObject::createByResolvingBookmarkData(data.getBytePtr(), data.getSize(), &errorCode);
    // An item that has gone is an everyday case for stored locations: the caller decides what it means.
    if ((url == nullptr) && reportErrors && (errorCode != Host::CURLObject::kErrorNoSuchFile))
        LogErrorCode(makeError('CoFo', (UInt32) errorCode), CString("getting filesystem URL from bookmark data"));

    return sAdopting(url);
}

CURLCFImplementation CURLCFImplementation::getFilesystemURLFromAliasData(const CData& data, bool reportErrors)
{
    // This platform has no alias records, so none converts into bookmark data.
    (void) data;
    if (reportErrors)
        CLogServices::logError(CString("Could not get bookmark data from alias data"), CString::mEmpty, __FILE__,
                __func__, __LINE__);

    return CURLCFImplementation();
}

CString CURLCFImplementation::sGetLastPathComponent(const CString& path)
{
    // One "/" anywhere makes it the separator, and backslashes then count as part of a name:
    // "dir/a\b" gives "a\b", while "C:\Audio\a.wav" gives "a.wav".
    CString separator = path.contains(CString("/"), 0) ? CString("/") : CString("\\");

    return path.components(separator, true).getLast();
}

CString CURLCFImplementation::sGetPathExtension(const CString& path)
{
    // Looks at the last component alone, so a period in a folder name does not count: "/v1.2/take"
    // has no extension.
    TArray<CString> parts = sGetLastPathComponent(path).components(CString::mPeriod, true);

    return (parts.getCount() < 2) ? CString::mEmpty : parts.getLast();
}

void CURLCFImplementation::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kURLHasNoURLError, CString("No URL"));
}
