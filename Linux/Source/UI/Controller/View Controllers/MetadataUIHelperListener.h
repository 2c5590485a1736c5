// What a table that shows metadata values through a MetadataUIHelper answers and hears: the window its editor
// sheets go on, the sheet showing and hiding, and an edit ready to be applied to the storages it chooses.

#pragma once

#include "CArray.h"

class CMetadataValueStorage;
class MetadataUIHelper;
class QWidget;

class MetadataUIHelperListener {
public:
    virtual ~MetadataUIHelperListener() = default;

    virtual QWidget* metadataUIHelperParentWindow(MetadataUIHelper& helper) = 0;
    // Before a sheet begins and once it ended, whatever its result.
    virtual void metadataUIHelperShowingSheet(MetadataUIHelper& helper) {}
    virtual void metadataUIHelperHidingSheet(MetadataUIHelper& helper) {}
    // A sheet ended with a change, over the storages of the row whose button was pressed: the listener applies it
    // (applyMetadataEditsToMetadataValueStorages) to the storages it chooses, reloads and reports.
    virtual void metadataUIHelper(MetadataUIHelper& helper,
                                  const TPtrArray<CMetadataValueStorage*>& metadataEditsPendingForMetadataValueStorages) = 0;
};
