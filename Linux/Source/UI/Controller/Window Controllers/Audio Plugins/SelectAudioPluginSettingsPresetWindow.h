// The sheet that picks the preset to update or remove: a tree of the application's presets, the user's preset
// files and the computer's, each section only when it has presets, the files under folder rows named as their
// folders below the section's top folder. Sections start open and folders closed; only presets are selected, and
// OK is enabled exactly while one is. OK ends the sheet with 1, Cancel (also Escape) with 0. The arrays are the
// settings window's: it tells the sheet before it frees their presets. Main thread only.

#pragma once

#include "OutlineViewDataSource.h"
#include "QFWindow.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPluginPreset;
class QFOutlineView;
class QPushButton;
template <typename T> class TPtrArray;

class SelectAudioPluginSettingsPresetWindow : public QFWindow, public OutlineViewDataSourceDelegate {
public:
    static constexpr int kConfirmReturnCode = 1;
    static constexpr int kCancelReturnCode = 0;
    // The rows' kinds.
    enum : uintptr_t {
        kApplicationSectionRow = 0, kUserSectionRow, kGlobalSectionRow, kUserFolderRow, kGlobalFolderRow, kPresetRow,
    };
    static constexpr const char* kPresetColumn = "preset";

    explicit SelectAudioPluginSettingsPresetWindow(QWidget* parent);
    ~SelectAudioPluginSettingsPresetWindow() override;

    // The root rows anew, nothing selected, OK off.
    void prepareUI(TPtrArray<CPluginPreset*>* applicationPresetsArray, TPtrArray<CPluginPreset*>* userPresetsArray,
                   TPtrArray<CPluginPreset*>* globalPresetsArray);
    // No rows and no presets, before the settings window frees them.
    void forgetPresets();
    // Null when no preset row is selected.
    CPluginPreset* selectedPluginPreset() const;
    void cancelSheet();
    void confirmSheet();

    QFOutlineView* getOutlineView() const { return mOutlineView; }
    OutlineViewDataSource& getOutlineViewDataSource() const { return *mOutlineViewDataSource; }
    QPushButton* getOKButton() const { return mOKButton; }

    UInt32 getAnsweredMessages() const override { return kReleaseItem; }
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;
    void releaseOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                          const SOutlineViewDataSourceItem& item) override;

private:
    // The presets and sub-folders that lie directly in the row's folder, in the order of their presets.
    void setOutlineViewDataSourceItemWithPresetsArray(SOutlineViewDataSourceItem& item,
                                                      const TPtrArray<CPluginPreset*>& presets, uintptr_t folderKind);
    void outlineViewSelectionDidChange();
    // Reading a preset file's folder is slow: each one is read once per preparation, not once per folder row.
    void indexPresetFolders(const TPtrArray<CPluginPreset*>& presets);

    QFOutlineView* mOutlineView;
    std::unique_ptr<OutlineViewDataSource> mOutlineViewDataSource;
    TPtrArray<CPluginPreset*>* mApplicationPresetsArray = nullptr;
    TPtrArray<CPluginPreset*>* mUserPresetsArray = nullptr;
    TPtrArray<CPluginPreset*>* mGlobalPresetsArray = nullptr;
    // The folder of each file preset below its section's top folder.
    std::unordered_map<const CPluginPreset*, std::vector<std::string>> mPresetFolders;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};
