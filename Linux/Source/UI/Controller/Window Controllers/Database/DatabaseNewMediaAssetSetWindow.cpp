/*
 * Lays out the window that asks for a new set's name and parent, and keeps its answer until the
 * caller reads it. The window listens to its own outline, whose selection becomes the parent,
 * while edits of the name field switch the Create button. It does not connect Create or Cancel:
 * whoever runs the window does that, and calls reset before each showing because the same window
 * serves again.
 */
#include "DatabaseNewMediaAssetSetWindow.h"

#include "CDatabaseUI.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 20;
constexpr int kWidth = 400;
constexpr int kOutlineHeight = 200;

QString sText(const char* key)
{
    return PaneTexts::toQString(
            StringsTable::getLocalizedString(CString(CDatabaseUI::kStringsTable), CString(key)));
}

QLabel* sLabel(const char* key, const char* name, QWidget* parent)
{
    auto* label = new QLabel(sText(key), parent);
    label->setObjectName(name);
    return label;
}

QPushButton* sButton(const char* key, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(sText(key), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

DatabaseNewMediaAssetSetWindow::DatabaseNewMediaAssetSetWindow() :
        mMediaAssetSetsOutlineView(new QFMediaAssetSetsOutlineView(this)),
        mNameTextField(new QLineEdit(this)),
        mCreateButton(sButton("newMediaAssetSetCreateButtonTitle", "createButton", this)),
        mCancelButton(sButton("newMediaAssetSetCancelButtonTitle", "cancelButton", this))
{
    setObjectName("DatabaseNewMediaAssetSetWindow");
    setWindowTitle(sText("newMediaAssetSetWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(sLabel("newMediaAssetSetNameTitle", "nameTitleTextField", this));
    mNameTextField->setObjectName("nameTextField");
    layout->addWidget(mNameTextField);
    layout->addWidget(sLabel("newMediaAssetSetParentTitle", "parentTitleTextField", this));
    mMediaAssetSetsOutlineView->setObjectName("mediaAssetSetsOutlineView");
    mMediaAssetSetsOutlineView->setMinimumHeight(kOutlineHeight);
    layout->addWidget(mMediaAssetSetsOutlineView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mCreateButton);
    layout->addLayout(buttons);
    setMinimumWidth(kWidth);

    // Smart sets hold no assets of their own, so none is a parent.
    mMediaAssetSetsOutlineView->setDisplaySmartMediaAssetSets(false);
    // The listener is this window, so the destructor has to take it back.
    mMediaAssetSetsOutlineView->setListener(this);
    QObject::connect(mNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChangeNotification(); });
    awakeFromNib();
}

DatabaseNewMediaAssetSetWindow::~DatabaseNewMediaAssetSetWindow()
{
    // The outline is a child widget, deleted by the base class only after this class's part is
    // gone. Clearing the listener first keeps it from calling into a half-destroyed window.
    mMediaAssetSetsOutlineView->setListener(nullptr);
}

void DatabaseNewMediaAssetSetWindow::reset()
{
    mMediaAssetSetsOutlineView->reloadAll();
    mMediaAssetSetsOutlineView->setSelectedMediaAssetSet(nullptr);
    // Cleared after the reload and the deselection, so that no selection callback sent by those
    // two calls can leave an old parent behind.
    mCurrentParentMediaAssetSet = nullptr;
    mNameTextField->clear();
    mNameTextField->setFocus();
    // Clearing a field that is already empty sends no textChanged. On the first showing nothing
    // else would disable Create, since buttons start out enabled.
    controlTextDidChangeNotification();
}

void DatabaseNewMediaAssetSetWindow::controlTextDidChangeNotification()
{
    bool hasName = !mNameTextField->text().isEmpty();
    mCreateButton->setEnabled(hasName);
    // Create is the default button only while it is enabled, so it answers Return only when there
    // is a name.
    mCreateButton->setDefault(hasName);
}

void DatabaseNewMediaAssetSetWindow::qfMediaAssetSetsOutlineViewMediaAssetSetSelected(QFMediaAssetSetsOutlineView&,
                                                                                     CMediaAssetSet* set)
{
    // The set is borrowed, not owned; the pointer is good only as long as the database keeps the
    // set.
    mCurrentParentMediaAssetSet = set;
}

void DatabaseNewMediaAssetSetWindow::qfMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(
        QFMediaAssetSetsOutlineView&, CMediaAssetSet*)
{
}
