/*
 * Answers questions about the machine from text files of the system and from sysconf. Each answer
 * is kept in a static of its method, so later changes, such as a processor going offline, are not
 * seen once a value is held.
 */
#include "CSystemInfo.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The empty text when the file cannot be read.
CString sReadText(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    // Reads until the stream ends instead of asking for a size first, because files under /proc
    // report a size of 0.
    text << file.rdbuf();
    std::string bytes = text.str();

    return CString(bytes.c_str(), (SInt32) bytes.size(), CString::kEncodingUTF8);
}

// The driver's own words: "Advanced Linux Sound Architecture Driver Version k6.1.0-18-amd64."
CString sGetSoundDriverVersion(const CString& text)
{
    static const CString sPrefix("Version ");

    SStringRange range = text.find(sPrefix);
    if (range.mLength == 0)
        return CString::mEmpty;
    // White space goes first, so that a line break after the period does not hide it from the
    // suffix test. The sample above gives "k6.1.0-18-amd64".
    CString version = text.getSubString(range.mStart + range.mLength).removingLeadingAndTrailingWhitespace();

    return version.hasSuffix(CString::mPeriod) ? version.getSubString(0, version.getLength() - 1) : version;
}

} // namespace

const SOSVersionInfo& CSystemInfo::getOSVersion()
{
    static const SOSVersionInfo sVersion = [] {
        CString text = sReadText("/etc/os-release");
        return getOSVersion(text.isEmpty() ? sReadText("/usr/lib/os-release") : text);
    }();
    return sVersion;
}

const SVersionInfo& CSystemInfo::getCoreAudioVersion()
{
    static const SVersionInfo sVersion = getVersion(sGetSoundDriverVersion(sReadText("/proc/asound/version")));
    return sVersion;
}

UInt32 CSystemInfo::getCPUCount()
{
    static const UInt32 sCount = [] {
        long count = ::sysconf(_SC_NPROCESSORS_ONLN);
        return (count > 0) ? (UInt32) count : 1U;
    }();
    return sCount;
}

const CString& CSystemInfo::getCPUBrand()
{
    // Not guarded: the first call comes from the main thread at start-up.
    static CString sBrand;
    if (sBrand.isEmpty())
        sBrand = getCPUBrand(sReadText("/proc/cpuinfo"));
    return sBrand;
}

UInt64 CSystemInfo::getPhysicalMemorySize()
{
    static UInt64 sSize = 0;
    // Zero means not known yet, so a failed query is tried again on the next call.
    if (sSize == 0) {
        long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        // Widened before multiplying, so the product does not overflow a 32-bit long: 4194304
        // pages of 4096 bytes make 17179869184.
        sSize = ((pages > 0) && (pageSize > 0)) ? (UInt64) pages * (UInt64) pageSize : 0;
    }
    return sSize;
}

UInt32 CSystemInfo::getPageSize()
{
    static const UInt32 sPageSize = (UInt32) ::sysconf(_SC_PAGESIZE);
    return sPageSize;
}

// With no debugger attached, SIGINT takes its usual course and ends a process that has no handler
// for it.
void CSystemInfo::breakIntoDebugger()
{
    ::kill(::getpid(), SIGINT);
}
