// The two actions that write the edited content to new files through the conversion's file writer: the whole
// content to one file (or one mono file per channel), or every region marked for export to files of its own in a
// chosen folder. Both hear the content's fades, write the asset's metadata through the settings' metadata source,
// refuse to replace any of the edited asset's own files (links to them too) and ask before replacing other files.
// A name read from the markup always names a file directly inside the chosen folder. Neither is undoable; files
// already written stay when a later step fails; a file being replaced stays until its new one is whole.

#pragma once

#include "CAudioEditAction.h"

class CFileWriterFileInfos;
class CFolderX;
class CMediaAsset;
class CMediaAssetProcessSettings;
struct CAudioEditActionExportInternals;
struct CAudioEditActionExportRegionsInternals;

class CAudioEditActionExport : public CAudioEditAction {
public:
    // The settings' output format is edited by the format sheet. Without a source folder (the library folder of
    // the asset) the asset's files are not compared with the outputs.
    CAudioEditActionExport(CMediaAssetProcessSettings* settings, CMediaAsset* asset, const CFolderX* sourceFolder,
                           SAudioEditActionContext* context);
    ~CAudioEditActionExport() override;

private:
    CAudioEditActionExportInternals* mInternals;
};

class CAudioEditActionExportRegions : public CAudioEditAction {
public:
    // As the export: with a source folder no region's output may be one of the asset's files.
    CAudioEditActionExportRegions(CMediaAssetProcessSettings* settings, SAudioEditActionContext* context,
                                  CMediaAsset* asset, const CFolderX* sourceFolder);
    ~CAudioEditActionExportRegions() override;

    // The outputs of one region in the folder: its name made one valid file name (blanks kept), with "_<number>"
    // from number 2 on, each name within the file system's 255 bytes. False (nothing added) when the settings
    // split the channels and no extension set has the channel count.
    static bool addRegionOutputs(CFileWriterFileInfos& outputs, const CFolderX& folder, const CString& regionName,
                                 UInt32 number, const CMediaAssetProcessSettings& settings, UInt16 channels);

private:
    CAudioEditActionExportRegionsInternals* mInternals;
};
