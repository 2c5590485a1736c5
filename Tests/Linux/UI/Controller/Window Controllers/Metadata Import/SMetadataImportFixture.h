// What the importer windows' tests share: a registry of their own (two listed families, one family and one item
// the menus leave out, the CD keys), libraries of the database with assets known by file name, tables written to
// a folder of the test's own, and the saved column choices cleared around each test.

#pragma once

#include "CCDMetadataImporter.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaStartUp.h"
#include "CMetadataImporter.h"
#include "CMetadataRegistry.h"
#include "CPreferences.h"
#include "CStringMetadataItem.h"
#include "CURLCFImplementation.h"
#include "Metadata Import/CDMetadataImporterIdentifyFieldsWindow.h"
#include "Metadata Import/MetadataImporterIdentifyFieldsWindow.h"
#include "PopUpButton.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace MetadataImportFixture {

// Supplies the importer windows' tests with a known world that is rebuilt for each test. The
// constructor empties the process-wide database and saved choices, then registers families and
// items picked so that each rule for listing them in the menus has a case. makeImporter() joins
// the pieces: it writes a table, finds or adds a library and returns a configured importer that
// points at the fixture's registry. Such an importer must therefore not outlive the fixture. The
// free functions turn the program's strings, menus and records into standard types that the tests
// can compare.
constexpr UInt32 kCategory = 'TsCt';
constexpr UInt32 kTempo = 'TsBP';
constexpr UInt32 kReadOnly = 'TsRO';
constexpr UInt32 kCatalogNumber = 'CaNo';
constexpr UInt32 kGeneral = 'GeIt';
// Belongs to the CD family without being one of its four keys, so it is the one item that family's
// submenu lists.
constexpr UInt32 kDiscTitle = 'CDTi';
// The role items of the column menus.
constexpr UInt32 kIGNR = CMetadataImporter::kIgnoredColumn;
// Taken from the importers' own constants, so the tests follow if a value changes there.
constexpr UInt32 kLNam = CMetadataImporter::kLibraryColumn;
constexpr UInt32 kFlNm = CMetadataImporter::kFilenameColumn;
// The four CD roles are also registered as items of the CD family, which is why its submenu has to
// leave them out.
constexpr UInt32 kDBdt = CCDMetadataImporter::kCDTrackIndexItemID;
constexpr UInt32 kDBdi = CCDMetadataImporter::kCDNameItemID;
constexpr UInt32 kDBtr = CCDMetadataImporter::kCDTrackItemID;
constexpr UInt32 kDBin = CCDMetadataImporter::kCDIndexItemID;

// The bytes are copied into the result within the one expression, so nothing depends on the C
// string afterwards.
inline std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// The result is UTF-8.
inline std::string sText(const QString& text)
{
    return text.toStdString();
}

inline void sWriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line ends, NULs and broken encodings just as the test gave them. An
    // existing file is replaced, and the stream closes on return, so the table is complete when an
    // importer opens it.
    std::ofstream stream(path, std::ios::binary);
    stream << bytes;
}

// Only names a file and does not create one, so it also serves for a path where nothing exists.
inline CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// The menu's item IDs in order (separators 0), hidden ones included.
inline std::vector<UInt32> sMenuIDs(const QMenu& menu)
{
    std::vector<UInt32> ids;
    for (const QAction* item : menu.actions())
        ids.push_back(item->isSeparator() ? 0 : item->data().toUInt());
    return ids;
}

// Base of the importer windows' test fixtures. GoogleTest makes a new object for each test, so
// libraries, registry and folder are never carried over.
class SMetadataImportTest : public testing::Test {
protected:
    // Runs once for each test suite built on this class, so a process with several suites calls
    // run() several times.
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    SMetadataImportTest()
    {
        // The database and the preferences outlive a test, so they are cleared here as well as in
        // the destructor, in case something else left entries behind.
        CDatabase::removeAllMediaAssetLibraries();
        clearSelections();
        // The menus list an item only if it is editable. Length, registered below without that
        // flag, covers the other case.
        UInt32 editable = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
        mRegistry.registerFamily('Tst1', CString("Sound"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        // Tempo goes in before Category on purpose of order: the menus must list them by title,
        // which a sorted registration would not show.
        mRegistry.registerItem('Tst1', CStringMetadataItem(kTempo, CString("Tempo"), CString("Sound Tempo"), editable));
        mRegistry.registerItem('Tst1', CStringMetadataItem(kCategory, CString("Category"), CString("Sound Category"),
                                                           editable));
        mRegistry.registerItem('Tst1', CStringMetadataItem(kReadOnly, CString("Length"), CString("Sound Length"),
                                                           CMetadataItem::kMetadataItemFlagDisplayable));
        mRegistry.registerFamily('Cat1', CString("Catalogue"), CMetadataRegistry::kFamilyMaskCatalogues);
        mRegistry.registerItem('Cat1', CStringMetadataItem(kCatalogNumber, CString("Catalog Number"),
                                                           CString("Catalogue Number"), editable));
        mRegistry.registerFamily('DBCD', CString("CD"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        // All four share the title "Key", so one that slipped into the submenu would be easy to
        // see.
        for (UInt32 key : {CCDMetadataImporter::kCDNameItemID, CCDMetadataImporter::kCDTrackIndexItemID,
                           CCDMetadataImporter::kCDTrackItemID, CCDMetadataImporter::kCDIndexItemID})
            mRegistry.registerItem('DBCD', CStringMetadataItem(key, CString("Key"), CString("CD Key"), editable));
        mRegistry.registerItem('DBCD', CStringMetadataItem(kDiscTitle, CString("Disc Title"), CString("CD Title"),
                                                           editable));
        // Its item has both flags, so if it stays out of the menus, that is due to its family and
        // not to the item.
        mRegistry.registerFamily('Gen1', CString("General"), CMetadataRegistry::kFamilyMaskGeneralInformation);
        mRegistry.registerItem('Gen1', CStringMetadataItem(kGeneral, CString("Format"), CString("General Format"),
                                                           editable));
    }
    ~SMetadataImportTest() override
    {
        // The derived fixture's windows are already gone at this point, while the folder, a member
        // of this class, still exists.
        CDatabase::removeAllMediaAssetLibraries();
        clearSelections();
    }
    static void clearSelections()
    {
        // The two identify-fields windows save under separate keys, so both are removed.
        CPreferences::remove(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref);
        CPreferences::remove(CDMetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref);
    }

    // The database owns the library returned.
    CMediaAssetLibrary* addLibrary(const char* name, CMediaAssetLibrary* parent = nullptr)
    {
        CDictionaryX form;
        form.setString(CString("name"), CString(name));
        if (parent != nullptr) {
            form.setString(CString("folderName"), CString(name));
            // The child's folder is made on disk before the library is added. Its path is the
            // parent's tree path plus the name, which works because every library here has a
            // folder of its own name.
            mFolder.make(sText(parent->getTreePath(nullptr, false, CString("/"))) + "/" + name);
            return parent->addChildLibrary(form, 0);
        }
        form.setString(CString("locationPath"), CString(mFolder.make(name).c_str()));
        return CDatabase::addMediaAssetLibrary(form, 0);
    }
    // Gives the asset a file name only. No sound file is written, so it serves for matching by
    // name and not for reading audio.
    CMediaAsset* addAsset(CMediaAssetLibrary* library, const char* filename)
    {
        auto* mediaAsset = new CMediaAsset(library);
        auto* info = new CFileMediaInfo(nullptr);
        info->setFilename(CString(filename));
        mediaAsset->addFileMediaInfo(info);
        return mediaAsset;
    }
    // With the default name each call overwrites the table before it, so an importer made earlier
    // then points at the new contents.
    std::string writeTable(const std::string& bytes, const std::string& name = "table.txt")
    {
        std::string path = mFolder.mPath + "/" + name;
        sWriteFile(path, bytes);
        return path;
    }
    // A job for the table (detected type), of the library, with that identification and library mode.
    std::unique_ptr<CMetadataImporter> makeImporter(const std::string& bytes, UInt32 identification = 0,
                                                    UInt32 libraryMode = 0, CMediaAssetLibrary* library = nullptr)
    {
        auto importer = std::make_unique<CMetadataImporter>(&mRegistry, nullptr, &mMatched);
        // The default library is added on first use and kept, so a test that makes many importers
        // still has a single "SFX" library.
        if (library == nullptr)
            library = (mDefaultLibrary != nullptr) ? mDefaultLibrary : (mDefaultLibrary = addLibrary("SFX"));
        TPtrArray<CMediaAssetLibrary*> libraries;
        libraries.add(library);
        importer->setMediaAssetLibraries(libraries);
        importer->setMediaAssetIdentification(identification);
        importer->setIncludeChildLibraries(libraryMode);
        // The table is written while the argument is evaluated, so the file exists before the
        // importer is given its path.
        importer->setSourceFile(sFileAt(writeTable(bytes)), 2);
        return importer;
    }

    // Declared first, so it is in place before the other members and is the last to go.
    SInstalledColorRegistry mColors;
    CMetadataRegistry mRegistry;
    STemporaryFolder mFolder{"MetadataImport"};
    CMediaAssetArray mMatched;
    CMediaAssetLibrary* mDefaultLibrary = nullptr;
};

// The records' pop-up titles and fields.
inline std::vector<std::string> sPopUpTitles(const IdentifyFieldsWindow& window)
{
    // Reads the text on the button and not the selected item, so it also works while the family
    // submenus are unbuilt.
    std::vector<std::string> titles;
    for (const auto& record : window.columnRecords())
        titles.push_back(sText(record->popUpButton()->text()));
    return titles;
}

// Gives the window's side of the choices, for comparison with the IDs stored in the importer.
inline std::vector<UInt32> sRecordIDs(const IdentifyFieldsWindow& window)
{
    std::vector<UInt32> ids;
    for (const auto& record : window.columnRecords())
        ids.push_back(record->metadataID());
    return ids;
}

} // namespace MetadataImportFixture
