// The first-run prompt's window: the application's grey, with the five ways to go on as buttons, in choice order.

#pragma once

#include <QDialog>

class QPushButton;

class EmptyDatabaseWindow : public QDialog {
public:
    EmptyDatabaseWindow();

    // By choice: import folders, from CD, a database, an iTunes library, skip.
    QPushButton* mButtons[5];
};
