/*
 * Runs the owner's search on Return or on a pick from the menu, both through search(), which files
 * the text before it calls the procedure. The recent strings are the state and the menu is only a
 * picture of them, rebuilt whenever it is asked for.
 */
#include "QFSearchField.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

QFSearchField::QFSearchField(QWidget* parent) :
        QLineEdit(parent), mMenu(new QMenu(this)),
        mMenuAction(addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition))
{
    setClearButtonEnabled(true);
    mMenuAction->setObjectName(QStringLiteral("searchFieldMenu"));
    QObject::connect(this, &QLineEdit::returnPressed, this, [this] { search(); });
    QObject::connect(mMenuAction, &QAction::triggered, this, [this] {
        getMenu().popup(mapToGlobal(rect().bottomLeft()));
    });
    rebuildMenu();
}

void QFSearchField::setMenuTitles(const SSearchFieldMenuTitles& titles)
{
    mTitles = titles;
    rebuildMenu();
}

QMenu& QFSearchField::getMenu()
{
    // Filing or clearing recent strings does not touch the menu, so it is brought up to date here,
    // before it is shown.
    rebuildMenu();
    return *mMenu;
}

void QFSearchField::search()
{
    QString searchText = text();
    if (searchText.isEmpty())
        return;
    fileRecentSearch(searchText);
    mSearchProc(searchText);
}

void QFSearchField::fileRecentSearch(const QString& text)
{
    // Removing first keeps each text once: searching for "a" with "b", "a" filed gives "a", "b".
    mRecentSearches.removeAll(text);
    mRecentSearches.prepend(text);
    while (mRecentSearches.size() > kMaximumRecentCount)
        mRecentSearches.removeLast();
}

void QFSearchField::rebuildMenu()
{
    // This also deletes the actions the menu owns, so pointers to earlier items must not be kept.
    mMenu->clear();
    QAction* clear = mMenu->addAction(mTitles.mClearRecents);
    clear->setObjectName(QStringLiteral("searchFieldClearText"));
    clear->setEnabled(!mRecentSearches.isEmpty());
    QObject::connect(clear, &QAction::triggered, this, [this] { clearRecentSearches(); });
    mMenu->addSeparator();
    QAction* title = mMenu->addAction(mTitles.mRecentsTitle);
    title->setObjectName(QStringLiteral("searchFieldRecentSearchesText"));
    title->setEnabled(false);
    if (mRecentSearches.isEmpty()) {
        QAction* none = mMenu->addAction(mTitles.mNoRecents);
        none->setObjectName(QStringLiteral("recentsMenuItemTitle"));
        none->setEnabled(false);
        return;
    }
    for (const QString& recent : mRecentSearches) {
        // Shown as it is: "&" is no mnemonic here.
        QAction* item = mMenu->addAction(QString(recent).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("recentSearch"));
        // The text is captured by value and without the doubled "&": search() reorders the list
        // that the loop's reference points into.
        QObject::connect(item, &QAction::triggered, this, [this, recent] {
            setText(recent);
            search();
        });
    }
}
