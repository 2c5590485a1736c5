// The update feed: what the update service answers about the newest version of the program, and how the program
// asks for it. The feed is an XML (or binary) property list whose dictionary holds "version" (the build, a dotted
// number), "shortVersionString" (the version users read) and "releaseNotesURL". The service is reached over HTTPS;
// plain HTTP only to this computer (a service run for trying out).
//
// Everything here reads bytes from the network: every answer is checked before it is used.

#pragma once

#include "CString.h"

#include <string>
#include <utility>
#include <vector>

class CData;

struct SUpdateFeedEntry {
    CString mVersion;
    CString mShortVersionString;
    CString mReleaseNotesURL;
};

class CUpdateFeed {
public:
    static constexpr SError kNotAFeedError = makeError('Updt', 1);
    static constexpr SError kBadVersionError = makeError('Updt', 2);
    static constexpr SError kAddressRefusedError = makeError('Updt', 3);
    static constexpr SError kNoAddressError = makeError('Updt', 4);

    // Longer version texts are refused: a build number is a few short numbers.
    static constexpr size_t kMaximumVersionLength = 64;

    // kNotAFeedError for bytes that are no property-list dictionary or lack a version, kBadVersionError for a
    // version that is no dotted number; the entry is set only on success.
    static SError parse(const CData& bytes, SUpdateFeedEntry& outEntry);

    // One or more numbers of digits, separated by single dots, at most kMaximumVersionLength characters.
    static bool isVersion(const std::string& text);
    // Number by number, missing ones counting as 0 ("1.2" equals "1.2.0"): below 0, 0 or above 0. Both must be
    // versions.
    static int compareVersions(const std::string& version, const std::string& otherVersion);

    // HTTPS to any host; HTTP only to a loopback host (127.0.0.0/8, ::1, "localhost"). No user name or password in
    // the address.
    static bool isAllowedAddress(const std::string& url);

    // The service's address (a trailing slash dropped) followed by "/updates?application=<name>" and the
    // parameters, each "&key=value", in their order, names and values escaped for a query.
    static std::string makeFeedURL(const std::string& serviceAddress, const std::string& applicationName,
                                   const std::vector<std::pair<std::string, std::string>>& parameters);
};
