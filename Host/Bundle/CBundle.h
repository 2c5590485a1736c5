// A bundle of loadable code, as the plug-in families know it: either a plain shared object ("Name.so") or a
// folder ("Name.vst") whose Contents/Info.plist names, under "CFBundleExecutable", the shared object in
// Contents/Linux. Making a bundle reads only its information file; the code is loaded on the first request for an
// entry point and stays loaded until the bundle goes, which must come after everything made from the code.
//
// Resource maps have no counterpart here: bundles carry no resource fork, so the resource-file calls of the old
// platform have nothing to open.

#pragma once

#include <string>

namespace Host {

class CBundle {
public:
    // Null when the path names neither a regular file nor a folder whose information file names a single
    // executable name (the information file may be binary or XML).
    static CBundle* create(const std::string& path);
    ~CBundle();
    CBundle(const CBundle&) = delete;
    CBundle& operator=(const CBundle&) = delete;

    // As given.
    const std::string& getPath() const;
    const std::string& getExecutablePath() const;

    // Loads the executable when needed; null when it cannot be loaded or has no such symbol, with the loader's
    // reason in getLoadError().
    void* getFunctionPointer(const char* name);
    bool isLoaded() const;
    const std::string& getLoadError() const;

private:
    CBundle(const std::string& path, const std::string& executablePath);

    std::string mPath;
    std::string mExecutablePath;
    std::string mLoadError;
    void* mHandle = nullptr;
};

}
