// The sheet that edits one split-file extension set of the registry in place: its channel count (field and spin
// box), the extension of each channel (a table, edited straight into the set) and the named channel arrangement of
// that count. OK (code 1) takes the chosen arrangement; Cancel (code 0) puts the set back as it was when the sheet
// opened. OK stays disabled while an extension is empty, holds "/" or NUL, or repeats another of the set ignoring
// case: such a set would write two channels into one file, or a file outside its folder. Main thread only.

#pragma once

#include "CDictionaryX.h"
#include "QFWindow.h"

#include <memory>

class CSplitAudioFileExtensionSet;
class ExtensionListModel;
class QComboBox;
class QFTableView;
class QLabel;
class QPushButton;
class QSpinBox;

class ExtensionListWindow : public QFWindow {
public:
    static constexpr int kCodeOK = 1;
    static constexpr int kCodeCancel = 0;

    explicit ExtensionListWindow(QWidget* parent = nullptr);
    ~ExtensionListWindow() override;

    // Not owned: a set of the registry that outlives the sheet.
    void setupWithSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set);
    void channelsChanged();
    void updateUI();
    void ok();
    void cancel();
    void reject() override;

    // Whether OK may take the set's extensions as they are.
    static bool areExtensionsUsable(const CSplitAudioFileExtensionSet& set);

    CSplitAudioFileExtensionSet* getSplitAudioFileExtensionSet() const { return mSplitAudioFileExtensionSet; }
    QLabel* getChannelsTextField() const { return mChannelsTextField; }
    QSpinBox* getChannelsStepper() const { return mChannelsStepper; }
    QFTableView* getTableView() const { return mTableView; }
    QComboBox* getChannelMapPopUpButton() const { return mChannelMapPopUpButton; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    void reloadTable();
    void updateOKButton();

    CSplitAudioFileExtensionSet* mSplitAudioFileExtensionSet = nullptr;
    CDictionaryX mOriginalInfo;
    std::unique_ptr<ExtensionListModel> mModel;
    QLabel* mChannelsTextField;
    QSpinBox* mChannelsStepper;
    QFTableView* mTableView;
    QComboBox* mChannelMapPopUpButton;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
    // Set while the controls show the set, whose values need not go back into it.
    bool mIsUpdating = false;
};
