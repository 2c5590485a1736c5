/*
 * Builds the tabbed preferences window once, empty, in the constructor; each showWindow() then
 * fills the controls from the stored values and OK writes them all back in one batch before the
 * rest of the program is notified. Plain controls hold their own unsaved state, while the column
 * outlines edit configurators, the hosted panes their own state and the rapid convert pane a
 * settings object, so Cancel has to revert the outlines and the first two panes. A click on a
 * column box travels from the cell delegate through the model to the data source, which calls back
 * setObjectValue() here.
 */
#include "PreferencesWindowController.h"

#include "CAudioConvertSession.h"
#include "CAudioDisplaySettings.h"
#include "CDatabase.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CMetadataItemViewInfoConfigurator.h"
#include "CNamingOption.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CSearchSession.h"
#include "DatabaseInterface.h"
#include "MediaAssetAudioWaveformViewController.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaInfosViewController.h"
#include "NSAlertAdditions.h"
#include "NamingOptionsViewController.h"
#include "OutlineViewModel.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFOutlineView.h"
#include "QFTableView.h"
#include "QFWindow.h"
#include "Rapid Convert/AudioRapidConvertWindowController.h"
#include "SettingsControlGroups.h"
#include "Split Files/SplitAudioFileExtensionSetsViewController.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The strings are the keys the values are stored under, so their spelling has to stay as it is:
// under a changed key the user's value would no longer be found. The second argument is the
// default, which also stands in for a stored index the pop-up does not have.
const SUInt32Pref kImportFinderCommentPref("importerImportFinderCommentFlag", 1);
const SUInt32Pref kImportErrorReportingModePref("importerErrorReportingMode", 2);
const SUInt32Pref kDisplayHelpPref("mediaFileBrowserDisplayHelp", 1);
// Kept in seconds, while the slider counts milliseconds: the default 0.25 appears as slider value
// 250.
const SFloat64Pref kReadAheadTimePref("coreAudioPlayerOutputUnitReadAheadBufferTimeSecs", 0.25);
const SUInt32Pref kSilentPref("converterSilent", 0);
const SUInt32Pref kProcessingInfoInCommentPref("converterProcessingInfoInFinderCommen", 0);
const SUInt32Pref kAutoBoundOutputFormatPref("converterAutoBoundOutputFormat", 1);
const SUInt32Pref kSplitFileNamingModePref("converterMakeFIlenamesConformToProtools", 0);
const SFloat32Pref kSampleRatePref("converterInternalProcessingSampleRate",
                                   PreferencesWindowController::kNoFixedSampleRate);
// The same key with another default: a value read differently through the two is no number.
const SFloat32Pref kSampleRateProbePref("converterInternalProcessingSampleRate", 0.0F);
const SUInt32Pref kDatabaseAnalyzePref("databaseAnalyzeAssetsInBackground", 1);
const SUInt32Pref kConvertAnalyzePref("convertAnalyzeImportedAssetsInBackground", 1);
const SUInt32Pref kConvertSaveAlertPref("convertDisplaySaveAlert", 1);

// In the order of the pop-up's items, since an item's index is the index here. The pop-up's last
// item has no entry: it means kNoFixedSampleRate. The rates are whole numbers a float holds
// exactly, which lets loadSampleRate() compare with ==.
constexpr float kSampleRates[] = {44100.0F, 48000.0F, 88200.0F, 96000.0F, 176400.0F, 192000.0F};
// The defaults of the values whose owners keep them.
constexpr UInt32 kDefaultTimeUnits = 0;
// Serves both double-click pop-ups when the owner's value is beyond their items.
constexpr UInt32 kDefaultListDoubleClickAction = 1;

constexpr int kWindowWidth = 780;
constexpr int kWindowHeight = 640;
constexpr double kNameColumnWidth = 300.0;
constexpr double kBoxColumnWidth = 80.0;

QString sText(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString(PreferencesWindowController::kStringsTable), CString(key)));
}

QCheckBox* sCheckBox(const char* name, const char* titleKey)
{
    auto* box = new QCheckBox(sText(titleKey));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The items are the table's comma-separated titles of the key.
QComboBox* sPopUpButton(const char* name, const char* itemsKey)
{
    auto* popUp = new QComboBox();
    popUp->setObjectName(QString::fromLatin1(name));
    // The index of an item is the value that is stored, so reordering the titles in the strings
    // table would change the meaning of stored settings, and a title cannot contain a comma. The
    // sample rate pop-up differs: its index picks from kSampleRates.
    popUp->addItems(sText(itemsKey).split(QLatin1Char(',')));
    return popUp;
}

// Shows a stored index, or the default when the pop-up has no such item: with three items and
// default 1, the value 2 selects item 2 and the value 7 selects item 1.
void sSelect(QComboBox& popUpButton, UInt32 value, UInt32 defaultValue)
{
    popUpButton.setCurrentIndex((int) ((value < (UInt32) popUpButton.count()) ? value : defaultValue));
}

UInt32 sSelectedIndex(const QComboBox& popUpButton)
{
    // currentIndex() is -1 when nothing is selected; cast directly, that would become 4294967295.
    return (UInt32) std::max(popUpButton.currentIndex(), 0);
}

QGroupBox* sGroup(const char* titleKey, QLayout* layout)
{
    auto* group = new QGroupBox(sText(titleKey));
    // Installing the layout also makes the group the parent of the widgets in it, so they are
    // deleted with it.
    group->setLayout(layout);
    return group;
}

// A parent view whose hosted view fills it.
QWidget* sParentView(const char* name)
{
    auto* view = new QWidget();
    view->setObjectName(QString::fromLatin1(name));
    (new QVBoxLayout(view))->setContentsMargins(0, 0, 0, 0);
    return view;
}

// The parent needs a layout already, as the ones from sParentView() have. The geometry is set at
// once so that the child has its size before the layout next runs, and show() is needed because Qt
// hides a widget whose parent changes.
void sEmbed(QWidget& child, QWidget& parent)
{
    child.setParent(&parent);
    child.setGeometry(parent.rect());
    parent.layout()->addWidget(&child);
    child.show();
}

// A hosted pane's view made anew, the previous one going first (the pane's controller keeps only its last).
template <typename T> void sReloadHostedView(T& controller, QWidget& parent)
{
    // Deleting the old view also takes it out of the parent's layout, so the parent holds one view
    // at a time. loadView() has to return a view, since its result is dereferenced.
    delete controller.getView();
    sEmbed(*controller.loadView(), parent);
}

// A stored rate that is not a number (another type, NaN) is repaired by OK even when the pop-up was not touched.
bool sIsStoredSampleRateUnsound()
{
    // A missing key has to be ruled out first: it would read as the two different defaults and
    // look unsound.
    if (!CPreferences::contains(kSampleRatePref, CString()))
        return false;
    // A stored 48000 reads as 48000 through both and is sound. A value of another type gives each
    // preference's own default, so the two differ, and a NaN differs even from itself.
    return CPreferences::getFloat32(kSampleRatePref, CString()) !=
            CPreferences::getFloat32(kSampleRateProbePref, CString());
}

// The outline's data source keeps rows as untyped pointers. They have to be stored as exactly this
// type, because sRow() casts them straight back, and they stay owned by the configurators, which
// must outlive the rows shown.
std::vector<void*> sRowsOf(const CMetadataItemViewInfoConfigurators& configurators)
{
    std::vector<void*> rows;
    for (CMetadataItemViewInfoConfigurator* configurator : configurators)
        rows.push_back(configurator);
    return rows;
}

// Once the outline has its model: the names take what the two boxes leave.
void sFitColumns(QFOutlineView& outline)
{
    // The loop runs over the header's sections, which come from the model; before there is a model
    // the box columns would not get their widths. The stretch of the last section is switched off
    // because it would widen the searched column instead of the names.
    QHeaderView& header = *outline.header();
    header.setStretchLastSection(false);
    header.setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header.count(); column++) {
        header.setSectionResizeMode(column, QHeaderView::Fixed);
        header.resizeSection(column, (int) kBoxColumnWidth);
    }
}

// Gives the configurator behind an outline item, undoing the conversion in sRowsOf(). Null for no
// item and for an item that carries no row, so callers test the result.
CMetadataItemViewInfoConfigurator* sRow(const SOutlineViewDataSourceItem* item)
{
    return (item != nullptr) ? static_cast<CMetadataItemViewInfoConfigurator*>(item->mItem) : nullptr;
}

// The cells of a column outline: the row's name, and for the two state columns a three-state box (none, some, all)
// where the row has that state, a click or Space on it going to the data source as the new Boolean value.
class CColumnCell : public QStyledItemDelegate {
public:
    // The outline becomes the parent and so deletes the cell delegate; setItemDelegate() alone
    // does not take ownership. The event filter is installed on the outline itself because key
    // presses go to the view, not to its cells.
    explicit CColumnCell(QFOutlineView& outline) : QStyledItemDelegate(&outline), mOutline(outline)
    {
        outline.setItemDelegate(this);
        outline.installEventFilter(this);
    }

    // Draws in two passes: the style first draws the cell as an ordinary item, with selection and
    // background, and then the check box goes on top where the cell has a state. Only the name
    // column keeps its text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        QStyle* style = (option.widget != nullptr) ? option.widget->style() : QApplication::style();
        bool isName = getColumn(index) == PreferencesWindowController::kNameColumn;
        if (!isName)
            background.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
        TOptional<UInt32> state = getState(index);
        if (isName || !state.hasValue())
            return;
        QStyleOptionButton box;
        if (option.widget != nullptr)
            box.initFrom(option.widget);
        // Has to follow initFrom(), which sets the rectangle to that of the whole widget.
        box.rect = getBoxRect(option);
        box.state |= QStyle::State_Enabled;
        // Mixed maps to the style's no-change look, so a group with some of its items on differs
        // from both a full and an empty one.
        box.state |= (*state == CMetadataItemViewInfoConfigurator::kStateAll) ? QStyle::State_On :
                (*state == CMetadataItemViewInfoConfigurator::kStateMixed) ? QStyle::State_NoChange :
                                                                             QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The press on a box is consumed without a change and the release toggles, so one click
        // flips the box once. Returning false leaves the event to the view, as for a click beside
        // the box or on a cell without one.
        bool isRelease = event->type() == QEvent::MouseButtonRelease;
        if ((!isRelease && (event->type() != QEvent::MouseButtonPress)) || !getState(index).hasValue())
            return false;
        // The event type was checked above, which is what makes this cast valid.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->button() != Qt::LeftButton) || !getBoxRect(option).contains(mouse->position().toPoint()))
            return false;
        if (isRelease)
            toggle(*model, index);
        return true;
    }

    // Space is left alone by the application's lists: here it toggles the current row's box, the searched one
    // when that cell is current and the displayed one otherwise. The cells have no editors, so the base class's
    // editor handling never applies to the outline.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched != &mOutline) || (event->type() != QEvent::KeyPress) ||
            (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space))
            return false;
        // From here on Space is consumed whether or not a box changes, so the outline never
        // handles the key itself.
        QModelIndex current = mOutline.currentIndex();
        if (!current.isValid())
            return true;
        const char* column = (getColumn(current) == PreferencesWindowController::kSearchedColumn) ?
                PreferencesWindowController::kSearchedColumn : PreferencesWindowController::kDisplayedColumn;
        // The column is looked up by identifier, not by a fixed position. With the name cell
        // current this yields the displayed cell; with the searched cell of a row that is not
        // searchable current, the cell has no state and nothing is toggled.
        QModelIndex cell = current.siblingAtColumn(mOutline.getTableColumns().getIndexOfColumn(column));
        if (getState(cell).hasValue())
            toggle(*mOutline.model(), cell);
        return true;
    }

private:
    // Needs a valid index, since the model is taken from it. getState() meets this by asking
    // getRow() first, which answers null for an invalid index.
    static const std::string& getColumn(const QModelIndex& index)
    {
        return static_cast<const OutlineViewModel*>(index.model())->getColumnIdentifier(index.column());
    }

    static CMetadataItemViewInfoConfigurator* getRow(const QModelIndex& index)
    {
        if (!index.isValid())
            return nullptr;
        // Two steps lead from the cell to its row: the model gives the outline's item for the
        // index, and the data source class gives its own item for that one. The cast relies on the
        // outline using an OutlineViewModel directly, with no proxy model between.
        OutlineViewItem* item = static_cast<const OutlineViewModel*>(index.model())->itemForIndex(index);
        return sRow(OutlineViewDataSource::outlineViewDataSourceItemForOutlineViewItem(item));
    }

    // The state the cell's box shows; none for a cell without a box.
    static TOptional<UInt32> getState(const QModelIndex& index)
    {
        // Fetched before the column, because a null row also covers the invalid index that
        // getColumn() could not take.
        CMetadataItemViewInfoConfigurator* row = getRow(index);
        if (row == nullptr)
            return TOptional<UInt32>();
        const std::string& column = getColumn(index);
        if (column == PreferencesWindowController::kDisplayedColumn)
            return TOptional<UInt32>(row->getDisplayedState());
        if ((column == PreferencesWindowController::kSearchedColumn) && row->isSearchable())
            return TOptional<UInt32>(row->getSearchedState());
        return TOptional<UInt32>();
    }

    // Callers check first that the cell has a state, as it is dereferenced here. The new value
    // goes through the model, not straight to the row, so that it reaches setObjectValue() and
    // with it the check that something is still searched.
    static void toggle(QAbstractItemModel& model, const QModelIndex& index)
    {
        // A mixed box turns on, as a click on a mixed check box does.
        model.setData(index, *getState(index) != CMetadataItemViewInfoConfigurator::kStateAll, Qt::EditRole);
    }

    // Painting and hit testing both take the box's place from here, so the area that reacts is the
    // one drawn.
    static QRect getBoxRect(const QStyleOptionViewItem& option)
    {
        QStyle* style = (option.widget != nullptr) ? option.widget->style() : QApplication::style();
        QStyleOptionButton box;
        // Only the size of this rectangle counts, as the next step centres it in the cell: a box
        // 16 wide in a cell that starts at 300 and is 80 wide starts at 332.
        QRect rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        rect.moveCenter(option.rect.center());
        return rect;
    }

    // The outline owns this delegate as its child, so the reference holds for as long as the
    // delegate is used.
    QFOutlineView& mOutline;
};

} // namespace

// The window's ways out without OK (Escape, the close box) are Cancel.
class PreferencesWindowController::CPreferencesWindow : public QFWindow {
public:
    explicit CPreferencesWindow(PreferencesWindowController& controller) : mController(controller) {}

    // Qt calls this for Escape and the close box. Going through the controller makes those ways
    // out revert the panes and outlines too, not just hide the window.
    void reject() override { mController.closeWindow(); }
    // Ends the window through the base class. closeWindow() has to use this one, since reject()
    // would call it again without end.
    void endCancelled() { QFWindow::reject(); }

private:
    PreferencesWindowController& mController;
};

// Reads no preference: the controls stay unfilled until showWindow(). The column outlines receive
// the functions that fetch their settings, which are first called when an outline is loaded. The
// window only keeps the reference to the controller while it is being constructed.
PreferencesWindowController::PreferencesWindowController() :
        mSearchColumns(getSearchColumnSettings),
        mConvertColumns(getConvertColumnSettings),
        mGeneralSplitAudioFileExtensionSetsViewController(
                std::make_unique<SplitAudioFileExtensionSetsViewController>()),
        mGeneralNamingOptionsViewController(std::make_unique<NamingOptionsViewController>()),
        mRapidConvertMediaAssetProcessSettingsViewController(
                std::make_unique<MediaAssetProcessSettingsViewController>()),
        mWindow(new CPreferencesWindow(*this))
{
    buildWindow();
}

PreferencesWindowController::~PreferencesWindowController()
{
    // The data sources let their outlines go, and the panes' controllers their views, before the window goes.
    mSearchColumns.mDataSource.reset();
    mConvertColumns.mDataSource.reset();
    mRapidConvertMediaAssetProcessSettingsViewController.reset();
    mGeneralNamingOptionsViewController.reset();
    mGeneralSplitAudioFileExtensionSetsViewController.reset();
    // The window has no parent, so it is deleted here, and with it go the tabs, controls, outlines
    // and cell delegates it owns.
    delete mWindow;
}

PreferencesWindowController::SColumnOutline::SColumnOutline(CMetadataItemViewInfos* (*columnSettings)()) :
        mColumnSettings(columnSettings)
{
}

// Defaulted here, where the pointed-to types are complete, as unique_ptr needs them to be to
// delete what it holds.
PreferencesWindowController::SColumnOutline::~SColumnOutline() = default;

QFWindow& PreferencesWindowController::getWindow() const
{
    return *mWindow;
}

// Building

void PreferencesWindowController::buildWindow()
{
    mWindow->setObjectName(QString::fromLatin1(kNibName));
    mWindow->setWindowTitle(sText("windowTitle"));
    mTabView = new QTabWidget(mWindow);
    mTabView->setObjectName(QStringLiteral("tabView"));
    mTabView->addTab(buildGeneralTab(), sText("generalTabTitle"));
    mTabView->addTab(buildDatabaseTab(), sText("databaseTabTitle"));
    // The null last argument means no extra controls below the outline and also selects the
    // explanation text for the search tab.
    mTabView->addTab(buildColumnsTab(mSearchColumns, "searchOutlineView", nullptr), sText("searchTabTitle"));
    mConvertAnalyzeImportedAssetsCheckBox =
            sCheckBox("convertAnalyzeImportedAssetsCheckBox", "convertAnalyzeImportedAssetsTitle");
    mConvertDisplayAlertForUnsavedChangesCheckBox =
            sCheckBox("convertDisplayAlertForUnsavedChangesCheckBox", "convertDisplayAlertForUnsavedChangesTitle");
    auto* convertBoxes = new QWidget();
    auto* convertBoxesLayout = new QVBoxLayout(convertBoxes);
    convertBoxesLayout->setContentsMargins(0, 0, 0, 0);
    convertBoxesLayout->addWidget(mConvertAnalyzeImportedAssetsCheckBox);
    convertBoxesLayout->addWidget(mConvertDisplayAlertForUnsavedChangesCheckBox);
    mTabView->addTab(buildColumnsTab(mConvertColumns, "convertOutlineView", convertBoxes), sText("convertTabTitle"));
    mTabView->addTab(buildRapidConvertTab(), sText("rapidConvertTabTitle"));
    // A tab's identifier is its page's name.
    const char* const identifiers[] = {"general", "database", "search", "convert", "rapidConvert"};
    // The names are given by position, so the array above has to follow the order of the addTab()
    // calls and needs an entry for each of them; a further tab without a name would read past its
    // end.
    for (int index = 0; index < mTabView->count(); index++)
        mTabView->widget(index)->setObjectName(QString::fromLatin1(identifiers[index]));

    mCancelButton = new QPushButton(sText("cancelButtonTitle"), mWindow);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mCancelButton->setAutoDefault(false);
    mOkButton = new QPushButton(sText("okButtonTitle"), mWindow);
    mOkButton->setObjectName(QStringLiteral("okButton"));
    mOkButton->setDefault(true);
    // With the window as context object these connections end when it is deleted, so the captured
    // controller is not called through them after that.
    QObject::connect(mCancelButton, &QPushButton::clicked, mWindow, [this] { closeWindow(); });
    QObject::connect(mOkButton, &QPushButton::clicked, mWindow, [this] { closeWindowAndSaveChanges(); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOkButton);

    // Ctrl+W is the close command, validated as the menu's close item is.
    auto* closeItem = new QAction(mWindow);
    closeItem->setObjectName(QString::fromLatin1(kCloseWindowAction));
    closeItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    closeItem->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closeItem, &QAction::triggered, mWindow, [this, closeItem] {
        if (validateMenuItem(*closeItem))
            closeWindow();
    });
    mWindow->addAction(closeItem);

    auto* layout = new QVBoxLayout(mWindow);
    layout->addWidget(mTabView, 1);
    layout->addLayout(buttons);
    mWindow->resize(kWindowWidth, kWindowHeight);
    mWindow->awakeFromNib();
    // Set once the window is complete, since validation asks this controller for the close item's
    // title and state.
    mWindow->setMenuValidator(this);
}

QWidget* PreferencesWindowController::buildGeneralTab()
{
    // The controls start without a parent. They get one as their layout is set on a group and the
    // group is added to the tab, so in the end the window owns them and the members are plain
    // pointers.
    mGeneralImportSpotlightCommentsCheckBox =
            sCheckBox("generalImportSpotlightCommentsCheckBox", "importSpotlightCommentsTitle");
    mGeneralImportErrorReportingPopUpButton =
            sPopUpButton("generalImportErrorReportingPopUpButton", "importErrorReportingItems");
    auto* importLayout = new QFormLayout();
    importLayout->addRow(mGeneralImportSpotlightCommentsCheckBox);
    importLayout->addRow(sText("importErrorReportingTitle"), mGeneralImportErrorReportingPopUpButton);

    mGeneralDisplayTimeReferencePopUpButton =
            sPopUpButton("generalDisplayTimeReferencePopUpButton", "displayTimeReferenceItems");
    mGeneralDisplayHelpInAssetListCheckBox =
            sCheckBox("generalDisplayHelpInAssetListCheckBox", "displayHelpInAssetListTitle");
    auto* displayLayout = new QFormLayout();
    displayLayout->addRow(sText("displayTimeReferenceTitle"), mGeneralDisplayTimeReferencePopUpButton);
    displayLayout->addRow(mGeneralDisplayHelpInAssetListCheckBox);

    mGeneralEditingDoubleClickInAssetListPopUpButton =
            sPopUpButton("generalEditingDoubleClickInAssetListPopUpButton", "doubleClickInAssetListItems");
    mGeneralEditingDoubleClickInOtherListsPopUpButton =
            sPopUpButton("generalEditingDoubleClickInOtherListsPopUpButton", "doubleClickInOtherListsItems");
    auto* editingLayout = new QFormLayout();
    editingLayout->addRow(sText("doubleClickInAssetListTitle"), mGeneralEditingDoubleClickInAssetListPopUpButton);
    editingLayout->addRow(sText("doubleClickInOtherListsTitle"), mGeneralEditingDoubleClickInOtherListsPopUpButton);

    mGeneralPlaybackReadAheadBufferSizeSlider = new QSlider(Qt::Horizontal);
    mGeneralPlaybackReadAheadBufferSizeSlider->setObjectName(
            QStringLiteral("generalPlaybackReadAheadBufferSizeSlider"));
    mGeneralPlaybackReadAheadBufferSizeSlider->setRange(kReadAheadMinimum, kReadAheadMaximum);
    // In milliseconds: an arrow key moves the value by 0.01 s, the smallest change the two
    // decimals of the label can show, and a page step by 0.1 s.
    mGeneralPlaybackReadAheadBufferSizeSlider->setSingleStep(10);
    mGeneralPlaybackReadAheadBufferSizeSlider->setPageStep(100);
    mGeneralPlaybackReadAheadBufferSizeTextField = new QLabel();
    mGeneralPlaybackReadAheadBufferSizeTextField->setObjectName(
            QStringLiteral("generalPlaybackReadAheadBufferSizeTextField"));
    mGeneralPlaybackReadAheadBufferSizeTextField->setMinimumWidth(48);
    QObject::connect(mGeneralPlaybackReadAheadBufferSizeSlider, &QSlider::valueChanged, mWindow,
                     [this] { generalPlaybackReadAheadBufferSizeSliderChanged(); });
    auto* readAhead = new QHBoxLayout();
    readAhead->addWidget(mGeneralPlaybackReadAheadBufferSizeSlider, 1);
    readAhead->addWidget(mGeneralPlaybackReadAheadBufferSizeTextField);
    auto* playbackLayout = new QFormLayout();
    playbackLayout->addRow(sText("readAheadBufferSizeTitle"), readAhead);

    mGeneralProcessingLogErrorsAndContinueProcessingCheckBox =
            sCheckBox("generalProcessingLogErrorsAndContinueProcessingCheckBox", "logErrorsAndContinueTitle");
    mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox = sCheckBox(
            "generalProcessingPutProcessingInfoInSpotlightCommentsCheckBox", "processingInfoInCommentsTitle");
    mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox = sCheckBox(
            "generalProcessingAutomaticallyMakeOutputFormatValidCheckBox", "makeOutputFormatValidTitle");
    mGeneralProcessingSplitFilesNamingPopUpButton =
            sPopUpButton("generalProcessingSplitFilesNamingPopUpButton", "splitFilesNamingItems");
    mGeneralProcessingSampleRatePopUpButton =
            sPopUpButton("generalProcessingSampleRatePopUpButton", "sampleRateItems");
    // activated() is sent for the user's picks only, not for setCurrentIndex(), so filling the
    // pop-up does not count as a choice. Picking the item already shown does count, which lets the
    // user replace a stored rate the pop-up cannot show.
    QObject::connect(mGeneralProcessingSampleRatePopUpButton, &QComboBox::activated, mWindow,
                     [this] { mIsSampleRateChosen = true; });
    auto* processingLayout = new QFormLayout();
    processingLayout->addRow(mGeneralProcessingLogErrorsAndContinueProcessingCheckBox);
    processingLayout->addRow(mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox);
    processingLayout->addRow(mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox);
    processingLayout->addRow(sText("splitFilesNamingTitle"), mGeneralProcessingSplitFilesNamingPopUpButton);
    processingLayout->addRow(sText("sampleRateTitle"), mGeneralProcessingSampleRatePopUpButton);

    auto* left = new QVBoxLayout();
    left->addWidget(sGroup("importGroupTitle", importLayout));
    left->addWidget(sGroup("displayGroupTitle", displayLayout));
    left->addWidget(sGroup("editingGroupTitle", editingLayout));
    left->addWidget(sGroup("playbackGroupTitle", playbackLayout));
    left->addWidget(sGroup("processingGroupTitle", processingLayout));
    left->addStretch();

    mGeneralSplitAudioFileExtensionSetsParentView = sParentView("generalSplitAudioFileExtensionSetsParentView");
    mGeneralNamingOptionsParentView = sParentView("generalNamingOptionsParentView");
    auto* extensionsLayout = new QVBoxLayout();
    extensionsLayout->addWidget(mGeneralSplitAudioFileExtensionSetsParentView);
    auto* namingLayout = new QVBoxLayout();
    namingLayout->addWidget(mGeneralNamingOptionsParentView);
    auto* right = new QVBoxLayout();
    right->addWidget(sGroup("splitFileExtensionSetsGroupTitle", extensionsLayout), 1);
    right->addWidget(sGroup("namingOptionsGroupTitle", namingLayout), 1);

    auto* tab = new QWidget();
    auto* layout = new QHBoxLayout(tab);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return tab;
}

QWidget* PreferencesWindowController::buildDatabaseTab()
{
    auto* titles = new QGridLayout();
    // The fields fill the first half from top to bottom and then the second, each taking a label
    // column and a field column. With ten fields there are five rows, and index 7 lands in row 2,
    // label in column 2 and field in column 3. An odd count would spill its last field into a
    // third pair.
    constexpr int kRows = kUserColumnCount / 2;
    for (int index = 0; index < kUserColumnCount; index++) {
        auto* field = new QLineEdit();
        // Names and labels count from 1, as the user fields do, while the array counts from 0.
        field->setObjectName(QStringLiteral("databaseMetadataColumnTitle%1TextField").arg(index + 1));
        mDatabaseMetadataColumnTitleTextFields[index] = field;
        auto* label = new QLabel(sText("columnTitleLabel").replace(QStringLiteral("<N>"), QString::number(index + 1)));
        label->setBuddy(field);
        titles->addWidget(label, index % kRows, (index / kRows) * 2);
        titles->addWidget(field, index % kRows, (index / kRows) * 2 + 1);
    }
    mDatabaseAnalyzeAssetsCheckBox = sCheckBox("databaseAnalyzeAssetsCheckBox", "databaseAnalyzeAssetsTitle");

    auto* tab = new QWidget();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(sGroup("columnTitlesGroupTitle", titles));
    layout->addWidget(mDatabaseAnalyzeAssetsCheckBox);
    layout->addStretch();
    return tab;
}

QWidget* PreferencesWindowController::buildColumnsTab(SColumnOutline& columns, const char* name, QWidget* below)
{
    auto* outline = new QFOutlineView();
    outline->setObjectName(QString::fromLatin1(name));
    // The identifiers set here are the ones the cell delegate and the data source calls compare
    // with, so a column is recognised by its identifier and not by its title or position.
    outline->getTableColumns().setColumns(
            {{kNameColumn, sText("nameColumnTitle").toStdString(), kNameColumnWidth},
             {kDisplayedColumn, sText("displayedColumnTitle").toStdString(), kBoxColumnWidth},
             {kSearchedColumn, sText("searchedColumnTitle").toStdString(), kBoxColumnWidth}});
    // Turns off text editing only: the view still offers mouse events to the delegate's
    // editorEvent(), which is how the boxes react.
    outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline->header()->show();
    new CColumnCell(*outline);
    // The outline has no model yet. loadColumnOutline() attaches one and fits the column widths on
    // the first showing.
    columns.mOutlineView = outline;

    auto* tab = new QWidget();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(sText((below == nullptr) ? "searchColumnsExplanation" : "convertColumnsExplanation")));
    layout->addWidget(outline, 1);
    if (below != nullptr)
        layout->addWidget(below);
    return tab;
}

QWidget* PreferencesWindowController::buildRapidConvertTab()
{
    // Stays empty until showWindow() embeds the pane's view, which needs settings to be bound to
    // first.
    mRapidConvertParentView = sParentView("rapidConvertParentView");
    auto* tab = new QWidget();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(sText("rapidConvertExplanation")));
    layout->addWidget(mRapidConvertParentView, 1);
    return tab;
}

// Running

void PreferencesWindowController::runModal()
{
    // Has to come before the window is shown: Qt does not apply a new modality to a window that is
    // already visible.
    mWindow->setWindowModality(Qt::ApplicationModal);
    showWindow();
    // Blocks until the window is ended, by confirmModal() after OK or by endCancelled() after
    // Cancel. By then the changes have been stored or reverted, so the result is not needed.
    NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(*mWindow);
    mWindow->close();
}

void PreferencesWindowController::showWindow()
{
    // The plain controls are filled on every showing, so whatever a cancelled run left in them is
    // overwritten here.
    CQFMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    setCheckBoxValueFromPref(*mGeneralImportSpotlightCommentsCheckBox, kImportFinderCommentPref);
    setPopUpButtonValueFromPref(*mGeneralImportErrorReportingPopUpButton, kImportErrorReportingModePref);
    sSelect(*mGeneralDisplayTimeReferencePopUpButton, CAudioDisplaySettings::getDefaultHUnits(), kDefaultTimeUnits);
    setCheckBoxValueFromPref(*mGeneralDisplayHelpInAssetListCheckBox, kDisplayHelpPref);
    sSelect(*mGeneralEditingDoubleClickInAssetListPopUpButton, QFMediaAssetsOutlineView::assetListDoubleClickAction(),
            kDefaultListDoubleClickAction);
    // One pop-up stands for outlines and tables. Only the outlines' value is read, which is enough
    // because OK sets both to the same one.
    sSelect(*mGeneralEditingDoubleClickInOtherListsPopUpButton, QFOutlineView::getOutlineDoubleClickAction(),
            kDefaultListDoubleClickAction);

    double milliseconds = CPreferences::getFloat64(kReadAheadTimePref, CString()) * 1000.0;
    // Written as a negated range test so that NaN, for which every comparison is false, also falls
    // back to the default of 250 milliseconds.
    if (!((milliseconds >= kReadAheadMinimum) && (milliseconds <= kReadAheadMaximum)))
        milliseconds = kReadAheadTimePref.mDefaultValue * 1000.0;
    // Rounded because the product may land just below a whole millisecond, and the cast alone
    // would then drop one.
    mGeneralPlaybackReadAheadBufferSizeSlider->setValue((int) std::lround(milliseconds));
    // Called directly because the slider signals only a changed value: when it already stands at
    // the stored one, the label would not be updated.
    generalPlaybackReadAheadBufferSizeSliderChanged();

    setCheckBoxValueFromPref(*mGeneralProcessingLogErrorsAndContinueProcessingCheckBox, kSilentPref);
    setCheckBoxValueFromPref(*mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox,
                             kProcessingInfoInCommentPref);
    setCheckBoxValueFromPref(*mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox,
                             kAutoBoundOutputFormatPref);
    setPopUpButtonValueFromPref(*mGeneralProcessingSplitFilesNamingPopUpButton, kSplitFileNamingModePref);
    loadSampleRate();

    embedHostedViews();

    // User fields are numbered from 1. A field whose item the registry does not have is shown
    // empty, and OK skips it.
    for (int number = 1; number <= kUserColumnCount; number++) {
        const CMetadataItem* item = registry->getItem(getDatabaseUserFieldItemID((UInt32) number));
        getDatabaseMetadataColumnTitleTextField(number)->setText(
                (item != nullptr) ? SettingsControls::toQString(item->getName(CMetadataItem::kNameStylePlain))
                                  : QString());
    }
    setCheckBoxValueFromPref(*mDatabaseAnalyzeAssetsCheckBox, kDatabaseAnalyzePref);

    loadColumnOutline(mSearchColumns);
    loadColumnOutline(mConvertColumns);
    // Has to follow loadColumnOutline(), which makes the configurators on the first showing. Only
    // the search tab decides: without any searched item there OK is off from the start.
    mOkButton->setEnabled(mSearchColumns.mConfigurators->isAnyItemSearched());

    setCheckBoxValueFromPref(*mConvertAnalyzeImportedAssetsCheckBox, kConvertAnalyzePref);
    setCheckBoxValueFromPref(*mConvertDisplayAlertForUnsavedChangesCheckBox, kConvertSaveAlertPref);

    // The previous settings go only once the pane is bound to the new ones: it may hear of naming changes
    // until then.
    auto settings = std::make_unique<CMediaAssetProcessSettings>();
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(settings.get());
    MediaAssetProcessSettingsViewController& pane = *mRapidConvertMediaAssetProcessSettingsViewController;
    pane.setup(settings.get(), registry, 0);
    // The move hands over the same object, so the pointer given to the pane stays valid. The
    // previous settings are deleted at this point.
    mRapidConvertSettings = std::move(settings);
    // True on the first showing only. Unlike the two panes of the general tab this one keeps its
    // view, and setup() binds it to the new settings.
    if (pane.getView()->parentWidget() != mRapidConvertParentView)
        sEmbed(*pane.getView(), *mRapidConvertParentView);

    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

void PreferencesWindowController::closeWindowAndSaveChanges()
{
    // OK is off while no item is searched. The test also stops a call that does not come from the
    // button from storing that state.
    if (!mOkButton->isEnabled())
        return;
    // All stores down to endBatch() belong to one batch, so a return added in between would leave
    // it open.
    CPreferences::beginBatch();
    setPrefValueFromCheckBox(kImportFinderCommentPref, *mGeneralImportSpotlightCommentsCheckBox);
    setPrefValueFromPopUpButton(kImportErrorReportingModePref, *mGeneralImportErrorReportingPopUpButton);
    CAudioDisplaySettings::setDefaultHUnits(sSelectedIndex(*mGeneralDisplayTimeReferencePopUpButton));
    setPrefValueFromCheckBox(kDisplayHelpPref, *mGeneralDisplayHelpInAssetListCheckBox);

    QFMediaAssetsOutlineView::setAssetListDoubleClickAction(
            sSelectedIndex(*mGeneralEditingDoubleClickInAssetListPopUpButton));
    // The single choice goes to both kinds of list, which keeps them equal for the next
    // showWindow().
    UInt32 otherListsAction = sSelectedIndex(*mGeneralEditingDoubleClickInOtherListsPopUpButton);
    QFOutlineView::setOutlineDoubleClickAction(otherListsAction);
    QFTableView::setTableDoubleClickAction(otherListsAction);
    // Back from milliseconds to seconds: 250 is stored as 0.25. The divisor has to be a
    // floating-point number, or the integer division would give 0.
    CPreferences::set(kReadAheadTimePref, mGeneralPlaybackReadAheadBufferSizeSlider->value() / 1000.0);

    setPrefValueFromCheckBox(kSilentPref, *mGeneralProcessingLogErrorsAndContinueProcessingCheckBox);
    setPrefValueFromCheckBox(kProcessingInfoInCommentPref,
                             *mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox);
    setPrefValueFromCheckBox(kAutoBoundOutputFormatPref, *mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox);
    setPrefValueFromPopUpButton(kSplitFileNamingModePref, *mGeneralProcessingSplitFilesNamingPopUpButton);
    storeSampleRate();
    // These two panes hold their edits themselves; closeWindow() calls cancelChanges() on them
    // instead.
    mGeneralSplitAudioFileExtensionSetsViewController->commitChanges();
    mGeneralNamingOptionsViewController->commitChanges();

    CQFMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    for (int number = 1; number <= kUserColumnCount; number++) {
        // The registry hands out its items read-only; a user item's name is its to change (and store).
        auto* item = const_cast<CMetadataItem*>(registry->getItem(getDatabaseUserFieldItemID((UInt32) number)));
        if (item != nullptr)
            item->setName(SettingsControls::toCString(getDatabaseMetadataColumnTitleTextField(number)->text()));
    }
    setPrefValueFromCheckBox(kDatabaseAnalyzePref, *mDatabaseAnalyzeAssetsCheckBox);

    storeColumnOutline(mSearchColumns);
    storeColumnOutline(mConvertColumns);
    setPrefValueFromCheckBox(kConvertAnalyzePref, *mConvertAnalyzeImportedAssetsCheckBox);
    setPrefValueFromCheckBox(kConvertSaveAlertPref, *mConvertDisplayAlertForUnsavedChangesCheckBox);
    // The pane was bound to this object by showWindow(), so it is written out as it stands,
    // without copying values from controls.
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(mRapidConvertSettings.get());
    CPreferences::endBatch();

    // After endBatch(), so that those who read the preferences again on this call find the
    // complete new set. The window ends only after that.
    notifyPreferencesChanged();
    NSWindowControllerAdditions::confirmModal(*mWindow);
}

// Nothing has been written from the plain controls, and the next showing refills them. Only what
// keeps edits of its own across showings has to be reverted: the two hosted panes and the column
// configurators.
void PreferencesWindowController::closeWindow()
{
    mGeneralSplitAudioFileExtensionSetsViewController->cancelChanges();
    mGeneralNamingOptionsViewController->cancelChanges();
    revertColumnOutline(mSearchColumns);
    revertColumnOutline(mConvertColumns);
    // Last, since it ends the modal run.
    mWindow->endCancelled();
}

void PreferencesWindowController::generalPlaybackReadAheadBufferSizeSliderChanged()
{
    // Milliseconds shown as seconds with two decimals: 250 becomes "0.25s".
    mGeneralPlaybackReadAheadBufferSizeTextField->setText(
            QString::asprintf("%1.2fs", mGeneralPlaybackReadAheadBufferSizeSlider->value() / 1000.0));
}

// Called for the window's own Ctrl+W action as well as for menu items. The object name identifies
// the item, because its text is replaced here; an item with another name is left unchanged and
// gets false.
bool PreferencesWindowController::validateMenuItem(QAction& item)
{
    if (item.objectName() != QLatin1String(kCloseWindowAction))
        return false;
    item.setText(sText("closeWindowMenuItemTitle"));
    return true;
}

// Transfers

void PreferencesWindowController::setCheckBoxValueFromPref(QCheckBox& checkBox, const SUInt32Pref& pref)
{
    // Only 1 counts as on. Any other stored number shows an unchecked box, and OK then stores 0
    // for it.
    checkBox.setChecked(CPreferences::getUInt32(pref, CString()) == 1);
}

void PreferencesWindowController::setPrefValueFromCheckBox(const SUInt32Pref& pref, const QCheckBox& checkBox)
{
    CPreferences::set(pref, checkBox.isChecked() ? 1U : 0U);
}

void PreferencesWindowController::setPopUpButtonValueFromPref(QComboBox& popUpButton, const SUInt32Pref& pref)
{
    // A stored index without an item shows the preference's own default, and OK then stores that
    // default in its place.
    sSelect(popUpButton, CPreferences::getUInt32(pref, CString()), pref.mDefaultValue);
}

void PreferencesWindowController::setPrefValueFromPopUpButton(const SUInt32Pref& pref, const QComboBox& popUpButton)
{
    CPreferences::set(pref, sSelectedIndex(popUpButton));
}

void PreferencesWindowController::loadSampleRate()
{
    float rate = CPreferences::getFloat32(kSampleRatePref, CString());
    // The last item, no fixed rate, stands for everything the loop does not match. A stored 48000
    // matches index 1 and selects it; a stored 22050 matches nothing and shows the last item.
    int item = kSampleRateItemCount - 1;
    for (int index = 0; index < kSampleRateItemCount - 1; index++) {
        if (rate == kSampleRates[index])
            item = index;
    }
    mGeneralProcessingSampleRatePopUpButton->setCurrentIndex(item);
    // Also clears the mark a previous showing may have left, so a pick that was then cancelled
    // does not make a later OK store the rate.
    mIsSampleRateChosen = sIsStoredSampleRateUnsound();
}

void PreferencesWindowController::storeSampleRate()
{
    // Only a choice made now is stored: a rate the pop-up cannot show (22050) would otherwise be lost.
    if (!mIsSampleRateChosen)
        return;
    int item = mGeneralProcessingSampleRatePopUpButton->currentIndex();
    // Item 1 gives 48000, the last item kNoFixedSampleRate, and a pop-up without a selection 0.
    // The test against the item count keeps the last item from indexing past the table.
    float rate = (item < 0) ? 0.0F : (item < kSampleRateItemCount - 1) ? kSampleRates[item] : kNoFixedSampleRate;
    CPreferences::set(kSampleRatePref, rate);
}

void PreferencesWindowController::embedHostedViews()
{
    // Runs on every showing, so both panes start from newly loaded views and not from the controls
    // of the previous run.
    sReloadHostedView(*mGeneralSplitAudioFileExtensionSetsViewController,
                      *mGeneralSplitAudioFileExtensionSetsParentView);
    sReloadHostedView(*mGeneralNamingOptionsViewController, *mGeneralNamingOptionsParentView);
}

void PreferencesWindowController::notifyPreferencesChanged()
{
    // Called once for every OK, whatever was changed: the old and new values are not compared, so
    // the receivers have to cope with being told when nothing differs for them.
    CAudioConvertSession::postAnalysisSettingChanged();
    CDatabase::setBackgroundAnalysisFromPreferences();
    CSearchSession::notifySearchSettingsChanged();
    MediaAssetAudioWaveformViewController::preferencesWereUpdated();
    MediaInfosViewController::preferencesWereUpdated();
    QFMediaAssetsOutlineView::preferencesWereUpdated();
}

// Column outlines

void PreferencesWindowController::loadColumnOutline(SColumnOutline& columns)
{
    // The configurators are the working copy of the column settings. They are made on the first
    // showing and then kept, which works because Cancel reloads them and OK applies them, so
    // neither leaves unsaved edits behind.
    if (columns.mConfigurators == nullptr)
        columns.mConfigurators = std::make_unique<CMetadataItemViewInfoConfigurators>(*columns.mColumnSettings());
    if (columns.mDataSource == nullptr) {
        columns.mDataSource = std::make_unique<OutlineViewDataSource>();
        // The delegate comes first, since the data source asks it about the rows. Attaching the
        // outline comes next because that gives the header the sections sFitColumns() sizes, and
        // the rows come last.
        columns.mDataSource->setDelegate(this);
        columns.mDataSource->setOutlineView(columns.mOutlineView);
        sFitColumns(*columns.mOutlineView);
        // The null item stands for the root, so these become the top-level rows. Deeper rows are
        // supplied by reloadDataForOutlineViewDataSourceItem().
        columns.mDataSource->setOutlineViewDataSourceItem(nullptr, sRowsOf(*columns.mConfigurators));
    }
    // The boxes are painted from the configurators' states, which can change without the model
    // signalling it, so a repaint is asked for.
    columns.mOutlineView->viewport()->update();
}

void PreferencesWindowController::storeColumnOutline(SColumnOutline& columns)
{
    // Null until the window has been shown once; then there is nothing to store.
    if (columns.mConfigurators == nullptr)
        return;
    // The clicks have changed only the configurators so far. They have to reach the view infos
    // before save(), which would otherwise write the old columns.
    columns.mConfigurators->applyToViewInfos();
    columns.mColumnSettings()->save();
}

void PreferencesWindowController::revertColumnOutline(SColumnOutline& columns)
{
    if (columns.mConfigurators == nullptr)
        return;
    // The reverse of applyToViewInfos(): the view infos still hold the last accepted state, and
    // the edits since then are dropped.
    columns.mConfigurators->loadFromViewInfos();
    columns.mOutlineView->viewport()->update();
}

// Tells the data source which optional message is handled here. The clicks and Space presses in
// the cells depend on it, as they arrive through setObjectValue().
UInt32 PreferencesWindowController::getAnsweredMessages() const
{
    return kSetObjectValue;
}

// A row can be opened when it has children; a missing row counts as a leaf.
bool PreferencesWindowController::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&,
                                                                        const SOutlineViewDataSourceItem& item)
{
    CMetadataItemViewInfoConfigurator* row = sRow(&item);
    return (row != nullptr) && !row->getChildren().isEmpty();
}

// Rows with children therefore start closed.
bool PreferencesWindowController::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&,
                                                                               const SOutlineViewDataSourceItem&)
{
    return false;
}

// Supplies the children of one row. An item without a row gets nothing here, since
// loadColumnOutline() sets the top-level rows itself.
void PreferencesWindowController::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                         SOutlineViewDataSourceItem* item)
{
    CMetadataItemViewInfoConfigurator* row = sRow(item);
    if (row == nullptr)
        return;
    dataSource.setOutlineViewDataSourceItem(item, sRowsOf(row->getChildren()));
}

// The name, so that the rows can be read and typed to; the boxes are the cells' own.
QVariant PreferencesWindowController::objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                              const SOutlineViewDataSourceItem& item,
                                                                              const std::string& tableColumn)
{
    CMetadataItemViewInfoConfigurator* row = sRow(&item);
    // The box columns answer with an empty value, and the delegate asks the configurator for their
    // state instead.
    if ((row == nullptr) || (tableColumn != kNameColumn))
        return {};
    return SettingsControls::toQString(row->getTitle());
}

// The end of the path that starts in the cell delegate's toggle(): the value is the new state of
// the box as a Boolean.
void PreferencesWindowController::setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                                                 const SOutlineViewDataSourceItem& item,
                                                 const std::string& tableColumn)
{
    CMetadataItemViewInfoConfigurator* row = sRow(&item);
    if (row != nullptr)
        applyClick(dataSource, *row, value.toBool(), tableColumn);
}

void PreferencesWindowController::applyClick(OutlineViewDataSource& dataSource, CMetadataItemViewInfoConfigurator& row,
                                             bool isOn, const std::string& tableColumn)
{
    // Both outlines share this method. The test for a searchable row repeats the delegate's, so a
    // value that comes by another way cannot switch on searching for a row without that box.
    if (tableColumn == kDisplayedColumn) {
        row.setDisplayed(isOn);
    } else if ((tableColumn == kSearchedColumn) && row.isSearchable()) {
        row.setSearched(isOn);
        // Runs for a click in the convert outline too, but looks at the search tab's columns only.
        searchedColumnsDidChange();
    }
    // The whole viewport and not just the cell, as one change can show in the boxes of a parent or
    // child row as well.
    dataSource.getOutlineView()->viewport()->update();
}

void PreferencesWindowController::searchedColumnsDidChange()
{
    // Showing the window loads both outlines before the user can click, so the configurators exist
    // here.
    if (mSearchColumns.mConfigurators->isAnyItemSearched()) {
        mOkButton->setEnabled(true);
        return;
    }
    // The click is not taken back. Switching off the last searched item shows this warning, and so
    // does each further change of a searched box while none is on.
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleWarning, CString(kStringsTable), std::string(),
            CString("noSearchItemsSelectedMessageText"), CString("noSearchItemsSelectedInfoText"),
            CString("noSearchItemsSelectedButtonTitles"), TOptional<CString>(), {}, nullptr);
    // OK stays off until a change leaves at least one item searched again; Cancel still works and
    // restores the earlier columns.
    mOkButton->setEnabled(false);
}
