// The importer windows' strings tables are shipped whole: every key the windows and controllers ask is there.

#include "StringsTable.h"

#include <gtest/gtest.h>

namespace {

// The check runs both ways. Each listed key must be in its table, and the table must hold as many
// keys as are listed, so a string added to or removed from a table needs the same change here.
TEST(MetadataImportStringsTests, EveryAskedKeyIsInItsTable)
{
    struct SCase {
        const char* mTable;
        std::vector<const char*> mKeys;
    };
    // Keys such as "previewTitle" and "importButtonTitle" occur in both lists. The tables are
    // separate, so a key has to be present in each table that lists it.
    const SCase cases[] = {
            {"MetadataImporterUI",
             {"setupWindowTitle", "selectLibraryTitle", "includeChildLibrariesTitle", "thisLibraryTitle",
              "includeChildLibrariesRowTitle", "libraryTreePathSeparatorTitle", "slashSeparatorTitle",
              "backslashSeparatorTitle", "assetIdentificationTitle", "identificationFilenameTitle",
              "identificationCDNameTrackIndexAs1FieldTitle", "identificationCDNameTrackIndexAs3FieldsTitle",
              "templateFileTypeTitle", "tabDelimitedTitle", "commaSeparatedTitle", "generateTemplateButtonTitle",
              "selectFileButtonTitle", "cancelButtonTitle", "convertSetupMessage", "identifyFieldsWindowTitle",
              "messageFilename", "messageCDName_Track_Index", "messageCDNameTrackIndex", "messageLibraryFilename",
              "messageLibraryCDName_Track_Index", "messageLibraryCDNameTrackIndex", "importButtonTitle",
              "backButtonTitle", "previewTitle", "ignoreMenuItemText", "libraryNameMenuItemText",
              "childLibraryTreePathMenuItemText", "libraryTreePathMenuItemText", "libraryFolderPathMenuItemText",
              "filenameMenuItemText", "cdNameTrackIndexMenuItemText", "cdNameMenuItemText", "trackMenuItemText",
              "indexMenuItemText", "generateTemplateFilePrompt", "generateTemplateFileCSVTextFileDefaultFilename",
              "generateTemplateFileTabDelimitedTextFileDefaultFilename", "selectFileMessage", "selectFilePrompt",
              "confirmationMessageText", "confirmationInfoText", "confirmationButtonTitles",
              "noMediaAssetsMatchedMessageText", "noMediaAssetsMatchedInfoText", "noMediaAssetsMatchedButtonTitles",
              "progressWindowTitle", "totalAssetsProcessedTitle", "pauseButtonTitle", "resumeButtonTitle",
              "stopButtonTitle"}},
            {"CDMetadataImporterUI",
             {"identifyFieldsWindowTitle", "identifyFieldsMessage", "previewTitle", "importButtonTitle",
              "cancelButtonTitle", "ignoreMenuItemText", "cdNameMenuItemText", "trackMenuItemText", "indexMenuItemText",
              "progressWindowTitle", "totalAssetsProcessedTitle", "pauseButtonTitle", "resumeButtonTitle",
              "stopButtonTitle", "noMediaAssetRecordsFoundMessageText", "noMediaAssetRecordsFoundInfoText",
              "noMediaAssetRecordsFoundButtonTitles"}},
    };
    for (const SCase& test : cases) {
        const StringsTable& table = StringsTable::get(test.mTable);
        // A fault line of 0 is expected of a table that was read without a fault. The table's name
        // is added to the message because the loop covers both tables.
        EXPECT_EQ(table.getFaultLine(), 0U) << test.mTable;
        for (const char* key : test.mKeys)
            EXPECT_TRUE(table.hasKey(key)) << test.mTable << ": " << key;
        // This count works only while the keys of a list are distinct: a key listed twice would
        // pass hasKey both times but make the list one longer than the table. A missing key can
        // fail this line as well as the one above.
        EXPECT_EQ(table.getCount(), test.mKeys.size()) << test.mTable << " holds keys nobody asks";
    }
    // The C++ literal is a single backslash, so the table's text must come out of the reader as
    // exactly one character.
    EXPECT_EQ(StringsTable::get("MetadataImporterUI").getString(std::string("backslashSeparatorTitle")), "\\");
}

} // namespace
