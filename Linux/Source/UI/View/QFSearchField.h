// The search windows' search field: a line of text whose search runs when the user presses Return or picks one
// of the recent searches from the field's menu, never per keystroke. Each search files its text at the top of
// the window's recent strings (the last 10, newest first, a repeated text moved up; kept per field, not stored).
// The menu holds, in order, the clear item, a separator, the recent-searches title and the recent strings, its
// titles given by the owner. Main thread only.

#pragma once

#include <QLineEdit>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

struct SSearchFieldMenuTitles {
    QString mClearRecents;
    QString mRecentsTitle;
    // Shown, disabled, where the recent strings go while there are none.
    QString mNoRecents;
};

class QFSearchField : public QLineEdit {
public:
    static constexpr int kMaximumRecentCount = 10;

    explicit QFSearchField(QWidget* parent = nullptr);

    void setMenuTitles(const SSearchFieldMenuTitles& titles);
    // The owner's search, with the field's text.
    void setSearchProc(std::function<void(const QString& text)> proc) { mSearchProc = std::move(proc); }
    const QStringList& getRecentSearches() const { return mRecentSearches; }
    void clearRecentSearches() { mRecentSearches.clear(); }
    // The menu as it shows now.
    QMenu& getMenu();
    // Files the text and runs the search; an empty text does nothing.
    void search();

private:
    void fileRecentSearch(const QString& text);
    void rebuildMenu();

    SSearchFieldMenuTitles mTitles;
    QStringList mRecentSearches;
    std::function<void(const QString& text)> mSearchProc = [](const QString&) {};
    QMenu* mMenu;
    QAction* mMenuAction;
};
