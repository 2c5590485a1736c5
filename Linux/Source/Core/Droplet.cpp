/*
 * Builds an application bundle through a chain of steps joined by &&, so that the first failure
 * skips the rest. The interactive entry gets a path from the installed procedure and hands it to
 * the builder, which creates the folders, fills in the files and finally renames the bundle. Each
 * step returns only true or false; its error code travels through one static variable, cleared
 * when a build starts and read when it ends. That variable and the alert suppression setting are
 * shared by the whole process, so builds must not overlap.
 */
#include "Droplet.h"

#include "CData.h"
#include "CDictionaryX.h"
#include "CApplicationInfo.h"
#include "CDocumentContext.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CPreferencesStore.h"
#include "CString.h"

namespace {

const char* const kOperation = "+[Droplet makeDropletWithSettings:parentWindow:]";
const CString kAppSuffix(".app");

Droplet::SavePanelProc& sSavePanelProc()
{
    // Created on first use, so it exists whichever code asks first; it stays empty until a
    // procedure is installed.
    static Droplet::SavePanelProc sProc;
    return sProc;
}

// The low-level failure goes only to the log file; the step reports its own text afterwards.
template <typename Operation> SError sQuietly(Operation operation)
{
    // The earlier setting is put back instead of plain false, so a caller that had already
    // suppressed alerts keeps them suppressed.
    bool wasSuppressed = CLogServices::isAlertReportingSuppressed();
    CLogServices::setAlertReportingSuppressed(true);
    SError error = operation();
    CLogServices::setAlertReportingSuppressed(wasSuppressed);
    return error;
}

// The failure that stopped the build in progress.
SError& sBuildError()
{
    static SError sError = kNoError;
    return sError;
}

// One step of the build: false after reporting its failure.
template <typename Operation> bool sStep(const char* what, Operation operation)
{
    // The suppression has ended by the time this returns, so the report below goes out under the
    // caller's own setting.
    SError error = sQuietly(operation);
    if (error != kNoError) {
        logErrorCode(error, CString(what), __FILE__, kOperation, __LINE__);
        sBuildError() = error;
    }
    return error == kNoError;
}

bool sCopyResource(const CFolderX& resources, const char* name, const CFolderX& destination, const char* what)
{
    return sStep(what, [&] {
        return CFileX(destination, CString(name), 0).copyFrom(CFileX(resources, CString(name), 0));
    });
}

// Written as a binary property list into the file, opened as a temporary stream, closed only when complete.
bool sWriteFile(CFileX& file, const CData& data, const char* openWhat, const char* writeWhat)
{
    // The order matters, and closing counts as a step of its own: data that was written but could
    // not be closed fails the build.
    return sStep(openWhat, [&] { return file.open(CFileX::kOpenModeTemporaryWrite); }) &&
           sStep(writeWhat, [&] { return file.writeData(data); }) &&
           sStep(writeWhat, [&] { return file.close(); });
}

bool sWriteInfoPlist(const CFolderX& contents, const CFolderX& resources, const CString& name)
{
    CFileX destination(contents, CString("Info.plist"), 0);
    CFileX source(resources, CString("DropletInfo.plist"), 0);
    CData bytes;
    if (!sStep("opening dest Info.plist file for writing",
               [&] { return destination.open(CFileX::kOpenModeTemporaryWrite); }) ||
        !sStep("opening source Info.plist file for reading", [&] { return source.open(CFileX::kOpenModeRead); }) ||
        !sStep("reading data from source Info.plist", [&] {
            // readData returns the bytes and gives its error through a pointer; the lambda turns
            // this round, returning the error to sStep and leaving the bytes in the captured
            // variable.
            SError error = kNoError;
            bytes = source.readData(source.getSize(), &error);
            return error;
        }))
        return false;
    source.close();
    CDictionaryX info(bytes);
    info.setString(CString("CFBundleName"), name);
    const char* what = "writing data to dest Info.plist";
    return sStep(what, [&] { return destination.writeData(info.getBinaryPropertyListData()); }) &&
           sStep(what, [&] { return destination.close(); });
}

bool sWritePkgInfo(const CFolderX& contents)
{
    CFileX file(contents, CString("PkgInfo"), 0);
    // The file is eight bytes, two codes of four; the given lengths leave out the terminating zero
    // of each literal.
    return sStep("opening PkgInfo file for writing", [&] { return file.open(CFileX::kOpenModeTemporaryWrite); }) &&
           sStep("writing PkgInfo app signature", [&] { return file.write("APPL", 4); }) &&
           sStep("writing PkgInfo Droplet creator code", [&] { return file.write("SNDr", 4); }) &&
           sStep("writing PkgInfo Droplet creator code", [&] { return file.close(); });
}

// The launcher reads these three keys by the same names, so they must change together. It uses the
// identifier to find the running application and refuses an empty one, looks up the application's
// location in the preferences domain, and requires "settings" to be a dictionary.
CData sDataPlist(const CMediaAssetProcessSettings& settings)
{
    CDocumentContext context;
    CDictionaryX data;
    // With no application object the identifier falls back to the preferences' application ID, the
    // same value as stored under the next key.
    data.setString(CString("mainApplicationBundleIdentifier"), CMacOSApplication::getApplication() != nullptr
            ? CMacOSApplication::getApplication()->getBundleIdentifier()
            : CString(Host::CPreferencesStore::getCurrentApplicationID().c_str()));
    data.setString(CString("preferencesFilename"), CString(Host::CPreferencesStore::getCurrentApplicationID().c_str()));
    data.setDictionary(CString("settings"), settings.getAsDictionary(context));
    return data.getBinaryPropertyListData();
}

// Whether something is at the place, and whether it is a folder.
bool sExists(const CFolderX& parent, const CString& name, bool& isFolder)
{
    // Any failure to get the status counts as absence. isFolder is then left as it was, so callers
    // may use it only after true.
    SFileXStatus status;
    if (sQuietly([&] { return CFileX(parent, name, 0).getStatus(status); }) != kNoError)
        return false;
    isFolder = status.mKind == SFileXStatus::kKindFolder;
    return true;
}

SError sRenameItem(const CFolderX& parent, const CString& name, bool isFolder, const CString& newName)
{
    // Files and folders are handled by different classes, so isFolder must be what sExists found
    // for this item.
    return isFolder ? CFolderX(parent, name).rename(newName) : CFileX(parent, name, 0).rename(newName);
}

SError sRemoveItem(const CFolderX& parent, const CString& name, bool isFolder)
{
    return isFolder ? CFolderX(parent, name).remove() : CFileX(parent, name, 0).remove();
}

// The finished bundle takes the name: an item that had it moves aside first and goes only once the bundle is in
// its place; if the bundle cannot move in, the item comes back.
bool sMoveIntoPlace(const CFolderX& parent, const CString& hiddenName, const CString& name)
{
    const char* what = "renaming droplet to provided name";
    bool isFolder = false;
    if (!sExists(parent, name, isFolder))
        return sStep(what, [&] { return CFolderX(parent, hiddenName).rename(name); });

    // For "Convert.app" the hidden folder is ".Convert.app" and the old item waits as
    // ".Convert.app.replaced".
    CString asideName = hiddenName + CString(".replaced");
    bool asideIsFolder = false;
    // An item left under the aside name by an earlier run is cleared first. The result is not
    // checked; the rename that follows is the step whose error counts.
    if (sExists(parent, asideName, asideIsFolder))
        sQuietly([&] { return sRemoveItem(parent, asideName, asideIsFolder); });
    if (!sStep(what, [&] { return sRenameItem(parent, name, isFolder, asideName); }))
        return false;
    if (!sStep(what, [&] { return CFolderX(parent, hiddenName).rename(name); })) {
        // Done quietly and outside sStep, so the error recorded for the failed rename remains the
        // one returned.
        sQuietly([&] { return sRenameItem(parent, asideName, isFolder, name); });
        return false;
    }
    // The new bundle already has its name, so a failure to remove the old item does not fail the
    // build.
    sQuietly([&] { return sRemoveItem(parent, asideName, isFolder); });
    return true;
}

} // namespace

void Droplet::setSavePanelProc(SavePanelProc proc)
{
    sSavePanelProc() = std::move(proc);
}

CString Droplet::getDefaultName(const CMediaAssetProcessSettings& settings)
{
    for (UInt32 index = 0; index < CMediaAssetProcessSettingsPreset::getPresetCount(); index++) {
        const CMediaAssetProcessSettingsPreset& preset = *CMediaAssetProcessSettingsPreset::getPresetAtIndex(index);
        // The cast compares the settings part alone, so a preset's name plays no part in the
        // match.
        if (static_cast<const CMediaAssetProcessSettings&>(preset) == settings)
            return preset.getName();
    }
    return CString("untitled");
}

CFolderX Droplet::getResourceFolder()
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    return (application != nullptr) ? application->getResourceFolder(CString("Droplet")) : CFolderX();
}

CFileX Droplet::getLauncherFile()
{
    std::string path = Host::CApplicationInfo::getExecutableFolder() + "/Droplet";
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

void Droplet::makeDropletWithSettings(const CMediaAssetProcessSettings& settings, const void* parentWindow)
{
    // Calling an empty std::function would throw, so this is checked before the panel is asked
    // for.
    if (!sSavePanelProc())
        return;
    TOptional<CString> path = sSavePanelProc()(getDefaultName(settings));
    if (!path.hasValue())
        return;

    // The returned error can be dropped, because the failing step has already reported it.
    makeDropletAtPath(settings, *path, getResourceFolder(), getLauncherFile());
}

SError Droplet::makeDropletAtPath(const CMediaAssetProcessSettings& settings, const CString& path,
                                  const CFolderX& resources, const CFileX& launcher)
{
    CURLCFImplementation url(path, true, 0);
    CFolderX parent(url.getFilesystemURLByDeletingLastPathComponent());
    CString name = url.getFilesystemLastPathComponent();
    if (!name.hasSuffix(kAppSuffix))
        name = name + kAppSuffix;
    // The hidden folder has the same parent as the final place, so the last move is a rename
    // within one folder. "Convert" gives the name "Convert.app" and the hidden name
    // ".Convert.app".
    CString hiddenName = CString(".") + name;
    CFolderX bundle(parent, hiddenName);
    CFolderX contents(bundle, CString("Contents"));
    CFolderX macOS(contents, CString("MacOS"));
    CFolderX bundleResources(contents, CString("Resources"));

    // An earlier failed build leaves its error here.
    sBuildError() = kNoError;
    bool isFolder = false;
    // Whatever an earlier build left under the hidden name is removed; when nothing is there, the
    // removal is skipped and counts as success. After that, each folder is created before anything
    // is put into it.
    bool isBuilt = (!sExists(parent, hiddenName, isFolder) || sStep("removing existing bundle folder", [&] {
                        return sRemoveItem(parent, hiddenName, isFolder);
                    })) &&
            sStep("creating bundle folder", [&] { return bundle.create(); }) &&
            sStep("creating contents folder", [&] { return contents.create(); }) &&
            sWriteInfoPlist(contents, resources, name) &&
            sStep("creating MacOS folder", [&] { return macOS.create(); }) &&
            sStep("copying Droplet", [&] { return CFileX(macOS, CString("Droplet"), 0).copyFrom(launcher); }) &&
            sWritePkgInfo(contents) &&
            sStep("creating Resources folder", [&] { return bundleResources.create(); }) &&
            sCopyResource(resources, "Droplet.icns", bundleResources, "copying Droplet.icns");
    // A separate block, so that the settings are turned into a property list only once the first
    // steps have succeeded.
    if (isBuilt) {
        CFileX data(bundleResources, CString("data.plist"), 0);
        isBuilt = sWriteFile(data, sDataPlist(settings), "opening data.plist file for writing",
                             "writing data.plist file") &&
                sCopyResource(resources, "DropletAboutWindow.nib", bundleResources, "copying Droplet Nib 1") &&
                sCopyResource(resources, "DropletMainMenu.nib", bundleResources, "copying Droplet Nib 2") &&
                sCopyResource(resources, "DropletAppDelegate.strings", bundleResources, "copying Droplet Strings 1") &&
                sCopyResource(resources, "DropletAboutWindow.strings", bundleResources, "copying Droplet Strings 2") &&
                sMoveIntoPlace(parent, hiddenName, name);
    }
    // Each way to a false result goes through a failed sStep, so the recorded error is then the
    // one that stopped the build.
    return isBuilt ? kNoError : sBuildError();
}
