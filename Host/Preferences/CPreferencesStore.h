// The preferences service: one binary property list per domain (an application ID), in
// $XDG_CONFIG_HOME/Sonarium/<application ID>.plist ($HOME/.config when the variable is unset or relative).
//
// A domain is read once, at its first use, and then served from memory. Changes stay in memory until the domain
// is synchronised, which replaces the file atomically (a new file in the same folder, flushed to disk, renamed
// over the old one). Synchronising a domain without pending changes drops it from memory, so its next use reads
// what another process may have written. A temporary of the domain's file that a killed writer left behind (no
// writer holds it locked) is removed when the domain is next written.
//
// A file that is not a property list holding a dictionary is set aside as "<file>.corrupt" (or "<file>.corrupt2"
// and so on when that name is taken) with a warning, and the domain starts empty; a file that cannot be read for
// another reason is reported and never overwritten. Safe to use from several threads.

#pragma once

#include <string>

namespace Host {

class CPropertyListObject;
class CText;

class CPreferencesStore {
public:
    using FWarningProc = void (*)(const std::string& message);

    // The ID of the running application's own domain (the empty application ID means this one).
    static std::string getCurrentApplicationID();
    // Empty for an application ID that cannot name a file (empty after the current one, containing "/", "." or
    // "..").
    static std::string getDomainPath(const std::string& applicationID);

    // Where warnings go; without a procedure they are written to standard error.
    static void setWarningProc(FWarningProc proc);

    // A retained value that the caller releases, or null when the key is absent.
    static const CPropertyListObject* copyValue(const CText& key, const std::string& applicationID);
    // Sets or, with a null value, removes the key's value. Containers are copied; one that a property list cannot
    // hold (plain pointers, nesting itself) changes nothing.
    static void setValue(const CText& key, const CPropertyListObject* value, const std::string& applicationID);
    // Writes pending changes; false when the file could not be written (the changes stay pending).
    static bool synchronize(const std::string& applicationID);

    // How many times a domain file was written since the program started.
    static unsigned long getWriteCount();
    // Forgets every domain held in memory, pending changes included, as a new process would start.
    static void forgetDomains();
};

}
