// The split-file extension sets editor of the preferences window: a table of every set of the registry (its
// channel arrangement, whether it is its count's default, its extensions) with new, edit and remove, and the sheet
// that edits one set. Edits go straight into the registry's sets; the preferences window stores them
// (commitChanges) or reads them again from the preference (cancelChanges). A new set whose sheet is cancelled
// goes again. Main thread only.

#pragma once

#include "ExtensionListWindow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CSplitAudioFileExtensionSet;
class ExtensionListWindow;
class QFTableView;
class QPushButton;
class QWidget;
class SplitAudioFileExtensionSetsModel;

class SplitAudioFileExtensionSetsViewController {
public:
    SplitAudioFileExtensionSetsViewController();
    ~SplitAudioFileExtensionSetsViewController();
    SplitAudioFileExtensionSetsViewController(const SplitAudioFileExtensionSetsViewController&) = delete;
    SplitAudioFileExtensionSetsViewController& operator=(const SplitAudioFileExtensionSetsViewController&) = delete;

    // Builds the view (owned by the controller; its host places it).
    QWidget* loadView();
    QWidget* getView() const { return mView; }

    void commitChanges();
    void cancelChanges();

    void newExtensionSet();
    // Also the table's double action; nothing without a selected row.
    void editExtensionSet();
    // Nothing without a selected row.
    void removeExtensionSet();
    void beginEditsForSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set);
    void tableViewSelectionDidChange();
    void reloadTable();

    QFTableView* getTableView() const { return mTableView; }
    QPushButton* getNewButton() const { return mNewButton; }
    QPushButton* getEditButton() const { return mEditButton; }
    QPushButton* getRemoveButton() const { return mRemoveButton; }
    // The sheet while it is open.
    ExtensionListWindow* getExtensionListWindow() const { return mExtensionListWindow; }

private:
    // -1 without a selection.
    int getSelectedRow() const;
    void extensionSetSheetDidEnd(int code);

    CSplitAudioFileExtensionSet* mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    QPointer<QWidget> mView;
    QFTableView* mTableView = nullptr;
    std::unique_ptr<SplitAudioFileExtensionSetsModel> mTableModel;
    QPushButton* mNewButton = nullptr;
    QPushButton* mEditButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
    QPointer<ExtensionListWindow> mExtensionListWindow;
};
