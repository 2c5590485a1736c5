// The folder import's status window: the asset being imported (ImportAssetFields), the count of files taken so
// far, and Pause, Resume and Stop, whose actions go to the import's controller. It is fed the importer's progress
// events ('Imp5'); on building it hides the rows the importer preferences leave out. Main thread only.

#pragma once

#include "JobControlButtons.h"
#include "QFWindow.h"

#include <functional>

class CEvent;
class ImportAssetFields;
class QLabel;
class QPushButton;

class ImportUpdateFoldersFilesStatusWindow : public QFWindow, public JobControlButtons {
public:
    explicit ImportUpdateFoldersFilesStatusWindow(QWidget* parent = nullptr);

    // From the event's asset ('Imp4'), its text without an asset ('Imp2') and its count ('Imp6').
    void updateUIFromEvent(const CEvent& event);


    ImportAssetFields* assetFields() const { return mAssetFields; }
    QLabel* totalAssetsProcessedTextField() const { return mTotalAssetsProcessedTextField; }

private:
    ImportAssetFields* mAssetFields;
    QLabel* mTotalAssetsProcessedTextField;
};
