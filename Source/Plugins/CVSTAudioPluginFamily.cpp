/*
 * Connects the VST bundles on disk to the plug-in registry. A static initializer hands the
 * registry sFindPlugins; when that runs, it walks the search folders and turns each bundle into a
 * record in one process-wide list plus a registry entry with two callbacks. Those callbacks, one
 * to validate and one to create, receive only a name and look the record up again, so the list is
 * what ties the stages together. Validation also reads the time limit and the validator path,
 * which setUpForApplication has to set beforehand.
 */
#include "CVSTAudioPluginFamily.h"

#include "CApplicationInfo.h"
#include "CAudioPluginFamilyImages.h"
#include "CAudioPluginRegistry.h"
#include "CBundle.h"
#include "CErrorRegistry.h"
#include "CFilesystem.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CProcessRunner.h"
#include "CVSTAudioPlugin.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

constexpr UInt32 kFamilyType = 'VST ';

// Read by the validations on the scan's worker threads.
std::atomic<double> sValidationTimeLimit{CVSTAudioPluginFamily::kValidationTimeLimit};

// The records of every bundle found, in the order found; they live to the end of the process.
TPtrArray<CVSTInfoRecord*>& sGetRecords()
{
    // Reached through a pointer that is not deleted, so no static destructor takes the list away
    // at exit.
    static auto* const sRecords = new TPtrArray<CVSTInfoRecord*>;
    return *sRecords;
}

// Takes the first record of that name. With "Echo.so" in both /usr/lib/vst and ~/.vst, two records
// are called "Echo" and each lookup gives the one from /usr/lib/vst. No lock guards the list, so
// it must be complete before worker threads search it.
CVSTInfoRecord* sFindRecord(const CString& name)
{
    TPtrArray<CVSTInfoRecord*>& records = sGetRecords();
    for (UInt32 index = 0; index < records.getCount(); index++)
        if (records[index]->mName.equals(name, CString::kCompareDefault))
            return records[index];
    return nullptr;
}

CString sGetPath(const CFilesystemPath& path)
{
    return path.getPath(CFilesystemPath::kStylePOSIX);
}

bool sValidateVSTPlugin(const CString& name)
{
    CVSTInfoRecord* record = sFindRecord(name);
    if (record == nullptr)
        return false;
    // A folder that only looks like a bundle (no information file naming its code) has nothing to vet, and
    // Vetrix started without a path would only report that it was given none.
    if (record->mBundle == nullptr) {
        CLogServices::logMessage(CString("No loadable bundle for VST plug-in ") + name);
        return false;
    }
    if (CVSTAudioPlugin::sValidatorPath.isEmpty()) {
        CLogServices::logError(CString("No validator beside the program"), CString("validating ") + name, __FILE__,
                               __func__, __LINE__);
        return false;
    }
    // Blocks this worker thread until the validator ends or is killed. The limit is loaded per
    // run, so a change affects only validations that start later.
    Host::SProcessOutcome outcome = Host::CProcessRunner::runAndWait(
            CVSTAudioPlugin::sValidatorPath.getCString().getBytes(), {record->mBundle->getPath()},
            sValidationTimeLimit.load());
    // Only a failed start and a timeout are logged here; a validator that ends badly by itself
    // shows just in the false result.
    if (outcome.mStartError != 0)
        LogErrorCode(makePOSIXError(outcome.mStartError), CString("starting the validator for ") + name);
    if (outcome.mTimedOut)
        CLogServices::logMessage(CString("Killed the validator of VST plug-in ") + name + CString(": out of time"));
    return outcome.hasSucceeded();
}

CAudioPlugin* sCreate(const CString& name, const CDictionaryX& settings)
{
    CVSTInfoRecord* record = sFindRecord(name);
    if ((record == nullptr) || (record->mBundle == nullptr))
        return nullptr;
    // Every instance made from a record shares that record's one bundle.
    return new CVSTAudioPlugin(record, record->mBundle, settings);
}

void sRegister(const CFilesystemPath& path)
{
    auto* record = new CVSTInfoRecord{path.getLastComponentByDeletingExtension(),
                                      Host::CBundle::create(sGetPath(path).getCString().getBytes())};
    // Added before the registry learns the name, because both callbacks find their plug-in through
    // this list. A null bundle is recorded too, and both callbacks test for it.
    sGetRecords().add(record);
    CAudioPluginRegistry::registerAudioPluginInfo(kFamilyType, record->mName, sValidateVSTPlugin, sCreate);
}

// The subfolders and shared objects directly in the folder.
void sGetCandidates(const CFolder& folder, TNArray<CFilesystemPath>& candidates)
{
    TNArray<CFolder> folders;
    TNArray<CFile> files;
    // A folder that cannot be listed adds nothing, and the scan goes on with the others.
    if (CFilesystem::getFoldersFiles(folder, folders, files) != kNoError)
        return;
    // Folders pass unfiltered, since a plain one may hold bundles further down; files must look
    // like a bundle already.
    for (UInt32 index = 0; index < folders.getCount(); index++)
        candidates.add(folders[index].getFilesystemPath());
    for (UInt32 index = 0; index < files.getCount(); index++)
        if (CVSTAudioPlugin::isBundlePath(sGetPath(files[index].getFilesystemPath())))
            candidates.add(files[index].getFilesystemPath());
}

void sCheckFolder(const CFilesystemPath& path)
{
    CLogServices::logMessage(CString("IsVSTPlugin checking folder ") + path.getLastComponent());
    // A bundle ends the descent, so nothing inside it is registered separately.
    if (CVSTAudioPlugin::isBundlePath(sGetPath(path))) {
        sRegister(path);
        return;
    }
    TNArray<CFilesystemPath> candidates;
    sGetCandidates(CFolder(path), candidates);
    for (UInt32 index = 0; index < candidates.getCount(); index++)
        sCheckFolder(candidates[index]);
}

void sFindPlugins()
{
    CErrorRegistry::registerMessage(CVSTAudioPlugin::kCannotLoadBundleError,
                                    CString("VST Plugin Family cannot load bundle"));
    CErrorRegistry::registerMessage(CVSTAudioPlugin::kCannotLoadCFMError, CString("VST Plugin Family cannot load CFM"));
    CErrorRegistry::registerMessage(CVSTAudioPlugin::kBadMagicError, CString("Bad magic value when loading plugin"));

    // The search folders are only listed, not tested as bundles themselves, so their own names do
    // not matter. Their order carries over to the records and so decides between equal names.
    TNArray<CFilesystemPath> candidates;
    TArray<CString> folders = CVSTAudioPluginFamily::getFolderPaths();
    for (UInt32 index = 0; index < folders.getCount(); index++) {
        CFolder folder{CFilesystemPath(folders[index])};
        if (folder.doesExist())
            sGetCandidates(folder, candidates);
    }
    for (UInt32 index = 0; index < candidates.getCount(); index++)
        sCheckFolder(candidates[index]);
}

// The constant exists for its initializer, which runs during static initialization; the scan
// itself waits until the registry calls sFindPlugins.
const bool sIsRegistered = [] {
    CAudioPluginRegistry::registerAudioPluginFamily(kFamilyType, CString("VST"),
                                                    &CAudioPluginFamilyImages::getImage(kFamilyType), sFindPlugins);
    CAudioPluginRegistry::setAudioPluginFamilyValidatesSideBySide(kFamilyType);
    return true;
}();

} // namespace

TArray<CString> CVSTAudioPluginFamily::getFolderPaths()
{
    TNArray<CString> folders;
    // A set variable replaces the default folders altogether, even when it is empty and yields no
    // folder.
    if (const char* list = std::getenv("VST_PATH")) {
        std::string paths(list);
        // Empty parts are dropped: "/a::/b" gives "/a" from 0 to 2, nothing at 3, then "/b" from 4
        // to 6, and start 7 ends the loop.
        for (size_t start = 0, end; start <= paths.size(); start = end + 1) {
            end = std::min(paths.find(':', start), paths.size());
            if (end > start)
                folders.add(CString(paths.substr(start, end - start).c_str()));
        }
        return folders;
    }
    folders.add(CString("/usr/lib/vst"));
    folders.add(CString("/usr/local/lib/vst"));
    folders.add(sGetPath(CFolder::getHomeFolder().getFilesystemPath().getPathByAppendingComponent(CString(".vst"))));
    return folders;
}

void CVSTAudioPluginFamily::setValidationTimeLimit(double seconds)
{
    sValidationTimeLimit.store(seconds);
}

void CVSTAudioPluginFamily::setUpForApplication()
{
    if (CMacOSApplication* application = CMacOSApplication::getApplication())
        CVSTAudioPlugin::sProductString = application->getApplicationNameAndVersion();
    // Cleared first, so that each early way out leaves no path rather than an earlier one.
    CVSTAudioPlugin::sValidatorPath = CString::mEmpty;
    std::string folder = Host::CApplicationInfo::getExecutableFolder();
    if (folder.empty())
        return;
    std::string path = folder + "/Vetrix";
    if (CFile(CFilesystemPath(CString(path.c_str()))).doesExist() && (::access(path.c_str(), X_OK) == 0))
        CVSTAudioPlugin::sValidatorPath = CString(path.c_str());
}
