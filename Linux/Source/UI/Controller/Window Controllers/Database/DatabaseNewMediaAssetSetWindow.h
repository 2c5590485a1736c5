// The window that asks for a new set's name and parent: a name field, an outline of the database's regular sets
// (a selected set is the parent, none the top level) and Create, enabled while the name is not empty. Main thread
// only.

#pragma once

#include "QFMediaAssetSetsOutlineView.h"
#include "QFWindow.h"

class QLineEdit;
class QPushButton;

class DatabaseNewMediaAssetSetWindow : public QFWindow, public QFMediaAssetSetsOutlineViewListener {
public:
    DatabaseNewMediaAssetSetWindow();
    ~DatabaseNewMediaAssetSetWindow() override;

    // No parent, an empty name, Create disabled; the outline reloaded without a selection.
    void reset();
    void controlTextDidChangeNotification();
    CMediaAssetSet* currentParentMediaAssetSet() const { return mCurrentParentMediaAssetSet; }

    void qfMediaAssetSetsOutlineViewMediaAssetSetSelected(QFMediaAssetSetsOutlineView& outline,
                                                          CMediaAssetSet* set) override;
    void qfMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(QFMediaAssetSetsOutlineView& outline,
                                                               CMediaAssetSet* set) override;

    QFMediaAssetSetsOutlineView* getMediaAssetSetsOutlineView() const { return mMediaAssetSetsOutlineView; }
    QLineEdit* getNameTextField() const { return mNameTextField; }
    QPushButton* getCreateButton() const { return mCreateButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    CMediaAssetSet* mCurrentParentMediaAssetSet = nullptr;
    QFMediaAssetSetsOutlineView* mMediaAssetSetsOutlineView;
    QLineEdit* mNameTextField;
    QPushButton* mCreateButton;
    QPushButton* mCancelButton;
};
