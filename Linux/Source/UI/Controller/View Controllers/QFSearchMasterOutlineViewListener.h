// What the search window does for its source list: show assets, and the commands on libraries and sets that need
// the window (sheets, the database's confirmations).

#pragma once

#include "CMediaAssetArray.h"

class CMediaAssetLibrary;
class CMediaAssetSet;
class QFSearchMasterOutlineView;

class QFSearchMasterOutlineViewListener {
public:
    virtual ~QFSearchMasterOutlineViewListener() = default;

    virtual void qfSearchMasterOutlineViewShowMediaAssets(QFSearchMasterOutlineView& view,
                                                          const CMediaAssetArray& mediaAssets) = 0;
    // The shown collection's content changed.
    virtual void qfSearchMasterOutlineViewUpdateShownMediaAssets(QFSearchMasterOutlineView& view) = 0;
    // The assets selected in the window's asset list.
    virtual CMediaAssetArray qfSearchMasterOutlineViewGetSelectedMediaAssets(QFSearchMasterOutlineView& view) = 0;
    virtual void qfSearchMasterOutlineViewUpdateMediaAssetLibraries(QFSearchMasterOutlineView& view,
                                                                    const TPtrArray<CMediaAssetLibrary*>& libraries) = 0;
    virtual void qfSearchMasterOutlineViewReconnectMediaAssetLibrary(QFSearchMasterOutlineView& view,
                                                                     CMediaAssetLibrary* library) = 0;
    virtual void qfSearchMasterOutlineViewRemoveMediaAssetLibraries(QFSearchMasterOutlineView& view,
                                                                    const TPtrArray<CMediaAssetLibrary*>& libraries) = 0;
    virtual void qfSearchMasterOutlineViewNewMediaAssetSet(QFSearchMasterOutlineView& view) = 0;
    virtual void qfSearchMasterOutlineViewNewMediaAssetSmartSet(QFSearchMasterOutlineView& view) = 0;
    virtual void qfSearchMasterOutlineViewEditMediaAssetSmartSet(QFSearchMasterOutlineView& view,
                                                                 CMediaAssetSet* smartSet) = 0;
    virtual void qfSearchMasterOutlineViewRemoveMediaAssetSets(QFSearchMasterOutlineView& view,
                                                               const TPtrArray<CMediaAssetSet*>& sets) = 0;
    // The list's sort order changed.
    virtual void qfSearchMasterOutlineViewUIChanged(QFSearchMasterOutlineView& view) = 0;
};
