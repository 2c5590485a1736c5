// The two actions that fill a new session's working file: from a library asset (its one file, or its channel files
// read together) and from a plain audio or movie file, which first gives the working file its rate and channels.
// Both run one pipeline unit of work per step call, into the working file's pending blocks, and splice the result
// in at the end. Neither is undoable; the session starts them from its constructors.

#pragma once

#include "CAudioEditAction.h"

class CFileMediaInfo;
class CFileX;
class CMediaAsset;
struct CAudioEditActionImportAssetInternals;
struct CAudioEditActionImportFileInternals;

class CAudioEditActionImportAsset : public CAudioEditAction {
public:
    // A missing file of the asset: the cannot-find alert, then 'FILE' 1.
    CAudioEditActionImportAsset(CMediaAsset* asset, SAudioEditActionContext* context);
    ~CAudioEditActionImportAsset() override;

private:
    CAudioEditActionImportAssetInternals* mInternals;
};

class CAudioEditActionImportFile : public CAudioEditAction {
public:
    // The working asset receives the file's description; the output format (the session's) is filled with it.
    // A file no format accepts: the cannot-open alert, then 'AEAc' 1.
    CAudioEditActionImportFile(const CFileX& file, CMediaAsset* workingAsset, CFileMediaInfo* outputFormat,
                               SAudioEditActionContext* context);
    ~CAudioEditActionImportFile() override;

private:
    CAudioEditActionImportFileInternals* mInternals;
};
