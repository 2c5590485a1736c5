// The option window of exporting one file per loop: the original file name and a delimiter, a text, and the
// loop's number or name as the outputs' names. OK writes back only the identifier row (a stored row the matrix
// lacks is kept). Cancel and OK end its modal run with 1 and 0. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "Format Settings/FormatSettingsWindow.h"

#include <QButtonGroup>
#include <QLineEdit>

class CMediaAssetProcessSettings;

class ExportLoopsSettingsWindow : public FormatSettingsWindow {
public:
    ExportLoopsSettingsWindow();

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;
    void includeOriginalFilenameChanged();

    QCheckBox* getIncludeOriginalFilenameCheckBox() const { return mIncludeOriginalFilenameCheckBox; }
    QLineEdit* getIncludeOriginalFilenameDelimiterTextField() const { return mIncludeOriginalFilenameDelimiterTextField; }
    QLineEdit* getTextTextField() const { return mTextTextField; }
    // Row 1 numbers the outputs, row 2 names them by their loops.
    QButtonGroup* getLoopIdentifierMatrix() const { return mLoopIdentifierMatrix; }

private:
    UInt32 mStoredRow = 0;
    QCheckBox* mIncludeOriginalFilenameCheckBox;
    QLineEdit* mIncludeOriginalFilenameDelimiterTextField;
    QLineEdit* mTextTextField;
    QButtonGroup* mLoopIdentifierMatrix;
};
