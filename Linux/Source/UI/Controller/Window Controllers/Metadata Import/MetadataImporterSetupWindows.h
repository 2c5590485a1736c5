// The metadata importer's first step: for the database, the library, how its child libraries are named, the
// asset identification and the template type; for a convert session (whose libraries the controller set), only
// the template type. Each button configures the importer where it is this window's to do, then tells the
// controller.

#pragma once

#include "QFMediaAssetLibrariesOutlineView.h"
#include "QFWindow.h"

#include <vector>

class CMediaAssetLibrary;
class CMetadataImporter;
class MetadataImporterControllerStepWindow;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// Rows of radio buttons, one of them on.
class RadioMatrix : public QWidget {
public:
    RadioMatrix(const std::vector<QString>& titles, QWidget* parent);

    int selectedRow() const;
    void selectRow(int row);
    QRadioButton* buttonAtRow(int row) const { return mButtons.at((size_t) row); }
    QButtonGroup* group() const { return mGroup; }

private:
    QButtonGroup* mGroup;
    std::vector<QRadioButton*> mButtons;
};

// What both setup windows have: the template type, Cancel, Generate Template and Select File, each telling the
// controller (Escape and the close box cancel).
class MetadataImporterSetupWindow : public QFWindow {
public:
    // Neither is owned.
    void setMetadataImporterController(MetadataImporterControllerStepWindow* controller) { mController = controller; }
    virtual void setMetadataImporter(CMetadataImporter* metadataImporter) { mMetadataImporter = metadataImporter; }

    virtual void generateTemplateFile();
    virtual void selectFile();
    void cancel();

    RadioMatrix* templateFileTypeMatrix() const { return mTemplateFileTypeMatrix; }
    QPushButton* templateFileGenerateButton() const { return mTemplateFileGenerateButton; }
    QPushButton* selectFileButton() const { return mSelectFileButton; }

protected:
    explicit MetadataImporterSetupWindow(QWidget* parent);

    // The template row and the buttons, at the end of the layout.
    void addStepControls(QVBoxLayout& layout);
    CMetadataImporter* metadataImporter() const { return mMetadataImporter; }

private:
    CMetadataImporter* mMetadataImporter = nullptr;
    MetadataImporterControllerStepWindow* mController = nullptr;
    RadioMatrix* mTemplateFileTypeMatrix = nullptr;
    QPushButton* mTemplateFileGenerateButton = nullptr;
    QPushButton* mSelectFileButton = nullptr;
};

class MetadataImporterSetupForDatabaseWindow : public MetadataImporterSetupWindow,
                                               public QFMediaAssetLibrariesOutlineViewListener {
public:
    explicit MetadataImporterSetupForDatabaseWindow(QWidget* parent = nullptr);

    // Identification by file name again, then updateUI.
    void setMetadataImporter(CMetadataImporter* metadataImporter) override;
    CMediaAssetLibrary* selectedMediaAssetLibrary() const { return mSelectedMediaAssetLibrary; }

    void qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(QFMediaAssetLibrariesOutlineView& outline,
                                                                  CMediaAssetLibrary* library) override;
    void qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(QFMediaAssetLibrariesOutlineView& outline,
                                                                       CMediaAssetLibrary* library) override;

    void libraryIdentificationMethodChanged();
    // The switches act as one choice: the sender keeps its state, the other two go off.
    void assetIdentificationMethodChanged(QAbstractButton* sender);
    void configureMetadataImporter();
    void updateUI();
    // Both configure the importer first.
    void generateTemplateFile() override;
    void selectFile() override;

    QFMediaAssetLibrariesOutlineView* selectLibraryOutlineView() const { return mSelectLibraryOutlineView; }
    QLabel* includeChildLibrariesTitleTextField() const { return mSelectLibraryIncludeChildLibrariesTitleTextField; }
    RadioMatrix* includeChildLibrariesMatrix() const { return mSelectLibraryIncludeChildLibrariesMatrix; }
    QLabel* libraryTreePathSeparatorTitleTextField() const
    {
        return mSelectLibraryLibraryTreePathSeparatorTitleTextField;
    }
    RadioMatrix* libraryTreePathSeparatorMatrix() const { return mSelectLibraryLibraryTreePathSeparatorMatrix; }
    QCheckBox* identificationFilenameButton() const { return mMediaAssetIdentificationFilenameButton; }
    QCheckBox* identificationCDNameTrackIndexAs1FieldButton() const
    {
        return mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton;
    }
    QCheckBox* identificationCDNameTrackIndexAs3FieldsButton() const
    {
        return mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton;
    }
private:
    CMediaAssetLibrary* mSelectedMediaAssetLibrary = nullptr;
    QFMediaAssetLibrariesOutlineView* mSelectLibraryOutlineView;
    QLabel* mSelectLibraryIncludeChildLibrariesTitleTextField;
    RadioMatrix* mSelectLibraryIncludeChildLibrariesMatrix;
    QLabel* mSelectLibraryLibraryTreePathSeparatorTitleTextField;
    RadioMatrix* mSelectLibraryLibraryTreePathSeparatorMatrix;
    QCheckBox* mMediaAssetIdentificationFilenameButton;
    QCheckBox* mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton;
    QCheckBox* mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton;
};

// The controller configured the importer for the session's libraries.
class MetadataImporterSetupForAudioConvertSessionWindow : public MetadataImporterSetupWindow {
public:
    explicit MetadataImporterSetupForAudioConvertSessionWindow(QWidget* parent = nullptr);
};
