// The action that writes the edited content back over the asset's own files, each in its own file type: every file
// is first written to a temporary file beside it, read back through a media-asset importer into a private
// library, and then all of them take their originals' places at once. Each original keeps a backup name until
// every file is in place; any failure puts all originals back and removes the temporaries, so the asset is never
// left half swapped. Only then does the library asset take the new files' descriptions and the edited markup.
// Not undoable; main thread only (the importer is a job of its own whose end, "Imp6", reaches handleEvent).

#pragma once

#include "CAudioEditAction.h"

class CFolderX;
class CMediaAsset;
class CMediaAssetProcessSettings;
struct CAudioEditActionCommitChangesInternals;

class CAudioEditActionCommitChanges : public CAudioEditAction {
public:
    // The folder holds the working asset's files; the library asset may be none (a session on a plain file).
    CAudioEditActionCommitChanges(CMediaAssetProcessSettings* settings, const CFolderX& folder,
                                  CMediaAsset* workingAsset, CMediaAsset* libraryAsset,
                                  SAudioEditActionContext* context);
    // Temporaries that were not swapped in go.
    ~CAudioEditActionCommitChanges() override;

    // "Imp6" starts the finishing step; every other event is not handled.
    SError handleEvent(const CEvent& event) override;

    // Tests: the n-th swap (from 1) fails; 0 for none.
    static void setFailingSwapForTesting(UInt32 swap);

private:
    CAudioEditActionCommitChangesInternals* mInternals;
};
