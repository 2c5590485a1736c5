/*
 * Edits one extension set live: typed extensions and channel counts go into the set through the
 * registry at once, while the arrangement picked in the pop-up is written only by OK.
 * setupWithSplitAudioFileExtensionSet must come first; it takes a dictionary snapshot and then
 * fills the controls. Table edits come back through the model's callback, which rechecks the OK
 * button; spin box changes rebuild the table and the pop-up. Both exits let go of the set before
 * done() reports the code, and cancel first rebuilds the set from the snapshot.
 */
#include "ExtensionListWindow.h"

#include "CAudioTrackMediaInfo.h"
#include "CSplitAudioFileRegistry.h"
#include "PaneTexts.h"
#include "QFTableView.h"
#include "StringsTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr const char* kTable = "SplitAudioFileExtensionSets";
// A channel count is one byte of the channel-map code.
constexpr int kMaximumChannelCount = 255;

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

} // namespace

// One row per channel: its extension, edited in place.
class ExtensionListModel : public TableColumnsModel {
public:
    explicit ExtensionListModel(std::function<void()> edited) : mEdited(std::move(edited)) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column == 0)) ? createIndex(row, column)
                                                                                        : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The count is read from the set on every call, not cached. Without a set there are no
        // rows, and the row checks in data and setData then keep mSet from being dereferenced.
        return (parent.isValid() || (mSet == nullptr)) ? 0 : CSplitAudioFileRegistry::getChannelCount(*mSet);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (index.row() >= rowCount()) || ((role != Qt::DisplayRole) && (role != Qt::EditRole)))
            return {};
        return PaneTexts::toQString(CSplitAudioFileRegistry::getExtensionAtIndex(*mSet, (UInt32) index.row()));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable) : Qt::NoItemFlags;
    }
    // Takes any text, even an empty or repeated one. The set gets it first, then the view is told,
    // and mEdited comes last so that the window judges the set as it now stands.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || (index.row() >= rowCount()) || (role != Qt::EditRole))
            return false;
        CSplitAudioFileRegistry::setExtensionAtIndex(*mSet, (UInt32) index.row(),
                                                     PaneTexts::toCString(value.toString()));
        emit dataChanged(index, index);
        mEdited();
        return true;
    }
    // Also called with the set already shown, after its channel count changed: the reset makes the
    // view ask for the rows anew. A null set empties the table.
    void setSet(CSplitAudioFileExtensionSet* set)
    {
        beginResetModel();
        mSet = set;
        endResetModel();
    }

private:
    CSplitAudioFileExtensionSet* mSet = nullptr;
    std::function<void()> mEdited;
};

// The callback reaches mOKButton, which does not exist yet at this point; this works because it
// runs only from setData, once the controls are built.
ExtensionListWindow::ExtensionListWindow(QWidget* parent) :
        QFWindow(parent), mModel(std::make_unique<ExtensionListModel>([this] { updateOKButton(); }))
{
    setObjectName(QStringLiteral("ExtensionListWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(sLocalized("channelsLabel"), this), 0, 0);
    mChannelsTextField = new QLabel(this);
    mChannelsTextField->setObjectName(QStringLiteral("channelsTextField"));
    grid->addWidget(mChannelsTextField, 0, 1);
    mChannelsStepper = new QSpinBox(this);
    mChannelsStepper->setObjectName(QStringLiteral("channelsStepper"));
    // Raises the spin box's initial 0 to 1. valueChanged is connected further down, so no
    // channelsChanged follows from this.
    mChannelsStepper->setRange(1, kMaximumChannelCount);
    grid->addWidget(mChannelsStepper, 0, 2);
    grid->addWidget(new QLabel(sLocalized("channelMapLabel"), this), 1, 0);
    mChannelMapPopUpButton = new QComboBox(this);
    mChannelMapPopUpButton->setObjectName(QStringLiteral("channelMapPopUpButton"));
    grid->addWidget(mChannelMapPopUpButton, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    mTableView = new QFTableView(this);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->getTableColumns().addTableColumn(
            TableColumn{"extension", sLocalized("extensionColumnTitle").toStdString(), 160.0, false});
    mTableView->setModel(mModel.get());
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->hide();
    layout->addWidget(mTableView);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    mCancelButton = new QPushButton(sLocalized("cancelButtonTitle"), this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mOKButton = new QPushButton(sLocalized("okButtonTitle"), this);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    mOKButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);

    // Setup moves the spin box too. Without the flag that would run channelsChanged, which writes
    // the bare count as the channel map and so would lose the stored arrangement before updateUI
    // reads it.
    connect(mChannelsStepper, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        if (!mIsUpdating)
            channelsChanged();
    });
    connect(mOKButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    awakeFromNib();
}

// mModel is a member and is destroyed before the QWidget base deletes the child table, so the
// table has to be detached here.
ExtensionListWindow::~ExtensionListWindow()
{
    // The table's model goes before the table would ask it anything more.
    mTableView->setModel(nullptr);
}

void ExtensionListWindow::setupWithSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set)
{
    // Taken before any control can write to the set, since cancel restores the extensions from
    // this snapshot.
    mOriginalInfo = CSplitAudioFileRegistry::getExtensionSetAsDictionary(*set);
    mSplitAudioFileExtensionSet = set;
    mIsUpdating = true;
    mChannelsStepper->setValue(CSplitAudioFileRegistry::getChannelCount(*set));
    mIsUpdating = false;
    reloadTable();
    updateUI();
}

void ExtensionListWindow::reloadTable()
{
    mModel->setSet(mSplitAudioFileExtensionSet);
}

void ExtensionListWindow::channelsChanged()
{
    if (mSplitAudioFileExtensionSet == nullptr)
        return;
    // The spin box value becomes the whole code: 6 gives 0x0006, a count of six with nothing in
    // the high byte. An arrangement chosen earlier belonged to another count and is dropped.
    CSplitAudioFileRegistry::setChannelMap(*mSplitAudioFileExtensionSet, (UInt16) mChannelsStepper->value());
    reloadTable();
    updateUI();
}

// Shows the set without writing to it. The pop-up has no signal connected, so a choice made there
// stays in the control until ok reads it.
void ExtensionListWindow::updateUI()
{
    if (mSplitAudioFileExtensionSet == nullptr)
        return;
    UInt8 count = CSplitAudioFileRegistry::getChannelCount(*mSplitAudioFileExtensionSet);
    mChannelsTextField->setText(QString::number(count));
    mChannelMapPopUpButton->clear();
    for (const CString* name : CAudioTrackMediaInfo::sGetChannelMapNames(count, false))
        mChannelMapPopUpButton->addItem(PaneTexts::toQString(*name));
    QString current = PaneTexts::toQString(
            CAudioTrackMediaInfo::sGetChannelMapName(CSplitAudioFileRegistry::getChannelMap(*mSplitAudioFileExtensionSet)));
    // A map without a name, or with a name not in the list, gives -1; the first entry is then
    // shown, and OK goes on to take that one. With no names for this count the index stays -1 and
    // OK leaves the map alone.
    int index = current.isEmpty() ? -1 : mChannelMapPopUpButton->findText(current);
    mChannelMapPopUpButton->setCurrentIndex(((index < 0) && (mChannelMapPopUpButton->count() != 0)) ? 0 : index);
    updateOKButton();
}

// Stops at the first unusable extension. The insert of the case-folded text comes last and fails
// on a repeat: "L", "R" pass, while "L", "l" fail at index 1 because both fold to "l".
bool ExtensionListWindow::areExtensionsUsable(const CSplitAudioFileExtensionSet& set)
{
    std::set<QString> seen;
    UInt8 count = CSplitAudioFileRegistry::getChannelCount(set);
    for (UInt32 index = 0; index < count; index++) {
        QString extension = PaneTexts::toQString(CSplitAudioFileRegistry::getExtensionAtIndex(set, index));
        if (extension.isEmpty() || extension.contains(u'/') || extension.contains(QChar(u'\0')) ||
                !seen.insert(extension.toCaseFolded()).second)
            return false;
    }
    return true;
}

void ExtensionListWindow::updateOKButton()
{
    mOKButton->setEnabled((mSplitAudioFileExtensionSet != nullptr) &&
                          areExtensionsUsable(*mSplitAudioFileExtensionSet));
}

void ExtensionListWindow::ok()
{
    // ok is public and can be called without a click, so the button's state is tested again to bar
    // an unusable set.
    if ((mSplitAudioFileExtensionSet == nullptr) || !mOKButton->isEnabled())
        return;
    if (mChannelMapPopUpButton->count() != 0) {
        // The pop-up holds only names, so the code is looked up by text. Its low byte is the
        // count: a code ending in 0x06 is taken only for a set of six channels, and any other
        // leaves the map as it is.
        UInt16 channelMap = CAudioTrackMediaInfo::sGetChannelMapFromName(
                PaneTexts::toCString(mChannelMapPopUpButton->currentText()));
        // Of the same count, so every extension stays.
        if ((channelMap & 0xFF) == CSplitAudioFileRegistry::getChannelCount(*mSplitAudioFileExtensionSet))
            CSplitAudioFileRegistry::setChannelMap(*mSplitAudioFileExtensionSet, channelMap);
    }
    // Set and model are let go before done(), because its finished signal leads the receiver to
    // reload its list of sets.
    mSplitAudioFileExtensionSet = nullptr;
    mModel->setSet(nullptr);
    done(kCodeOK);
}

void ExtensionListWindow::cancel()
{
    // Without a set, setup never ran or the sheet has already ended; only the closing is left to
    // do.
    if (mSplitAudioFileExtensionSet != nullptr) {
        // The old values are assigned into the same object rather than a new one, as the caller
        // still holds a pointer to it.
        CSplitAudioFileExtensionSet original(mOriginalInfo, CSplitAudioFileRegistry::getChannelMap(
                                                                    *mSplitAudioFileExtensionSet));
        *mSplitAudioFileExtensionSet = original;
        // The registry keeps its sets sorted by channel count: the restored count takes its place again.
        CSplitAudioFileRegistry::setChannelMap(*mSplitAudioFileExtensionSet,
                                               CSplitAudioFileRegistry::getChannelMap(original));
        mSplitAudioFileExtensionSet = nullptr;
    }
    mModel->setSet(nullptr);
    done(kCodeCancel);
}

// QDialog sends Escape and the closing of the window here. Going through cancel restores the set,
// which the base's reject would not do.
void ExtensionListWindow::reject()
{
    cancel();
}
