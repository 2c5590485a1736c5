// The bundle's resources: the install folder's "Resources" folder (the source tree's when the program runs from
// its build folder). A missing resource is an error, never a search elsewhere.

#pragma once

#include "SError.h"

#include <string>

class QImage;

class Resources {
public:
    // The error of a resource that is not where it must be.
    static constexpr SError kMissingResourceError = makeError('UIRs', 1);

    // Absolute, without a trailing "/"; empty when unknown.
    static std::string getFolder();
    // The path of a resource under the folder ("Strings/SessionWindow.strings"); empty, with the error, when the
    // file does not exist.
    static std::string getPath(const std::string& relativePath, SError* outError);
    // "Images/<name>.png", decoded; a null image, with the error, when it is missing or unreadable.
    static QImage getImage(const std::string& name, SError* outError);
};
