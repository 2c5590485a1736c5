/*
 * Reads version and processor details out of texts the caller supplies, and formats them. Both
 * kinds of text, "key=value" and "key : value", go through sGetValue, which returns the first
 * matching line's value or none. Version values are then split at "." and narrowed to UInt8
 * numbers, from which SVersionInfo builds its own text.
 */
#include "CSystemInfo.h"

#include "CArray.h"

#include <cstdlib>

namespace {

// Reads leading digits and keeps the low 8 bits: "12-rc" gives 12, "rc" gives 0 and "300" gives
// 44.
UInt8 sGetNumber(const CString& piece)
{
    return (UInt8) std::strtoul(piece.getCString(), nullptr, 10);
}

// A value of a shell-style assignment: quoted with " or ', backslashes taking the next character, or bare.
CString sGetAssignedValue(const CString& value)
{
    SCString bytes = value.getCString();
    const char* text = bytes.getBytes();
    // For a bare value quote is 0, so the loop below runs to the end of the text; for a quoted one
    // it stops at the matching quote and ignores what follows.
    char quote = ((*text == '"') || (*text == '\'')) ? *text++ : 0;
    std::string result;
    for (; (*text != 0) && (*text != quote); text++) {
        // The look ahead keeps a backslash at the very end as a plain character; skipping it would
        // step over the terminator.
        if ((*text == '\\') && (text[1] != 0))
            text++;
        result += *text;
    }

    return CString(result.c_str(), (SInt32) result.size(), CString::kEncodingUTF8);
}

// The value after "key" and "=" (os-release) or after "key", blanks and ":" (cpuinfo) on the first line of it.
TOptional<CString> sGetValue(const CString& text, const CString& key, bool isAssignment)
{
    for (const CString& line : text.components(CString::mNewline, false)) {
        SStringRange separator = line.find(CString(isAssignment ? "=" : ":"));
        // The whole trimmed key must match, so "VERSION" does not answer for "VERSION_ID". The
        // first separator splits the line, and later ones stay in the value.
        if ((separator.mLength == 0) ||
                !line.getSubString(0, separator.mStart).removingLeadingAndTrailingWhitespace().equals(key, 0))
            continue;
        CString value = line.getSubString(separator.mStart + 1).removingLeadingAndTrailingWhitespace();
        return TOptional<CString>(isAssignment ? sGetAssignedValue(value) : value);
    }

    return TOptional<CString>();
}

} // namespace

SVersionInfo::SVersionInfo(UInt8 major, UInt8 minor, UInt8 patch) : mMajor(major), mMinor(minor), mPatch(patch)
{
    mText = CString(major) + CString::mPeriod + CString(minor);
    if (patch != 0)
        mText += CString::mPeriod + CString(patch);
}

SOSVersionInfo::SOSVersionInfo(const CString& productName, const SVersionInfo& version, const CString& build) :
        SVersionInfo(version), mProductName(productName), mBuild(build)
{
}

CString SOSVersionInfo::getText() const
{
    // Without a product name the text starts with the version, with no blank before it.
    CString text = mProductName.isEmpty() ? mText : mProductName + CString::mSpace + mText;
    if (!mBuild.isEmpty())
        text += CString(" (") + mBuild + CString(")");

    return text;
}

SOSVersionInfo CSystemInfo::getOSVersion(const CString& osRelease)
{
    TOptional<CString> versionText = sGetValue(osRelease, CString("VERSION_ID"), true);
    SVersionInfo version;
    if (versionText.hasValue()) {
        // Empty pieces are dropped; the patch counts only in a version of exactly three pieces.
        TArray<CString> pieces = versionText->components(CString::mPeriod, false);
        UInt32 count = pieces.getCount();
        version = SVersionInfo((count > 0) ? sGetNumber(pieces[0]) : 0, (count > 1) ? sGetNumber(pieces[1]) : 0,
                (count == 3) ? sGetNumber(pieces[2]) : 0);
    }

    return SOSVersionInfo(sGetValue(osRelease, CString("NAME"), true).getValue(CString::mEmpty), version,
            sGetValue(osRelease, CString("BUILD_ID"), true).getValue(CString::mEmpty));
}

SVersionInfo CSystemInfo::getVersion(const CString& value)
{
    TArray<CString> pieces = value.components(CString::mPeriod, true);
    UInt32 count = pieces.getCount();
    UInt8 major = (count > 0) ? sGetNumber(pieces[0]) : 0;
    if (major != 0)
        return SVersionInfo(major, (count > 1) ? sGetNumber(pieces[1]) : 0, (count > 2) ? sGetNumber(pieces[2]) : 0);

    SVersionInfo version;
    // The numbers stay 0; only the text tells what was given.
    version.mText = value;

    return version;
}

CString CSystemInfo::getCPUBrand(const CString& cpuInfo)
{
    return sGetValue(cpuInfo, CString("model name"), false).getValue(CString::mEmpty);
}
