// A strings table: the "key" = "value"; entries of a Resources/Strings/<unit>.strings file, with /* */ and //
// comments and the escapes \" \\ \n \r \t \uXXXX \UXXXX. A damaged table (unterminated text, invalid UTF-8, more
// than kMaximumSize bytes) keeps the entries before the fault and logs the fault's line. A key the table lacks
// answers the key itself, logged once.
//
// A bundle is a folder holding a Strings folder; the empty bundle is the application's own resources, whose tables
// are the shipped ones. Tables are read once per bundle and unit. Any thread.

#pragma once

#include "BasicTypes.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CString;

class StringsTable {
public:
    static constexpr size_t kMaximumSize = 1024 * 1024;

    StringsTable(const std::string& bytes, const std::string& name, bool isShipped = false);

    // The table of the unit in the bundle (see above); an empty table, logged, when the file is missing.
    static const StringsTable& get(const std::string& unit, const std::string& bundle = std::string());
    // The text for the key in the unit's table of the bundle, or the key itself.
    static CString getLocalizedString(const CString& unit, const CString& key,
                                      const std::string& bundle = std::string());

    bool hasKey(const std::string& key) const { return mEntries.count(key) != 0; }
    // UTF-8; the key itself when the table lacks it.
    std::string getString(const std::string& key) const;
    CString getString(const CString& key) const;
    size_t getCount() const { return mEntries.size(); }
    // The 1-based line of the fault that ended reading; 0 for a whole table.
    UInt32 getFaultLine() const { return mFaultLine; }

    // "unit: key" for every key asked of a shipped table that lacks it, so that tests fail on a text that a user
    // would see as its key.
    static std::vector<std::string> getMissingShippedKeys();

private:
    void parse(const std::string& bytes);
    void fault(UInt32 line, const char* what);

    std::string mName;
    bool mIsShipped;
    std::map<std::string, std::string> mEntries;
    UInt32 mFaultLine = 0;
    mutable std::mutex mMissingLock;
    mutable std::set<std::string> mMissingKeys;
};
