// The running program's bundle facts: what an application bundle's information dictionary says on the old
// platform. The facts come from the build; the resources are a "Resources" folder next to the executable, or the
// source tree's when the program runs from the build folder.

#pragma once

#include <string>

namespace Host {

class CApplicationInfo {
public:
    // The information keys the engine asks for ("CFBundleName", "CFBundleDisplayName",
    // "CFBundleShortVersionString", "CFBundleVersion" (the build), "CFBundleShortCopyrightString",
    // "CFBundleIdentifier"); empty for any other.
    static std::string getValue(const std::string& key);
    static std::string getIdentifier();

    // Absolute paths without a trailing "/"; empty when unknown.
    static std::string getExecutablePath();
    static std::string getExecutableFolder();
    static std::string getResourcesFolder();

    // Replaces the facts a key gives (an empty value removes the key), so that tests can stand in for other
    // bundles; restoreFacts() brings back the build's.
    static void setValueForTesting(const std::string& key, const std::string& value);
    static void restoreFacts();
};

}
