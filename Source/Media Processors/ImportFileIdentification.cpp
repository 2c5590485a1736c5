/*
 * Decides whether a file can be imported and collects the values kept about it. The cheap name
 * test comes first, then a measurement of the file, the registry's identification and a second
 * measurement; only a file that passes them all is logged and has its name, size, dates, comment
 * and fork size set. The info is filled for use only when the answer is true, as the registry is
 * handed it before the last check.
 */
#include "ImportFileIdentification.h"

#include "CArray.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaFileRegistry.h"
#include "CResourceFork.h"
#include "CString.h"
#include "CVideoTrackMediaInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

// Files that are never sound, tested as plain suffixes of the lower-cased name.
const char* const kPassedOverSuffixes[] = {
    ".a", ".acd", ".acd-bak", ".alias", ".applescript", ".awk", ".bin", ".bmp", ".bootinfo", ".bundle", ".cache",
    ".cfg", ".cgi", ".class", ".codes", ".conf", ".config", ".cp", ".cpp", ".css", ".cwproj", ".dat", ".de", ".def",
    ".dfont", ".dict", ".dmg", ".doc", ".docx", ".dpimagecache", ".dsf", ".dylib", ".en", ".es", ".euc", ".fr",
    ".gdb", ".gif", ".gr", ".gz", ".gzip", ".h", ".hdr", ".help", ".htm", ".html", ".id", ".icns", ".ico", ".icon",
    ".info", ".it", ".ithmb", ".ipa", ".itc", ".jar", ".java", ".jis", ".jnilib", ".jpg", ".lib", ".log", ".make",
    ".map", ".mk", ".mm", ".nib", ".no", ".o", ".obj", ".p", ".pch", ".pch++", ".pct", ".pdf", ".perl", ".php",
    ".pict", ".pl", ".plist", ".plst", ".png", ".ppd", ".ppt", ".pptx", ".prefs", ".ps", ".ptf", ".py", ".pyc",
    ".pyo", ".rgb", ".readme", ".rmap", ".rsrc", ".rtf", ".ru", ".scpt", ".sea", ".sed", ".sh", ".sit", ".sitx",
    ".sjis", ".sk", ".so", ".string", ".strings", ".sys", ".sysk", ".xcoff", ".xrni", ".tcc", ".tga", ".tif",
    ".tiff", ".ttf", ".txt", ".vim", ".xls", ".xml", ".xsl", ".xslx", ".zip",
};
// Adding or removing a suffix stops the build until this number follows; the header's text names
// the same count.
static_assert(sizeof(kPassedOverSuffixes) / sizeof(kPassedOverSuffixes[0]) == 124);

// A file with exactly one audio track and no video gets a single line, type and codec joined by a
// slash. Any other mix gets a line for the type and then one for each track, numbered from 1.
void sLogTracks(const CFileMediaInfo& fileInfo)
{
    UInt32 audioCount = fileInfo.getAudioTrackMediaInfoCount();
    UInt32 videoCount = fileInfo.getVideoTrackMediaInfoCount();
    const CString& type = CMediaFileRegistry::getFileTypeNameForID(fileInfo.getFileTypeID());
    if ((audioCount == 1) && (videoCount == 0)) {
        CLogServices::logMessage(CString::mSpaceX4 + type + CString("/") +
                CAudioCodecRegistry::getDecoderNameForID(fileInfo.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()));
        return;
    }
    CLogServices::logMessage(CString::mSpaceX4 + type);
    for (UInt32 i = 0; i < audioCount; i++)
        CLogServices::logMessage(CString("        Audio Track ") + CString(i + 1) + CString(": ") +
                CAudioCodecRegistry::getDecoderNameForID(fileInfo.getAudioTrackMediaInfoAtIndex(i)->getCodecTypeID()));
    for (UInt32 i = 0; i < videoCount; i++)
        CLogServices::logMessage(CString("        Video Track ") + CString(i + 1) + CString(": ") +
                CMediaFileRegistry::getVideoCodecNameForID(fileInfo.getFileTypeID(),
                        fileInfo.getVideoTrackMediaInfoAtIndex(i)->getCodecTypeID()));
}

// "Disc_3_07.wav" splits into "Disc", "3" and "07.wav"; the numbers read as 3 and 7, since only
// leading digits count, and the key becomes "Disc_03_07".
void sDecodeCDNameTrackIndex(const CString& name, CFileMediaInfo& fileInfo)
{
    TArray<CString> parts = name.components(CString("_"), true);
    // A CD name with an underscore of its own, as in "My_Disc_03_07", gives four parts and is left
    // undecoded.
    if (parts.getCount() != 3)
        return;
    UInt16 track = sGetCDTrackIndexNumber(parts[1]);
    UInt16 index = sGetCDTrackIndexNumber(parts[2]);
    // Nothing is set until both numbers hold, so the four fields appear together or not at all.
    if ((track == 0) || (index == 0))
        return;
    fileInfo.setString('DBdi', parts[0]);
    fileInfo.setUInt16('DBtr', track);
    fileInfo.setUInt16('DBin', index);
    // Built from the numbers rather than the name's own text, so "3" and "03" lead to the same
    // key.
    fileInfo.setString('DBdt', sMakeCDNameTrackIndexKey(parts[0], track, index));
}

std::string sGetPath(const CFileX& file)
{
    return std::string(file.getURL().getFilesystemPath(0).getCString().getBytes());
}

} // namespace

bool sIsPassedOverImportName(const CString& name)
{
    // The suffix list is in lower case, so "Cover.JPG" matches only once lowered. A suffix must
    // end the name: ".a" catches "libx.a" but not "song.aif".
    CString lowered = name.lowercased();
    if (lowered.hasPrefix(CString::mPeriod))
        return true;
    for (const char* suffix : kPassedOverSuffixes)
        if (lowered.hasSuffix(CString(suffix)))
            return true;

    return false;
}

UInt16 sGetCDTrackIndexNumber(const CString& text)
{
    // The leading digits as a whole: an overflow saturates, so it is out of range too.
    UInt64 value = text.getUInt64(10);

    // The range is tested on the full 64 bits before the cast; "65537" gives 0, where a bare cast
    // would give 1.
    return ((value >= 1) && (value <= 99)) ? (UInt16) value : 0;
}

CString sMakeCDNameTrackIndexKey(const CString& cdName, UInt16 track, UInt16 index)
{
    return cdName + CString("_") + CString(track, 2, true) + CString("_") + CString(index, 2, true);
}

bool sIDFile(UInt32 options, const CFileX& file, CFileMediaInfo& fileInfo, CMediaFileMetadata& metadata)
{
    CString name = file.getName();
    if (sIsPassedOverImportName(name))
        return false;

    // A failed status read is logged but does not stop the identification, so the values need a
    // defined start.
    SFileXStatus before = {SFileXStatus::kKindOther, 0, 0.0, 0.0};
    SError error = file.getStatus(before);
    if (error != kNoError)
        LogErrorCode(error, CString("getting the size and dates of file \"") + CLogServices::getValueText(name) +
                CString("\""));
    CLogServices::logMessage(CString("Trying to ID file: ") +
            CLogServices::getValueText(file.getURL().getFilesystemPath(0)) + CString(", size: ") +
            CString(before.mSize, SNumberTextOptions{SNumberTextOptions::kFileSize}));
    if (!CMediaFileRegistry::canIDFile(file, fileInfo, metadata))
        return false;
    // What was identified is no longer there as it was measured: the next rescan tries again.
    SFileXStatus after;
    // Only shrinking or vanishing refuses the file. One that grows from 1000 to 1200 bytes passes
    // and is stored below with 1000, so its recorded size differs from the one on disk; one that
    // drops to 900 is refused.
    if ((file.getStatus(after) != kNoError) || (after.mSize < before.mSize)) {
        CLogServices::logMessage(CString("    File changed while it was read"));
        return false;
    }
    sLogTracks(fileInfo);

    fileInfo.setFilename(name);
    // The options are bits, so 3 asks for both the name decoding and the Finder comment.
    if ((options & 1) != 0)
        sDecodeCDNameTrackIndex(name, fileInfo);
    fileInfo.setUInt64('FIda', before.mSize);
    fileInfo.setFloat64('FlCD', before.mCreationDate);
    fileInfo.setFloat64('FlMD', before.mModificationDate);
    if ((options & 2) != 0) {
        CString comment = file.getFinderComment();
        if (!comment.isEmpty())
            fileInfo.setString('FlFC', comment);
    }
    uint64_t forkSize = 0;
    // A failure to read the fork's size leaves the field unset and does not undo the
    // identification.
    if ((Host::CResourceFork::getSize(sGetPath(file), forkSize) == 0) && (forkSize != 0))
        fileInfo.setUInt64('FIrs', forkSize);

    return true;
}
