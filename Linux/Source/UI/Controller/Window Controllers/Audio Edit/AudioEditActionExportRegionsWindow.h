// The regions sheet of an export: a table of the file's regions, each row a check box (whether the region is
// exported) and its name, both edited in the sheet's own arrays. OK, enabled while any box is on, writes the flags
// and names into the regions in order and ends with 1; Cancel ends with 0 and leaves the regions as they were. The
// model serves the rows as the table asks for them, so a file with thousands of regions opens at once. A name the
// user never edited stays as stored (it may not be valid UTF-8). Main thread only.

#pragma once

#include "AudioEditActionPropertiesWindow.h"
#include "CString.h"
#include "TableColumns.h"

#include <memory>
#include <string>
#include <vector>

class AudioEditActionExportRegionsWindow;
class CRegion;
class QFTableView;
struct SAudioEditActionExportRegionsUIInfo;
template <typename T> class TPtrArray;

// The table's rows over the sheet's arrays: the check-box column by its check state, any other column the name.
class AudioEditActionExportRegionsModel : public TableColumnsModel {
public:
    explicit AudioEditActionExportRegionsModel(AudioEditActionExportRegionsWindow& window);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The rows again after the sheet took new regions.
    void reload();

private:
    bool isIncludeColumn(const QModelIndex& index) const;

    AudioEditActionExportRegionsWindow& mWindow;
};

class AudioEditActionExportRegionsWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionExportRegionsUI";
    static constexpr const char* kIncludeInExportColumn = "includeInExport";
    static constexpr const char* kNameColumn = "name";

    explicit AudioEditActionExportRegionsWindow(QWidget* parent = nullptr);
    ~AudioEditActionExportRegionsWindow() override;

    // The request's markup outlives the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionExportRegionsUIInfo& request);

    int numberOfRowsInTableView() const;
    // The row's include flag (bool) for the check-box column, its name (text) for any other.
    QVariant objectValueForTableColumn(const std::string& column, int row) const;
    void setObjectValueForTableColumn(const QVariant& value, const std::string& column, int row);
    void updateUI();

    QFTableView* getTableView() const { return mTableView; }
    AudioEditActionExportRegionsModel* getModel() const { return mModel.get(); }

protected:
    void writeValues() override;

private:
    TPtrArray<CRegion*>* mRegionList = nullptr;
    std::vector<bool> mRegionIncludeInExportArray;
    std::vector<CString> mRegionNamesArray;
    std::unique_ptr<AudioEditActionExportRegionsModel> mModel;
    QFTableView* mTableView;
};
