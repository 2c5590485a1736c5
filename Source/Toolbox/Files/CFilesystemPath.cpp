/*
 * Keeps a path as one text plus a style that selects its separator, and works out components,
 * names and extensions from that text at each call. The internals never change once made, so
 * copies share them by reference count, and a derived path gets internals of its own unless there
 * is nothing to change. Equality and hashing both go through the POSIX form of the text. Cleaning
 * a name with getValidName stands apart from this and needs no path.
 */
#include "CFilesystemPath.h"

#include "Assertions.h"
#include "CArray.h"
#include "TReferenceCountable.h"

#include <iterator>
#include <vector>

struct CFilesystemPathInternals : public TReferenceCountable<CFilesystemPathInternals> {
    CFilesystemPathInternals(const CString& string, UInt32 style) : mString(string), mStyle(style) {}

    // Both members are const because any number of paths may share them; this is why no
    // copy-on-write is needed here, unlike in CFile and CFolder.
    const CString mString;
    const UInt32 mStyle;
};

namespace {

// Indexed by style. Built on first use, so that paths made while other units initialise find it ready.
const CString& sGetSeparator(UInt32 style)
{
    static const CString sSeparators[] = {CString("/"), CString("\\"), CString(":")};
    AssertFailIf(style >= std::size(sSeparators));

    return sSeparators[style];
}

bool sIsUnsafeInName(UInt8 character, bool replaceSpaces)
{
    // The character must stay unsigned: as a signed value, a byte from 128 up would be negative
    // and count as below 32.
    return (character < 32) || (character == ':') || (character == '/') || (character == 127) ||
            (replaceSpaces && (character == ' '));
}

} // namespace

CFilesystemPath::CFilesystemPath(const CString& string, UInt32 style) :
        mInternals(nullptr)
{
    // Refused here rather than at first use, far from the code that made the path.
    AssertFailIf(style > kStyleHFS);
    mInternals = new CFilesystemPathInternals(string, style);
}

CFilesystemPath::CFilesystemPath(const CFilesystemPath& other) : mInternals(other.mInternals->addReference())
{
}

CFilesystemPath::~CFilesystemPath()
{
    mInternals->removeReference();
}

CFilesystemPath& CFilesystemPath::operator=(const CFilesystemPath& other)
{
    // The new reference is taken before the old one is given back. In the other order, assigning a
    // path to itself could delete the internals it is about to keep.
    CFilesystemPathInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;

    return *this;
}

CString CFilesystemPath::getPath(UInt32 style) const
{
    if (style == mInternals->mStyle)
        return mInternals->mString;

    // In Windows style "C:\a\b" comes out as "C:/a/b" for POSIX; the drive letter and its colon
    // stay as they are.
    return mInternals->mString.replacingSubStrings(sGetSeparator(mInternals->mStyle), sGetSeparator(style));
}

TArray<CString> CFilesystemPath::getComponents() const
{
    if (mInternals->mString.isEmpty())
        return TNArray<CString>();

    return mInternals->mString.components(sGetSeparator(mInternals->mStyle), true);
}

CString CFilesystemPath::getLastComponent() const
{
    // An empty path has no components at all, so getLast would have nothing to give.
    if (mInternals->mString.isEmpty())
        return CString::mEmpty;

    return getComponents().getLast();
}

CString CFilesystemPath::getExtension() const
{
    TArray<CString> parts = getLastComponent().components(CString::mPeriod, true);

    // Fewer than two parts means that the name holds no period. "archive.tar.gz" has three, and
    // only "gz" counts as the extension.
    return (parts.getCount() < 2) ? CString::mEmpty : parts.getLast();
}

CString CFilesystemPath::getLastComponentByDeletingExtension() const
{
    CString name = getLastComponent();
    TArray<CString> parts = name.components(CString::mPeriod, true);
    if (parts.getCount() < 2)
        return name;

    // The extra 1 is the period: "archive.tar.gz" has 14 characters, and 14 - 2 - 1 = 11 leaves
    // "archive.tar".
    return name.getSubString(0, name.getLength() - parts.getLast().getLength() - 1);
}

CFilesystemPath CFilesystemPath::getPathByAppendingComponent(const CString& name) const
{
    // The separator is added whatever the text ends in: "/a" and "b" give "/a/b", but "/a/" and
    // "b" give "/a//b".
    return CFilesystemPath(mInternals->mString + sGetSeparator(mInternals->mStyle) + name, mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::getPathByDeletingLastComponent() const
{
    UInt32 length = mInternals->mString.getLength();
    UInt32 lastLength = getLastComponent().getLength();
    // Without a separator the last component is the whole text, and there is nothing to take away.
    if (lastLength == length)
        return *this;

    // The extra 1 is the separator, one character in every style: "/a/b" keeps 4 - 1 - 1 = 2
    // characters, "/a". An empty path has already returned above, as 0 equals 0, so the
    // subtraction can't go below zero.
    return CFilesystemPath(mInternals->mString.getSubString(0, length - lastLength - 1), mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::getPathByAppendingExtension(const CString& extension) const
{
    return CFilesystemPath(mInternals->mString + CString::mPeriod + extension, mInternals->mStyle);
}

CFilesystemPath CFilesystemPath::getPathForResourceFork() const
{
    static const CString sNamedForkFolderName("..namedfork");
    static const CString sResourceForkName("rsrc");

    if (mInternals->mString.isEmpty())
        return *this;

    // A path that already ends in the two fork components is returned unchanged, so a second call
    // adds nothing. At least three components are asked for, since the fork needs an item in front
    // of it.
    TArray<CString> components = getComponents();
    UInt32 count = components.getCount();
    if ((count >= 3) && (components[count - 2] == sNamedForkFolderName) && (components[count - 1] == sResourceForkName))
        return *this;

    return getPathByAppendingComponent(sNamedForkFolderName).getPathByAppendingComponent(sResourceForkName);
}

CString CFilesystemPath::getValidName(const CString& name, bool replaceSpaces)
{
    // Either would name a folder of a path rather than an item in it.
    if (name.equals(CString::mPeriod, 0) || name.equals(CString(".."), 0))
        return CString("_");
    if (name.isEmpty())
        return name;

    // Big-endian units, inspected byte by byte: the platform byte order would take a leading U+FEFF for a
    // byte-order mark and drop it.
    std::vector<UInt16> units(name.getLength());
    name.get(units.data(), (UInt32) units.size(), CString::kEncodingUTF16BE);
    for (UInt16& unit : units) {
        // The high byte comes first, and only units where it is 0 are tested: "/" is 00 2F and
        // becomes 00 5F, while U+012F is 01 2F and stays, though its low byte is the same.
        UInt8* bytes = reinterpret_cast<UInt8*>(&unit);
        if ((bytes[0] == 0) && sIsUnsafeInName(bytes[1], replaceSpaces))
            bytes[1] = '_';
    }

    return CString(units.data(), (UInt32) units.size(), CString::kEncodingUTF16BE);
}

bool CFilesystemPath::operator==(const CEquatable& other) const
{
    // An object of another class gives null here and compares as unequal. For a path, the
    // comparison below picks the overload for CFilesystemPath, so this method doesn't call itself.
    const CFilesystemPath* path = dynamic_cast<const CFilesystemPath*>(&other);

    return (path != nullptr) && (*this == *path);
}

bool CFilesystemPath::operator==(const CFilesystemPath& other) const
{
    return getPath(kStylePOSIX).equals(other.getPath(kStylePOSIX), CString::kCompareDefault);
}

void CFilesystemPath::hashInto(CHasher& hasher) const
{
    // This must be the text that operator== compares. Hashing the text as written would set "a/b"
    // and its Windows form "a\b" apart, though they are equal.
    getPath(kStylePOSIX).hashInto(hasher);
}
