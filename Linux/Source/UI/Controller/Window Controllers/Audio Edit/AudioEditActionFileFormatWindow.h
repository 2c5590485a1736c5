// The output format sheet of an export, an export of regions or a commit: the format chooser bound to the action's
// own file description, edited in place, with OK and Cancel. Unchanged bits, rates and channels are not offered,
// pulled rates are; a commit keeps each file's own type, so its type pop-up is disabled. Escape and the close box
// end it as Cancel. Main thread only.

#pragma once

#include "QFWindow.h"

class CFileMediaInfo;
class MediaFileFormatUIHelper;
class QPushButton;

class AudioEditActionFileFormatWindow : public QFWindow {
public:
    explicit AudioEditActionFileFormatWindow(QWidget* parent = nullptr);
    ~AudioEditActionFileFormatWindow() override;

    // The description has exactly one audio track and outlives the sheet's use of it.
    void setupWithFileMediaInfo(CFileMediaInfo& fileMediaInfo, bool fileTypeFixed);

    MediaFileFormatUIHelper& getMediaFileFormatUIHelper() const { return *mMediaFileFormatUIHelper; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    MediaFileFormatUIHelper* mMediaFileFormatUIHelper;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};
