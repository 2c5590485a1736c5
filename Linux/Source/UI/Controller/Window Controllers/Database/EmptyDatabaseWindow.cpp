/*
 * Lays out a fixed-size dialog in its constructor: a bold message and an informative text above a
 * column of five push buttons, with all wording taken from one strings table. It connects no
 * signals itself; whoever makes the window reaches the buttons through mButtons, where the index
 * is the choice.
 */
#include "EmptyDatabaseWindow.h"

#include "StringsTable.h"

#include <QLabel>
#include <QPushButton>

namespace {

const char* const kStringsTable = "EmptyDatabaseWindow";
// Each name is the button's object name and, with "ButtonTitle" added, its strings key:
// "skipImport" looks up "skipImportButtonTitle". The order must match the controller's array of
// actions.
const char* const kButtonNames[5] = {"importFolders", "importFromCD", "importDatabase", "importITunesLibrary",
        "skipImport"};

} // namespace

EmptyDatabaseWindow::EmptyDatabaseWindow()
{
    const StringsTable& strings = StringsTable::get(kStringsTable);
    setObjectName(QStringLiteral("EmptyDatabaseWindow"));
    setWindowTitle(QString::fromStdString(strings.getString(std::string("windowTitle"))));
    setFixedSize(460, 330);
    // The application's own grey, as every other window has it: a black prompt stood out as broken.
    setAutoFillBackground(true);

    QLabel* message = new QLabel(QString::fromStdString(strings.getString(std::string("messageText"))), this);
    message->setObjectName(QStringLiteral("messageText"));
    message->setGeometry(30, 24, 400, 44);
    message->setWordWrap(true);
    QFont font = message->font();
    font.setPointSize(13);
    font.setBold(true);
    message->setFont(font);
    QLabel* information = new QLabel(QString::fromStdString(strings.getString(std::string("informativeText"))), this);
    information->setObjectName(QStringLiteral("informativeText"));
    information->setGeometry(30, 72, 400, 36);
    information->setWordWrap(true);

    for (int index = 0; index < 5; index++) {
        QPushButton* button = new QPushButton(
                QString::fromStdString(strings.getString(std::string(kButtonNames[index]) + "ButtonTitle")), this);
        button->setObjectName(QString::fromLatin1(kButtonNames[index]));
        // Rows are 38 apart, the last set off by 12 more: tops at 124, 162, 200, 238 and 288, so
        // the skip button ends at 318 of the window's 330.
        button->setGeometry(80, 124 + (index * 38) + ((index == 4) ? 12 : 0), 300, 30);
        // Push buttons in a QDialog are auto-default unless told otherwise; without this, Return
        // could pick a way to import by accident.
        button->setAutoDefault(false);
        mButtons[index] = button;
    }
}
