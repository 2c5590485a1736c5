// The window that proposes the library file found in the user's Music folder: a message naming the application,
// the file's path, and the buttons to use it, to choose another file, or to cancel the import, whose actions the
// owner sets. Main thread only.

#pragma once

#include "QFWindow.h"

#include <functional>

class CFileX;
class QFPathControl;
class QLabel;
class QPushButton;

class ChooseITunesDatabaseWindow : public QFWindow {
public:
    ChooseITunesDatabaseWindow();

    // The message with the application's name in place of every "<APPNAME>", and the file's path.
    void setProposedFile(const CFileX& file);

    void setUseFoundAction(std::function<void()> action) { mUseFoundAction = std::move(action); }
    void setSelectOtherAction(std::function<void()> action) { mSelectOtherAction = std::move(action); }
    void setCancelAction(std::function<void()> action) { mCancelAction = std::move(action); }

    QLabel* message1TextField() const { return mMessage1TextField; }
    QFPathControl* pathControl() const { return mPathControl; }
    QPushButton* useFoundButton() const { return mUseFoundButton; }
    QPushButton* selectOtherButton() const { return mSelectOtherButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

private:
    QLabel* mMessage1TextField;
    QFPathControl* mPathControl;
    QPushButton* mUseFoundButton;
    QPushButton* mSelectOtherButton;
    QPushButton* mCancelButton;
    std::function<void()> mUseFoundAction = [] {};
    std::function<void()> mSelectOtherAction = [] {};
    std::function<void()> mCancelAction = [] {};
};
