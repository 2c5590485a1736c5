// The borderless launch window: a title above the progress bar, the status line of the running action, and the
// product's copyright and version. It may become the key window although it has no frame.

#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class SplashScreenWindow : public QWidget {
public:
    SplashScreenWindow();

    QLabel* mProgressTitleTextField;
    QProgressBar* mProgressIndicator;
    QLabel* mProgressTextField;
    QLabel* mCopyrightTextField;
    QLabel* mVersionTextField;
};
