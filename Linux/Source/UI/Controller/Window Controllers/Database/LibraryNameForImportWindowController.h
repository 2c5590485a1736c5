// The question asked before folders or a CD metadata file are imported: under which library name. The name field
// starts with the proposed name; the outline lists the database's top-level libraries (not their children). A
// name that equals a top-level library's (case-sensitive) selects it and offers Merge (when allowed) and Replace
// instead of New; a double-click on a library merges into it, or replaces it when Merge is not offered. Closing
// the window or Escape answers Cancel. Main thread only.

#pragma once

#include "CString.h"
#include "QFMediaAssetLibrariesOutlineView.h"

#include <memory>

class QFWindow;
class QLineEdit;
class QPushButton;

class LibraryNameForImportWindowController : public QFMediaAssetLibrariesOutlineViewListener {
public:
    enum : UInt32 { kAnswerNew = 0, kAnswerMerge = 1, kAnswerReplace = 2, kAnswerCancel = 3 };

    // Asks in a modal run; the name comes back as the field holds it, whatever the answer.
    static UInt32 runModalAndReturnUserChoiceWithLibraryName(CString& name, bool allowMerge);

    LibraryNameForImportWindowController();
    ~LibraryNameForImportWindowController() override;
    LibraryNameForImportWindowController(const LibraryNameForImportWindowController&) = delete;
    LibraryNameForImportWindowController& operator=(const LibraryNameForImportWindowController&) = delete;

    UInt32 runModal(CString& name, bool allowMerge);

    void newLibrary() { endModal(kAnswerNew); }
    void mergeLibrary() { endModal(kAnswerMerge); }
    void replaceLibrary() { endModal(kAnswerReplace); }
    void cancel() { endModal(kAnswerCancel); }
    void updateButtonsUI();

    void qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(QFMediaAssetLibrariesOutlineView& outline,
                                                                  CMediaAssetLibrary* library) override;
    void qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(QFMediaAssetLibrariesOutlineView& outline,
                                                                       CMediaAssetLibrary* library) override;

    QFWindow* getWindow() const { return mWindow.get(); }
    QFMediaAssetLibrariesOutlineView* getMediaAssetLibrariesOutlineView() const { return mOutlineView; }
    QLineEdit* getLibraryNameTextField() const { return mLibraryNameTextField; }
    QPushButton* getReplaceButton() const { return mReplaceButton; }
    QPushButton* getMergeButton() const { return mMergeButton; }
    QPushButton* getNewButton() const { return theNewButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    void endModal(UInt32 answer);
    static CMediaAssetLibrary* sFindTopLevelLibrary(const CString& name);

    std::unique_ptr<QFWindow> mWindow;
    QFMediaAssetLibrariesOutlineView* mOutlineView;
    QLineEdit* mLibraryNameTextField;
    QPushButton* mReplaceButton;
    QPushButton* mMergeButton;
    QPushButton* theNewButton;
    QPushButton* mCancelButton;
    bool mUpdatingMediaAssetLibrariesOutlineViewSelection = false;
    UInt32 mAnswer = kAnswerCancel;
};
