/*
 * Finds resource files under the resources folder and decodes images from them. getImage goes
 * through getPath, which logs a missing file, and keeps decoded images in a cache shared by all
 * callers.
 */
#include "Resources.h"

#include "CApplicationInfo.h"
#include "CLogServices.h"
#include "CString.h"

#include <QImage>

#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

std::string Resources::getFolder()
{
    return Host::CApplicationInfo::getResourcesFolder();
}

std::string Resources::getPath(const std::string& relativePath, SError* outError)
{
    std::string folder = getFolder();
    std::string path = folder + "/" + relativePath;
    struct stat status;
    // The order matters: an empty folder would make the path start at the root, and status is
    // filled only once stat succeeds. A folder at the path counts as missing.
    bool found = !folder.empty() && (stat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode);
    if (outError != nullptr)
        *outError = found ? kNoError : kMissingResourceError;
    if (!found) {
        CLogServices::logErrorText(CString(("missing resource \"" + relativePath + "\"").c_str()));
        return {};
    }

    return path;
}

QImage Resources::getImage(const std::string& name, SError* outError)
{
    // Buttons ask for their pictures at every update of their window: each is looked for and decoded once. The
    // images share their pixels with the copies handed out until one is changed.
    static std::mutex sLock;
    static std::unordered_map<std::string, QImage> sDecoded;
    // Held while decoding too, so two threads asking for one name decode it once.
    std::lock_guard<std::mutex> lock(sLock);
    SError error = kNoError;
    QImage image;
    if (auto found = sDecoded.find(name); found != sDecoded.end()) {
        image = found->second;
    } else {
        std::string path = getPath("Images/" + name + ".png", &error);
        if ((error == kNoError) && !image.load(QString::fromStdString(path), "PNG")) {
            CLogServices::logErrorText(CString(("unreadable image resource \"" + name + "\"").c_str()));
            error = kMissingResourceError;
        }
        // Failures are not kept: the next call looks for the file again and logs again.
        if (error == kNoError)
            sDecoded.emplace(name, image);
    }
    if (outError != nullptr)
        *outError = error;

    return image;
}
