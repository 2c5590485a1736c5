// The database's imports (folders and files, CD metadata tables) and the removal of libraries and assets.

#include "CDatabaseInternals.h"

#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "DatabaseInterface.h"
#include "FolderImportInterface.h"

#include <sys/stat.h>

#include <string>

using namespace DatabaseInternals;

const SUInt32Pref CDatabase::kConfirmRemoveAssetsPref("displayConfirmRemoveAssetAlert", 1);

namespace {

void sSendAssetsRemoved(const CMediaAssetArray& mediaAssets)
{
    sSendEvent(CDatabase::kAssetsRemovedKind, CMediaAssetArray::kAssetsParameter, &mediaAssets);
}

// Announced and taken out of every set while its assets still exist, then deleted.
void sRemoveLibrary(CMediaAssetLibrary* library)
{
    sSendEvent(CDatabase::kLibraryRemovedKind, CDatabase::kLibraryParameter, library);
    CMediaAssetArray assets = library->getAllMediaAssets();
    CDatabase::removeMediaAssetsFromAllSets(assets);
    sSendAssetsRemoved(assets);
    sState().mFilelessAssets.removeFrom(assets);
}

// Names come from database files, also other computers' ones: only a plain path below the library folder is
// ever trashed or deleted.
bool sIsNameInsideFolder(const CString& name)
{
    std::string text(name.getCString());
    if (text.empty() || (text[0] == '/'))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('/', start);
        std::string component = text.substr(start, (end == std::string::npos) ? std::string::npos : end - start);
        if (component.empty() || (component == ".") || (component == ".."))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Here a resource fork lives in the AppleDouble companion beside its file.
void sAddCompanion(const CFileX& file, TPtrArray<CFileX*>& files)
{
    auto* companion = new CFileX(file.getParentFolder(), CString("._") + file.getName(), 0);
    struct stat status;
    if ((::lstat(sPathOf(*companion).c_str(), &status) == 0) && S_ISREG(status.st_mode))
        files.add(companion);
    else
        delete companion;
}

// The files of the assets whose files are all present, each with its resource-fork companion when it has one.
void sCollectFiles(const CMediaAssetArray& mediaAssets, TPtrArray<CFileX*>& files)
{
    for (CMediaAsset* mediaAsset : mediaAssets) {
        if (mediaAsset->getAvailability() != CMediaAsset::kAvailabilityPresent)
            continue;
        const CFolderX& folder = mediaAsset->getMediaAssetLibrary()->getFolder();
        for (UInt32 i = 0; i < mediaAsset->getFileMediaInfoCount(); i++) {
            const CString& name = mediaAsset->getFileMediaInfoAtIndex(i)->getFilename();
            if (!sIsNameInsideFolder(name)) {
                CLogServices::logMessage(CString("Database - not touching the file outside its library: ") + name);
                continue;
            }
            auto* file = new CFileX(folder, name, 0);
            files.add(file);
            sAddCompanion(*file, files);
        }
    }
}

void sTrashFiles(const TPtrArray<CFileX*>& files)
{
    TPtrArray<CFileX*> failed;
    CFileX::moveFilesToTrash(files, &failed);
    if (failed.isEmpty() || !SDatabaseInterface::askRemoveFilesNow(failed.getCount()))
        return;
    for (CFileX* file : failed) {
        SError error = file->remove();
        if (error != kNoError) {
            LogErrorCode(error, CString("removing file"));
            file->logDescription();
        }
    }
}

// Without ask, or with the confirmation turned off, there is nothing to confirm; false when the user cancels.
bool sConfirmRemoval(const CMediaAssetArray& mediaAssets, bool ask)
{
    if (!ask || (CPreferences::getUInt32(CDatabase::kConfirmRemoveAssetsPref, CString()) != 1))
        return true;
    bool suppress = false;
    if (!SDatabaseInterface::confirmRemoveMediaAssets(mediaAssets, &suppress))
        return false;
    CPreferences::set(CDatabase::kConfirmRemoveAssetsPref, suppress ? 0 : 1);
    return true;
}

CMediaAssetLibrary* sAddTopLevelLibrary(const CString& name, const CFolderX& folder)
{
    CMediaAssetLibrary* library = CDatabase::addMediaAssetLibrary(CDictionaryX(), 2);
    library->setName(name);
    library->setLocation(folder);
    return library;
}

// A new top-level library for the folder under the name the user chooses; none when cancelled.
CMediaAssetLibrary* sCreateMediaAssetLibraryForFolder(const CFolderX& folder,
        TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CString name = folder.getName();
    switch (SDatabaseInterface::askLibraryNameChoice(&name, false)) {
        case SDatabaseInterface::kLibraryNameNew:
            CLogServices::logMessage(CString("\tUser chose new library name: ") + name);
            break;
        case SDatabaseInterface::kLibraryNameReplace: {
            CLogServices::logMessage(CString("\tUser chose to replace library with name: ") + name);
            CMediaAssetLibrary* replaced = CDatabase::findMediaAssetLibraryByName(name);
            // One made by this import is queued with the folder import already: it must stay.
            if ((replaced != nullptr) && !newLibraries.contains(replaced))
                CDatabase::removeMediaAssetLibrary(replaced);
            break;
        }
        default:
            // Merging was not offered.
            return nullptr;
    }
    CMediaAssetLibrary* library = sAddTopLevelLibrary(name, folder);
    newLibraries.add(library);
    return library;
}

// The folder's library: its own, else a new child of its parent folder's library, else a new top-level one.
CMediaAssetLibrary* sLibraryForFolder(const CFolderX& folder, TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryForFolder(folder);
    if (library != nullptr)
        return library;
    CMediaAssetLibrary* parent = CDatabase::findMediaAssetLibraryForFolder(folder.getParentFolder());
    if (parent == nullptr)
        return sCreateMediaAssetLibraryForFolder(folder, newLibraries);
    library = parent->addChildLibrary(CDictionaryX(), 2);
    library->setName(folder.getName());
    library->setLocation(folder);
    newLibraries.add(library);
    return library;
}

SInt32 sCompareFolderNames(CFolderX* first, CFolderX* second, void*)
{
    return first->getName().compareTo(second->getName(), CString::kCompareDefault);
}

// Queues the folder (or the listed files of it) with the folder import; false, the folder import reset, when
// the user cancels the naming of its library.
bool sQueueFolderImport(const CFolderX& folder, UInt32 mode, const TPtrArray<CFileX*>& files,
        TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CMediaAssetLibrary* library = sLibraryForFolder(folder, newLibraries);
    if (library == nullptr) {
        cancelFolderImport();
        return false;
    }
    addFolderImport(library, mode, files);
    return true;
}

// Consecutive files of one folder go as one group.
bool sQueueFileImports(const TPtrArray<CFileX*>& files, TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    TPtrArray<CFileX*> group;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        group.add(files[i]);
        bool isLast = (i + 1 == files.getCount()) || !(files[i + 1]->getParentFolder() == files[i]->getParentFolder());
        if (!isLast)
            continue;
        if (!sQueueFolderImport(files[i]->getParentFolder(), SFolderImportInterface::kModeListedFiles, group,
                    newLibraries))
            return false;
        group.removeAll();
    }
    return true;
}

CDatabase::SCDMetadataImporterProcs& sCDMetadataImporterProcs()
{
    static CDatabase::SCDMetadataImporterProcs sProcs;
    return sProcs;
}

// Merging and replacing name a top-level library that the user may have typed in: none means nothing to use.
CMediaAssetLibrary* sFindNamedLibrary(const CString& name)
{
    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryByName(name);
    if (library == nullptr)
        CLogServices::logMessage(CString("\tNo library with name ") + name);
    return library;
}

// The folder of a new library, as the user chooses it; false when cancelled.
bool sChooseNewLibraryFolder(const CString& name, CFolderX& folder)
{
    CLogServices::logMessage(CString("\tUser chose new library name: ") + name);
    CLogServices::logMessage(CString("\tGetting library folder..."));
    if (!SDatabaseInterface::chooseCDMetadataAssetFolder(name, &folder)) {
        CLogServices::logMessage(CString("\tUser cancelled choose library folder"));
        return false;
    }
    CLogServices::logMessage(CString("\tUser chose:"));
    folder.logDescription();
    return true;
}

// Removes the library of the name, keeping its folder for the one that takes its place; false when there is none.
bool sRemoveReplacedLibrary(const CString& name, CFolderX& folder)
{
    CLogServices::logMessage(CString("\tUser chose to replace library with name ") + name);
    CMediaAssetLibrary* replaced = sFindNamedLibrary(name);
    if (replaced == nullptr)
        return false;
    folder = replaced->getFolder();
    CLogServices::logMessage(CString("\tRemoving existing library."));
    CDatabase::removeMediaAssetLibrary(replaced);
    return true;
}

// The library a CD metadata import fills, as the user chooses it; none when cancelled.
CMediaAssetLibrary* sChooseCDMetadataLibrary(const CFileX& file)
{
    CString name = file.getNameWithoutExtension();
    CFolderX folder;
    switch (SDatabaseInterface::askLibraryNameChoice(&name, true)) {
        case SDatabaseInterface::kLibraryNameNew:
            if (!sChooseNewLibraryFolder(name, folder))
                return nullptr;
            break;
        case SDatabaseInterface::kLibraryNameMerge:
            CLogServices::logMessage(CString("\tUser chose to merge library with name ") + name);
            return sFindNamedLibrary(name);
        case SDatabaseInterface::kLibraryNameReplace:
            if (!sRemoveReplacedLibrary(name, folder))
                return nullptr;
            break;
        default:
            return nullptr;
    }
    CMediaAssetLibrary* library = sAddTopLevelLibrary(name, folder);
    sSendEvent(CDatabase::kLibraryAddedKind, CDatabase::kLibraryParameter, library);
    return library;
}

// The interface's two steps over the importer; false, logged, when the user cancels either.
bool sRunCDMetadataImport(CCDMetadataImporter* importer, const CMediaAssetArray& newAssets)
{
    CLogServices::logMessage(CString("\tShowing configuration"));
    if (!SDatabaseInterface::identifyCDMetadataFields(importer)) {
        CLogServices::logMessage(CString("\tUser cancelled setup"));
        return false;
    }
    CLogServices::logMessage(CString("\tDoing import"));
    bool isComplete = SDatabaseInterface::doCDMetadataImport(importer);
    if (!newAssets.isEmpty()) {
        CLogServices::logMessage(CString("\tUpdating database"));
        CDatabase::rebuildMediaAssetList();
        CDatabase::updateSmartSetsForMediaAssets(newAssets);
        CDatabase::saveIfModified();
    }
    if (!isComplete)
        CLogServices::logMessage(CString("\tUser cancelled import"));
    return isComplete;
}

} // namespace

void CDatabase::importMetadata()
{
    SDatabaseInterface::startMetadataImporter();
}

void CDatabase::importITunesLibrary()
{
    SDatabaseInterface::beginITunesLibraryImport();
}

CMediaAssetLibrary* CDatabase::addMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 mode)
{
    auto* library = new CMediaAssetLibrary(nullptr, dictionary, mode);
    sState().mLibraries.add(library);
    return library;
}

void CDatabase::removeMediaAssetLibrary(CMediaAssetLibrary* library)
{
    removeMediaAssetLibraries(CMediaAssetLibrary::Libraries(library));
}

void CDatabase::removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    for (CMediaAssetLibrary* library : libraries) {
        sRemoveLibrary(library);
        sState().mLibraries.remove(library);
        delete library;
    }
}

void CDatabase::removeAllMediaAssetLibraries()
{
    CMediaAssetLibrary::Libraries libraries;
    libraries.addFrom(sState().mLibraries);
    for (CMediaAssetLibrary* library : libraries)
        sRemoveLibrary(library);
    sState().mLibraries.removeAll();
    for (CMediaAssetLibrary* library : libraries)
        delete library;
}

void CDatabase::importFoldersAndFiles(TPtrArray<CFolderX*>& folders, TPtrArray<CFileX*>& files)
{
    TPtrArray<CMediaAssetLibrary*> newLibraries;
    folders.sort(sCompareFolderNames);
    for (CFolderX* folder : folders)
        if (!sQueueFolderImport(*folder, SFolderImportInterface::kModeWholeFolder, TPtrArray<CFileX*>(),
                    newLibraries))
            return;
    if (!sQueueFileImports(files, newLibraries))
        return;
    for (CMediaAssetLibrary* library : newLibraries)
        sSendEvent(kLibraryAddedKind, kLibraryParameter, library);
    startFolderImport();
}

void CDatabase::setCDMetadataImporterProcs(const SCDMetadataImporterProcs& procs)
{
    sCDMetadataImporterProcs() = procs;
}

bool CDatabase::importCDMetadataFile(const CFileX& file)
{
    const SCDMetadataImporterProcs& procs = sCDMetadataImporterProcs();
    if ((procs.mCreate == nullptr) || (procs.mDelete == nullptr)) {
        CLogServices::logMessage(CString("\tNo CD metadata importer in this program"));
        return false;
    }
    CMediaAssetLibrary* library = sChooseCDMetadataLibrary(file);
    if (library == nullptr)
        return false;

    CFileX sourceFile(file);
    CMediaAssetArray newAssets;
    CCDMetadataImporter* importer = procs.mCreate(&sourceFile, library, getMetadataRegistry(), &newAssets);
    bool isComplete = sRunCDMetadataImport(importer, newAssets);
    procs.mDelete(importer);
    return isComplete;
}

void CDatabase::updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    TPtrArray<CFolderX*> folders(true);
    CMediaAssetArray mediaAssets;
    for (CMediaAssetLibrary* library : libraries) {
        if (library->getAvailability() == 1)
            folders.add(new CFolderX(library->getFolder()));
        mediaAssets.addFrom(library->getMediaAssets());
    }
    if (!mediaAssets.isEmpty()) {
        for (CMediaAsset* mediaAsset : mediaAssets)
            mediaAsset->updateAvailability();
        CMediaAssetArray::sPostMediaAssetsUpdated(mediaAssets, nullptr);
    }
    TPtrArray<CFileX*> noFiles;
    importFoldersAndFiles(folders, noFiles);
}

void CDatabase::reconnectMediaAssetLibrary(CMediaAssetLibrary* library)
{
    CFolderX folder;
    if (!SDatabaseInterface::chooseReconnectFolder(library, &folder))
        return;
    library->setLocation(folder);
    postLibraryUpdated(library);
    rebuildMediaAssetList();
}

void CDatabase::postLibraryUpdated(CMediaAssetLibrary* library)
{
    sSendEvent(kLibraryUpdatedKind, kLibraryParameter, library);
    for (UInt32 i = 0; i < library->getChildCount(); i++)
        postLibraryUpdated(library->getChildAtIndex(i));
}

void CDatabase::removeMediaAssets(const CMediaAssetArray& mediaAssets, bool ask)
{
    if (!sConfirmRemoval(mediaAssets, ask))
        return;

    // The caller's array may be a collection's own, which the removal changes.
    CMediaAssetArray removed;
    removed.addFrom(mediaAssets);
    TPtrArray<CMediaAssetLibrary*> libraries;
    for (CMediaAsset* mediaAsset : removed)
        libraries.add(mediaAsset->getMediaAssetLibrary(), true);
    TPtrArray<CFileX*> files(true);
    sCollectFiles(removed, files);
    bool move = false;
    if (!files.isEmpty() && !SDatabaseInterface::askMoveFilesToTrash(removed, &move))
        return;

    removeMediaAssetsFromAllSets(removed);
    sSendAssetsRemoved(removed);
    sState().mFilelessAssets.removeFrom(removed);
    for (CMediaAsset* mediaAsset : removed)
        mediaAsset->getMediaAssetLibrary()->removeMediaAsset(mediaAsset);
    if (move && !files.isEmpty())
        sTrashFiles(files);
    for (CMediaAssetLibrary* library : libraries)
        sSendEvent(kLibraryUpdatedKind, kLibraryParameter, library);
}
