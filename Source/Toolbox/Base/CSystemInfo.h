// What the log's start-up header and the thread pools know of the system: its version, processors, memory and
// page size, each asked once and kept. The readers of the system's own texts are apart, so that any text can be
// fed to them.

#pragma once

#include "CString.h"

struct SVersionInfo {
    SVersionInfo() {}
    // "major.minor", and ".patch" only when the patch is not 0.
    SVersionInfo(UInt8 major, UInt8 minor, UInt8 patch);

    CString mText;
    UInt8 mMajor = 0;
    UInt8 mMinor = 0;
    UInt8 mPatch = 0;
};

struct SOSVersionInfo : public SVersionInfo {
    SOSVersionInfo() {}
    SOSVersionInfo(const CString& productName, const SVersionInfo& version, const CString& build);

    // "Debian GNU/Linux 12.4 (20240210)": the name and the build only where known.
    CString getText() const;

    CString mProductName;
    CString mBuild;
};

class CSystemInfo {
public:
    static const SOSVersionInfo& getOSVersion();
    // The version of the sound system's driver layer.
    static const SVersionInfo& getCoreAudioVersion();
    // 1 when the system does not say.
    static UInt32 getCPUCount();
    // Empty when the system does not say; asked again on the next call then.
    static const CString& getCPUBrand();
    // In bytes; 0 when the system does not say, and asked again on the next call then.
    static UInt64 getPhysicalMemorySize();
    static UInt32 getPageSize();
    // Stops the program in an attached debugger.
    static void breakIntoDebugger();

    // From the text of os-release: NAME, VERSION_ID (its pieces at ".") and BUILD_ID.
    static SOSVersionInfo getOSVersion(const CString& osRelease);
    // A version value: pieces at "."; one whose first piece gives 0 keeps the value as its text.
    static SVersionInfo getVersion(const CString& value);
    // The first "model name" of the text of cpuinfo.
    static CString getCPUBrand(const CString& cpuInfo);
};
