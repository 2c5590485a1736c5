/*
 * Runs a CD ripping session in one application-modal window that is built on the first run and
 * used again later. Each run creates a CMediaAssetCDRipper and binds its settings to the controls;
 * the ripper reports back with events through a bridge into handleEvent, which refreshes the list,
 * the boxes and the progress. The ripper's questions go out as prompts, whose answers count only
 * if prompt, run and ripper still match. close() ends a run from any side: it stops the timers,
 * ends an open prompt, releases the modal loop and destroys the ripper last.
 */
#include "CDRipperWindowController.h"

#include "CDatabase.h"
#include "CEvent.h"
#include "CMediaAssetCDRipper.h"
#include "CMediaAssetProcessSettings.h"
#include "COneShotTimer.h"
#include "ItemViewAdditions.h"
#include "JobPrompts.h"
#include "LocalizedFormat.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "QFWindow.h"
#include "SUniversalTime.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr const char* kTable = "CDRipperWindow";
// The run's own message to itself: the rip is over, and the window closes once the ripper's event returned.
constexpr OSType kKindCloseLater = 'CRcl';
// Carries the run's number with that message, so one left over from an earlier run cannot close a
// later one.
constexpr OSType kParameterRun = 'CRrn';
// What the produce-metadata box stores when on: production metadata and overviews, no tags.
constexpr UInt32 kProduceMetadataOptions = 2;
// The order matters: the index of the chosen entry is stored directly as mSplitAudioFileOption, so
// moving a key would change what saved settings select.
constexpr const char* kStoredFormatKeys[] = {"storedFormatInterleaved", "storedFormatSplit", "storedFormatAsSource"};

// Tells the shared answer handler in ask() which of the ripper's three reply methods to call.
enum EOperation : UInt32 { kDiscNotAudioCD, kUnknownDisc, kDifferentDisc };

// Every dismissal is the last listed button: the disc stays, or it is ejected; nothing rips unconfirmed.
const SJobPromptRow sRows[] = {
    {"discNotAudioCD", "", nullptr, false, 2, 1, kDiscNotAudioCD, {2, 1, 0}},
    {"confirmUnknownDiscNamed", "<INSERTEDCD>", "<SELECTEDCD>", false, 2, 1, kUnknownDisc, {0, 2, 0}},
    {"confirmUnknownDiscNoName", "<INSERTEDCD>", "<SELECTEDCD>", false, 2, 1, kUnknownDisc, {0, 2, 0}},
    {"confirmDifferentDisc", "<INSERTEDCD>", "<SELECTEDCD>", false, 3, 2, kDifferentDisc, {0, 3, 2}},
};

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

QLabel* sField(QWidget* parent, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(name);
    // Disc names come from the user's tables: shown as they are, never as markup.
    field->setTextFormat(Qt::PlainText);
    field->setMinimumWidth(80);
    return field;
}

QProgressBar* sBar(QWidget* parent, const char* name)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, CDRipperWindowController::kProgressSteps);
    bar->setTextVisible(false);
    return bar;
}

// Turns a fraction into bar steps: 0.5 gives half of kProgressSteps, while 1.5 is clamped to 1 and
// gives all of them. NaN and both infinities give 0; they are sorted out first because clamp would
// let NaN through to lround.
int sSteps(Float32 fraction)
{
    if (!std::isfinite(fraction))
        return 0;
    return (int) std::lround(std::clamp(fraction, 0.0f, 1.0f) * CDRipperWindowController::kProgressSteps);
}

// A missing text parameter reads as an empty string, which leaves its field blank.
CString sTextParameter(const CEvent& event, OSType name)
{
    const auto* text = static_cast<const CString*>(event.getObjectParameter(name));
    return (text != nullptr) ? *text : CString();
}

// The result of getParameter is not looked at, so the value starts at zero and stays so if nothing
// is written. T and the type code must agree in size: the calls pair Float32 with 'sing', UInt16
// with 'ushr' and UInt32 with 'magn'.
template <typename T> T sParameter(const CEvent& event, OSType name, OSType type)
{
    T value{};
    event.getParameter(name, type, sizeof(value), &value);
    return value;
}

} // namespace

// The one column: the ripper's disc names, each on one line.
class CDRipperDiscsModel : public TableColumnsModel {
public:
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // Only cells of the flat list get an index, so data() can use the row directly to reach a
        // disc name.
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column == 0)) ? createIndex(row, column)
                                                                                        : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent has no rows because the list has no levels. Without a ripper the list is
        // empty, which is the state between runs.
        return (parent.isValid() || (mRipper == nullptr)) ? 0 : (int) mRipper->getDiscNames().getCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The count is read live from the ripper, so an index from before the list got shorter
        // yields nothing instead of reading past its end.
        if (!index.isValid() || (index.row() >= rowCount()))
            return {};
        const CString& name = *mRipper->getDiscNames()[(UInt32) index.row()];
        switch (role) {
            case Qt::DisplayRole: return PaneTexts::oneLine(name);
            case Qt::ToolTipRole: return PaneTexts::toQString(name);
            default: return {};
        }
    }
    // None: no rows.
    void setRipper(const CMediaAssetCDRipper* ripper)
    {
        // The reset also announces changed names when the same ripper is set again. It makes the
        // views drop their indexes and selection, which is why reloadTable saves and restores the
        // row.
        beginResetModel();
        mRipper = ripper;
        endResetModel();
    }

private:
    const CMediaAssetCDRipper* mRipper = nullptr;
};

// Passes the bridge's events on to the controller. It holds a plain reference, so the controller
// must outlive it; the destructor therefore drops the target itself.
struct CDRipperWindowController::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(CDRipperWindowController& controller) : mController(controller) {}
    SError handleEvent(const CEvent* event) override { return mController.handleEvent(event); }

    CDRipperWindowController& mController;
};

CDRipperWindowController& CDRipperWindowController::sharedInstance()
{
    // Created on the first call and held by a plain pointer, so the controller is not destroyed
    // when the program exits.
    static auto* sController = new CDRipperWindowController();
    return *sController;
}

CDRipperWindowController::CDRipperWindowController() :
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget)),
        mDiscsModel(std::make_unique<CDRipperDiscsModel>())
{
    // The lambda captures nothing; the controller travels as the timer's user data and is cast
    // back here.
    auto show = [](COneShotTimer*, UInt64 userData) {
        reinterpret_cast<CDRipperWindowController*>(userData)->showPendingProgress();
    };
    mProgressTimer = std::make_unique<COneShotTimer>(show, reinterpret_cast<UInt64>(this), false, kProgressInterval,
                                                     INFINITY);
    CDRipperWindow::setInterface(this);
}

CDRipperWindowController::~CDRipperWindowController()
{
    // Ends a run that is still on while the window, the model and the bridge all exist.
    close();
    CDRipperWindow::setInterface(nullptr);
    // The helper was given pointers to the window's controls, so it goes before the window that
    // owns them.
    mMediaFileFormatUIHelper.reset();
    delete mWindow.data();
    mBridgeTarget.reset();
    mEventHandlerBridge.reset();
}

// beginCDRip has already shown the window; exec() adds the blocking loop, which lasts until
// close() calls done(). If a run is already on, this returns at once.
void CDRipperWindowController::doCDRip()
{
    if (beginCDRip())
        mWindow->exec();
}

bool CDRipperWindowController::beginCDRip()
{
    return beginCDRip(CDatabase::getMediaAssets());
}

bool CDRipperWindowController::beginCDRip(const CMediaAssetArray& assets)
{
    // An existing ripper means a run is on. A second one would replace the ripper and its settings
    // under the open window.
    if (mMediaAssetCDRipper != nullptr)
        return false;

    // The window first: the conversion job's prompts need it from the first run on.
    if (mWindow == nullptr)
        loadWindow();
    // Filled before the ripper is made, which receives its address. It is a member, not a local,
    // so that address stays valid after this method returns.
    mUIInfo = SMediaAssetProcessorUIInfo{nullptr, mWindow.data(), -INFINITY, nullptr};
    mMediaAssetCDRipper = std::make_unique<CMediaAssetCDRipper>(assets, this, &mUIInfo, mEventHandlerBridge.get());
    // From here on, close messages and prompt answers that carry the previous number are ignored.
    mRunNumber++;
    // Needs both the ripper, for its settings, and the window's controls, so it comes after the
    // two have been made.
    bindRipperSettings();
    mDiscsModel->setRipper(mMediaAssetCDRipper.get());
    updateUI();
    // Qt applies a change of modality only when a window is shown, so this has to come before
    // show().
    mWindow->setWindowModality(Qt::ApplicationModal);
    mWindow->show();
    return true;
}

// Builds the window and its connections once. What differs from run to run is filled in by
// bindRipperSettings and updateUI, so the slots test for a ripper before they use it.
void CDRipperWindowController::loadWindow()
{
    mWindow = new QFWindow();
    mWindow->setObjectName(QStringLiteral("CDRipperWindow"));
    mWindow->setWindowTitle(sLocalized("windowTitle"));
    auto* layout = new QHBoxLayout(mWindow);

    mTableView = new QFTableView(mWindow);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->getTableColumns().addTableColumn(
            TableColumn{"name", sLocalized("discsColumnTitle").toStdString(), 220.0, false});
    // setModel gives the view a new selection model, so the connection to selectionModel() further
    // down must come after it.
    mTableView->setModel(mDiscsModel.get());
    NSTableViewAdditions::setUpSingleSelectionList(*mTableView);
    mTableView->setMinimumWidth(220);
    layout->addWidget(mTableView);
    QObject::connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, mWindow,
                     [this] { tableViewSelectionDidChange(); });

    auto* column = new QVBoxLayout();
    layout->addLayout(column, 1);

    // The stored format: how multichannel audio is stored, the metadata, and the chooser's controls.
    mStoredFormatBox = new QGroupBox(sLocalized("storedFormatBoxTitle"), mWindow);
    mStoredFormatBox->setObjectName(QStringLiteral("storedFormatBox"));
    auto* format = new QGridLayout(mStoredFormatBox);
    mMediaFileFormatUIHelper = std::make_unique<MediaFileFormatUIHelper>();
    struct SChooserRow {
        const char* mLabelKey;
        const char* mName;
        const char* mSettingsName;
    };
    // The position in this table is also the grid row and the index into popUps, and the setters
    // below pick the controls by those numbers.
    const SChooserRow rows[] = {{"fileTypeLabel", "fileTypePopUpButton", "fileTypeSettingsButton"},
                                {"codecLabel", "codecPopUpButton", "codecSettingsButton"},
                                {"bitDepthLabel", "bitDepthPopUpButton", nullptr},
                                {"sampleRateLabel", "sampleRatePopUpButton", nullptr},
                                {"channelsLabel", "channelsPopUpButton", nullptr}};
    PopUpButton* popUps[std::size(rows)] = {};
    // Two places are enough because only rows 0 and 1 name a settings button, and the row number
    // is the index. A settings button on a later row would need a larger array.
    QPushButton* settingsButtons[2] = {};
    for (int row = 0; row < (int) std::size(rows); row++) {
        format->addWidget(new QLabel(sLocalized(rows[row].mLabelKey), mStoredFormatBox), row, 0);
        popUps[row] = new PopUpButton(mStoredFormatBox);
        popUps[row]->setObjectName(rows[row].mName);
        format->addWidget(popUps[row], row, 1);
        if (rows[row].mSettingsName != nullptr) {
            settingsButtons[row] = new QPushButton(sLocalized("settingsButtonTitle"), mStoredFormatBox);
            settingsButtons[row]->setObjectName(rows[row].mSettingsName);
            format->addWidget(settingsButtons[row], row, 2);
        }
    }
    auto* note = sField(mStoredFormatBox, "sampleRateTextField");
    // Row 3 is the sample rate, which has no settings button, so its third cell is free for the
    // note.
    format->addWidget(note, 3, 2);
    mMediaFileFormatUIHelper->setFileTypePopUpButton(popUps[0]);
    mMediaFileFormatUIHelper->setFileTypeSettingsButton(settingsButtons[0]);
    mMediaFileFormatUIHelper->setCodecPopUpButton(popUps[1]);
    mMediaFileFormatUIHelper->setCodecSettingsButton(settingsButtons[1]);
    mMediaFileFormatUIHelper->setBitDepthPopUpButton(popUps[2]);
    mMediaFileFormatUIHelper->setSampleRatePopUpButton(popUps[3]);
    mMediaFileFormatUIHelper->setSampleRateTextField(note);
    mMediaFileFormatUIHelper->setChannelsPopUpButton(popUps[4]);
    mMediaFileFormatUIHelper->setListener(this);

    // The five chooser rows take grid rows 0 to 4, so the remaining controls start at 5.
    format->addWidget(new QLabel(sLocalized("storedFormatLabel"), mStoredFormatBox), 5, 0);
    mStoredFormatFormatPopUpButton = new QComboBox(mStoredFormatBox);
    mStoredFormatFormatPopUpButton->setObjectName(QStringLiteral("storedFormatFormatPopUpButton"));
    for (const char* key : kStoredFormatKeys)
        mStoredFormatFormatPopUpButton->addItem(sLocalized(key));
    format->addWidget(mStoredFormatFormatPopUpButton, 5, 1, 1, 2);
    mStoredFormatProduceMetadataCheckBox = new QCheckBox(sLocalized("produceMetadataCheckBoxTitle"), mStoredFormatBox);
    mStoredFormatProduceMetadataCheckBox->setObjectName(QStringLiteral("storedFormatProduceMetadataCheckBox"));
    format->addWidget(mStoredFormatProduceMetadataCheckBox, 6, 0, 1, 3);
    column->addWidget(mStoredFormatBox);
    // Only the user's choices are actions: the set-up of a run fills them silently.
    QObject::connect(mStoredFormatFormatPopUpButton, QOverload<int>::of(&QComboBox::activated), mWindow,
                     [this] { formatChanged(); });
    QObject::connect(mStoredFormatProduceMetadataCheckBox, &QCheckBox::clicked, mWindow,
                     [this] { produceMetadataChanged(); });

    mCurrentCDBox = new QGroupBox(sLocalized("currentCDBoxTitle"), mWindow);
    mCurrentCDBox->setObjectName(QStringLiteral("currentCDBox"));
    auto* current = new QGridLayout(mCurrentCDBox);
    mCurrentCDLibraryTextField = sField(mCurrentCDBox, "currentCDLibraryTextField");
    mCurrentCDCDTextField = sField(mCurrentCDBox, "currentCDCDTextField");
    current->addWidget(new QLabel(sLocalized("currentCDLibraryLabel"), mCurrentCDBox), 0, 0);
    current->addWidget(mCurrentCDLibraryTextField, 0, 1);
    current->addWidget(new QLabel(sLocalized("currentCDCDLabel"), mCurrentCDBox), 1, 0);
    current->addWidget(mCurrentCDCDTextField, 1, 1);
    current->setColumnStretch(1, 1);
    column->addWidget(mCurrentCDBox);

    mProgressBox = new QGroupBox(sLocalized("progressBoxTitle"), mWindow);
    mProgressBox->setObjectName(QStringLiteral("progressBox"));
    auto* progress = new QGridLayout(mProgressBox);
    mProgressTrackTextField = sField(mProgressBox, "progressTrackTextField");
    mProgressIndexTextField = sField(mProgressBox, "progressIndexTextField");
    mProgressTrackTimeTextField = sField(mProgressBox, "progressTrackTimeTextField");
    mProgressTrackProgressIndicator = sBar(mProgressBox, "progressTrackProgressIndicator");
    mProgressTrackRateTextField = sField(mProgressBox, "progressTrackRateTextField");
    mProgressCDTimeTextField = sField(mProgressBox, "progressCDTimeTextField");
    mProgressCDProgressIndicator = sBar(mProgressBox, "progressCDProgressIndicator");
    mProgressCDRateTextField = sField(mProgressBox, "progressCDRateTextField");
    mProgressOverallProgressIndicator = sBar(mProgressBox, "progressOverallProgressIndicator");
    progress->addWidget(new QLabel(sLocalized("progressTrackLabel"), mProgressBox), 0, 0);
    progress->addWidget(mProgressTrackTextField, 0, 1);
    progress->addWidget(new QLabel(sLocalized("progressIndexLabel"), mProgressBox), 0, 2);
    progress->addWidget(mProgressIndexTextField, 0, 3);
    progress->addWidget(mProgressTrackTimeTextField, 1, 0);
    progress->addWidget(mProgressTrackProgressIndicator, 1, 1, 1, 2);
    progress->addWidget(mProgressTrackRateTextField, 1, 3);
    progress->addWidget(new QLabel(sLocalized("progressCDLabel"), mProgressBox), 2, 0);
    progress->addWidget(mProgressCDTimeTextField, 3, 0);
    progress->addWidget(mProgressCDProgressIndicator, 3, 1, 1, 2);
    progress->addWidget(mProgressCDRateTextField, 3, 3);
    progress->addWidget(new QLabel(sLocalized("progressOverallLabel"), mProgressBox), 4, 0);
    progress->addWidget(mProgressOverallProgressIndicator, 4, 1, 1, 3);
    progress->setColumnStretch(1, 1);
    column->addWidget(mProgressBox);

    auto* buttons = new QHBoxLayout();
    mChangeCDButton = new QPushButton(sLocalized("changeCDButtonTitle"), mWindow);
    mChangeCDButton->setObjectName(QStringLiteral("changeCDButton"));
    mCloseButton = new QPushButton(sLocalized("closeButtonTitle"), mWindow);
    mCloseButton->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(mChangeCDButton);
    buttons->addStretch();
    buttons->addWidget(mCloseButton);
    column->addStretch();
    column->addLayout(buttons);
    QObject::connect(mChangeCDButton, &QPushButton::clicked, mWindow, [this] { changeDisc(); });
    QObject::connect(mCloseButton, &QPushButton::clicked, mWindow, [this] { close(); });
    // The close box and Escape end the run as the close button does.
    mWindow->setShouldCloseHandler([this] {
        // close() does the whole ending here, including hiding the window and finishing the
        // dialog.
        close();
        // Nothing is left for the window to close by itself, so its own closing is declined.
        return false;
    });
    mWindow->awakeFromNib();
}

// Each run's ripper has its own settings: the controls show them and the chooser edits them.
void CDRipperWindowController::bindRipperSettings()
{
    // A reference into the ripper: the changes made later by the controls act on the run's own
    // settings, not on a copy.
    CMediaAssetProcessSettings& settings = mMediaAssetCDRipper->getProcessSettings();
    // A stored option outside the list falls back to entry 0. With three entries, 2 is kept while
    // 3 and -1 both show the first.
    int option = settings.mSplitAudioFileOption;
    mStoredFormatFormatPopUpButton->setCurrentIndex(
            ((option >= 0) && (option < mStoredFormatFormatPopUpButton->count())) ? option : 0);
    // Any value other than 0 shows the box as on. A stored 1 therefore appears checked, but
    // switching the box off and on again stores 2.
    mStoredFormatProduceMetadataCheckBox->setChecked(settings.mMetadataOptions != 0);
    // The chooser gets a pointer into this ripper's settings and edits them in place, so it must
    // be bound again for each new ripper.
    mMediaFileFormatUIHelper->setupWithFileMediaInfo(&settings.mFileMediaInfo, false, false, false, false);
}

// Ends the run for the button, the close box, the finished rip and the destructor alike. It also
// copes with no run being on: the window is tested, and the resets do nothing on empty pointers.
void CDRipperWindowController::close()
{
    stopFlashTimer();
    mProgressTimer->stop();
    mPendingProgress.reset();
    // With minus infinity as the last time shown, the first progress report of the next run is
    // displayed without waiting.
    mProgressShownTime = -INFINITY;
    if (mWindow != nullptr) {
        // A prompt still up belongs to this run: it ends without an answer.
        endAttachedSheet(this);
        mWindow->hide();
        // Ends the exec() loop in doCDRip, so control returns to its caller once this method has
        // finished.
        mWindow->done(0);
    }
    // The model reads names through a plain pointer, so it must let go of the ripper before the
    // next line destroys it.
    mDiscsModel->setRipper(nullptr);
    mMediaAssetCDRipper.reset();
}

// Only asks the ripper to stop. The controls are not touched here; updateUI sets them when a state
// event arrives.
void CDRipperWindowController::changeDisc()
{
    if (mMediaAssetCDRipper != nullptr)
        mMediaAssetCDRipper->stopRipping();
}

void CDRipperWindowController::saveSettings()
{
    if (mMediaAssetCDRipper != nullptr)
        mMediaAssetCDRipper->saveProcessSettings();
}

void CDRipperWindowController::formatChanged()
{
    if (mMediaAssetCDRipper == nullptr)
        return;
    // The combo box index is the stored value itself, in the order of kStoredFormatKeys.
    mMediaAssetCDRipper->getProcessSettings().mSplitAudioFileOption = mStoredFormatFormatPopUpButton->currentIndex();
    saveSettings();
}

void CDRipperWindowController::produceMetadataChanged()
{
    if (mMediaAssetCDRipper == nullptr)
        return;
    mMediaAssetCDRipper->getProcessSettings().mMetadataOptions =
            mStoredFormatProduceMetadataCheckBox->isChecked() ? kProduceMetadataOptions : 0;
    saveSettings();
}

void CDRipperWindowController::mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper&)
{
    // The chooser has already written its change into the ripper's settings, so all that is left
    // is to save them.
    saveSettings();
}

void CDRipperWindowController::tableViewSelectionDidChange()
{
    // Selections made by reloadTable and selectCurrentDiscRow end up here too. Without the flag
    // they would go back to the ripper as if the user had chosen another disc.
    if (mIsSelectingByProgram || (mMediaAssetCDRipper == nullptr))
        return;
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    // The row number equals the position in the ripper's disc names, which is what the model
    // shows.
    if (!rows.isEmpty())
        mMediaAssetCDRipper->selectDisc((UInt32) rows.front().row());
}

// A reload keeps the selected row while the list still has it.
void CDRipperWindowController::reloadTable()
{
    // Read before the model is reset, since the reset clears the selection.
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    int selected = rows.isEmpty() ? -1 : rows.front().row();
    // Covers both the reset and the new selection, because each of them can signal a change.
    mIsSelectingByProgram = true;
    mDiscsModel->setRipper(mMediaAssetCDRipper.get());
    // The row is kept by position, not by name. Row 4 is selected again if five discs remain, but
    // with only three nothing is selected.
    if ((selected >= 0) && (selected < mDiscsModel->rowCount()))
        mTableView->selectRow(selected, false);
    mIsSelectingByProgram = false;
}

// Needs a running ripper; its one caller, handleEvent, has tested for that. The loop does not stop
// at the first match, so discs with equal names are selected one after the other.
void CDRipperWindowController::selectCurrentDiscRow()
{
    const TPtrArray<CString*>& names = mMediaAssetCDRipper->getDiscNames();
    CString current = mMediaAssetCDRipper->getCurrentDiscName();
    mIsSelectingByProgram = true;
    for (UInt32 index = 0; index < names.getCount(); index++)
        if (*names[index] == current)
            mTableView->selectRow((int) index, false);
    mIsSelectingByProgram = false;
}

void CDRipperWindowController::updateUI()
{
    UInt32 state = (mMediaAssetCDRipper != nullptr) ? mMediaAssetCDRipper->getState() : 0;
    // Every state except waiting and ripping is treated as 0, meaning no disc to show. The tests
    // below rely on neither of those two states being 0.
    if ((state != CMediaAssetCDRipper::kStateWaiting) && (state != CMediaAssetCDRipper::kStateRipping))
        state = 0;
    bool isRipping = state == CMediaAssetCDRipper::kStateRipping;
    // While a disc is being ripped, neither the chosen disc nor the stored format can be changed.
    mTableView->setEnabled(!isRipping);
    mStoredFormatBox->setEnabled(!isRipping);
    mCurrentCDBox->setEnabled(!isRipping);

    if (state != 0) {
        mCurrentCDLibraryTextField->setText(PaneTexts::oneLine(mMediaAssetCDRipper->getCurrentDiscLibraryPath()));
        mCurrentCDCDTextField->setText(PaneTexts::oneLine(mMediaAssetCDRipper->getCurrentDiscName()));
    } else {
        mCurrentCDLibraryTextField->clear();
        mCurrentCDCDTextField->clear();
    }

    mProgressBox->setEnabled(isRipping);
    if (!isRipping) {
        // A report still waiting belongs to the rip that ended.
        mProgressTimer->stop();
        mPendingProgress.reset();
        for (QLabel* field : {mProgressTrackTextField, mProgressIndexTextField, mProgressTrackTimeTextField,
                              mProgressCDTimeTextField, mProgressTrackRateTextField, mProgressCDRateTextField})
            field->clear();
        // Only the track and disc bars go back to 0. The overall bar keeps its value, so it does
        // not drop while the ripper waits for the next disc.
        mProgressTrackProgressIndicator->setValue(0);
        mProgressCDProgressIndicator->setValue(0);
    }
    mChangeCDButton->setEnabled(isRipping);

    // The flashing text belongs to the waiting state alone; each other state ends it.
    if (state != CMediaAssetCDRipper::kStateWaiting) {
        stopFlashTimer();
        return;
    }
    // A timer that is already running is kept, so repeated updates during one wait do not start
    // the rhythm again.
    if (mFlashMessageTimer != nullptr)
        return;
    // The plain disc name has just been set above, so the first tick shows the message with the
    // name in it, the second the plain name, and so on.
    mInsertCDMessageAddMessage = true;
    auto tick = [](COneShotTimer*, UInt64 userData) {
        reinterpret_cast<CDRipperWindowController*>(userData)->flashInsertCDMessageTimerProc();
    };
    mFlashMessageTimer = std::make_unique<COneShotTimer>(tick, reinterpret_cast<UInt64>(this), true, 1.0, 1.0);
}

void CDRipperWindowController::stopFlashTimer()
{
    mFlashMessageTimer.reset();
}

// Swaps the field between the insert message and the plain name at each tick. The name is read
// afresh each time, so a change of disc shows at the next tick.
void CDRipperWindowController::flashInsertCDMessageTimerProc()
{
    if (mMediaAssetCDRipper == nullptr)
        return;
    CString name = mMediaAssetCDRipper->getCurrentDiscName();
    if (mInsertCDMessageAddMessage)
        name = LocalizedFormat::format(StringsTable::getLocalizedString(CString(kTable),
                                                                         CString("insertDiscMessageFormat")),
                                       {name});
    mCurrentCDCDTextField->setText(PaneTexts::oneLine(name));
    mInsertCDMessageAddMessage = !mInsertCDMessageAddMessage;
}

// Reached from the timer and directly from handleEvent. The timer is stopped first, so a report
// shown directly does not leave an old firing behind.
void CDRipperWindowController::showPendingProgress()
{
    mProgressTimer->stop();
    if (mPendingProgress == nullptr)
        return;
    // Moved out before it is shown, so the waiting place is empty again and the next report starts
    // a new wait.
    std::unique_ptr<CEvent> progress = std::move(mPendingProgress);
    mProgressShownTime = SUniversalTime::getCurrent();
    showProgress(*progress);
}

// Fills the fields from one report. A number that the event lacks reads as 0 and a missing text as
// blank, so nothing from the previous report stays visible.
void CDRipperWindowController::showProgress(const CEvent& event)
{
    using R = CMediaAssetCDRipper;
    mProgressOverallProgressIndicator->setValue(sSteps(sParameter<Float32>(event, R::kParameterFractionDone, 'sing')));
    mProgressCDTimeTextField->setText(PaneTexts::oneLine(sTextParameter(event, R::kParameterDoneText)));
    mProgressCDProgressIndicator->setValue(sSteps(sParameter<Float32>(event, R::kParameterDiscFraction, 'sing')));
    mProgressCDRateTextField->setText(PaneTexts::oneLine(sTextParameter(event, R::kParameterJobSpeed)));
    mProgressTrackTextField->setText(QString::number(sParameter<UInt16>(event, R::kParameterTrack, 'ushr')));
    mProgressTrackTimeTextField->setText(PaneTexts::oneLine(sTextParameter(event, R::kParameterPositionText)));
    mProgressTrackProgressIndicator->setValue(sSteps(sParameter<Float32>(event, R::kParameterTrackFraction, 'sing')));
    mProgressTrackRateTextField->setText(PaneTexts::oneLine(sTextParameter(event, R::kParameterTrackSpeed)));
    mProgressIndexTextField->setText(QString::number(sParameter<UInt16>(event, R::kParameterIndex, 'ushr')));
}

SError CDRipperWindowController::handleEvent(const CEvent* event)
{
    // The event class is the upper half of the combined 64-bit value, hence the shift by 32.
    if ((event == nullptr) || ((event->getClassAndKind() >> 32) != CEvent::kClassCustom))
        return CEvent::kNotHandledError;
    // Handled before the test for a ripper, because the message belongs to the controller and is
    // answered even when the run has already gone.
    if (event->getKind() == kKindCloseLater) {
        // If it was posted in run 3 and the user has since closed the window and started run 4,
        // the numbers differ and run 4 stays open.
        if (sParameter<UInt32>(*event, kParameterRun, 'magn') == mRunNumber)
            close();
        return kNoError;
    }
    if (mMediaAssetCDRipper == nullptr)
        return CEvent::kNotHandledError;
    switch (event->getKind()) {
        case CMediaAssetCDRipper::kKindStateChanged:
            // The table is reloaded before updateUI so that list and boxes show the same state of
            // the ripper.
            reloadTable();
            updateUI();
            return kNoError;
        case CMediaAssetCDRipper::kKindDiscsChanged:
            reloadTable();
            // Here the selection also moves to the ripper's current disc; a mere change of state
            // leaves the user's row where it was.
            selectCurrentDiscRow();
            updateUI();
            return kNoError;
        case CMediaAssetCDRipper::kKindProgress:
            // The report may be shown after this call has returned, so a copy is kept. A newer
            // report replaces one still waiting, which drops the steps in between and shows the
            // latest.
            mPendingProgress = std::make_unique<CEvent>(*event);
            // Limits how often the fields are redrawn. After a report shown at time 10, one
            // arriving at 10 plus half an interval starts the timer, one at 10 plus three quarters
            // only replaces it, and at 10 plus a whole interval that second one appears.
            if (SUniversalTime::getCurrent() >= mProgressShownTime + kProgressInterval)
                showPendingProgress();
            else if (!mProgressTimer->isRunning()) {
                mProgressTimer->start();
                // Aims at a full interval after the last report shown, not after now, so a report
                // that comes late in the interval waits only for the rest of it.
                mProgressTimer->setFireTime(mProgressShownTime + kProgressInterval);
            }
            return kNoError;
        case CMediaAssetCDRipper::kKindAllRipped: {
            // The ripper is inside its own event: it goes on the next pass.
            CEvent closing(kKindCloseLater);
            closing.setParameter(kParameterRun, 'magn', sizeof(mRunNumber), &mRunNumber);
            // Posted instead of closing directly: close() destroys the ripper, whose code is still
            // running further up the call stack.
            closing.post(mEventHandlerBridge.get());
            return kNoError;
        }
        default:
            return CEvent::kNotHandledError;
    }
}

// The handle is the controller pointer given to the ripper when it was made; close() passes the
// same one. It is null before a window exists or when the handle is null.
QWidget* CDRipperWindowController::getPromptWindow(void* handle) const
{
    auto* controller = static_cast<CDRipperWindowController*>(handle);
    return (controller != nullptr) ? controller->mWindow.data() : nullptr;
}

void CDRipperWindowController::ask(void* handle, CMediaAssetCDRipper& asker, const char* key,
                                   const CString& insertedName, const CString& currentName)
{
    // The result is used without a test, so the key must be one listed in sRows. The keys passed
    // by the three callers below are.
    const SJobPromptRow* row = JobPrompts::findRow(sRows, std::size(sRows), CString(key));
    // Each prompt takes a new number. If prompt 5 is open and endAttachedSheet raises the count to
    // 6, a late answer from 5 no longer matches and is dropped.
    UInt32 prompt = ++mPromptNumber;
    // The run number is captured by value at the time of asking. The asker's address is captured
    // only to be compared, never followed, as that ripper may be gone by the time the answer
    // comes.
    JobPrompts::ask(getPromptWindow(handle), kTable, *row, insertedName, currentName,
                    [this, prompt, run = mRunNumber, asker = &asker](const SJobPromptAnswer& answer) {
                        // A prompt that the ripper withdrew, or of a run that ended, answers nothing.
                        if ((prompt != mPromptNumber) || (run != mRunNumber) ||
                                (mMediaAssetCDRipper.get() != asker))
                            return;
                        // Goes through the member, which the test above has shown to be the ripper
                        // that asked.
                        CMediaAssetCDRipper& ripper = *mMediaAssetCDRipper;
                        if (answer.mOperation == kDiscNotAudioCD)
                            ripper.replyToDiscNotAudioCD(answer.mValue);
                        else if (answer.mOperation == kUnknownDisc)
                            ripper.replyToUnknownDisc(answer.mValue);
                        else
                            ripper.replyToDifferentDisc(answer.mValue);
                    });
}

// This question mentions no disc, so both names are passed empty.
void CDRipperWindowController::discNotAudioCD(void* handle, CMediaAssetCDRipper& ripper)
{
    ask(handle, ripper, "discNotAudioCD", CString(), CString());
}

void CDRipperWindowController::confirmUnknownDisc(void* handle, CMediaAssetCDRipper& ripper,
                                                  const CString& insertedName, const CString& currentName)
{
    // An inserted disc without a name gets the text written for that case, instead of a message
    // with a gap where the name belongs.
    ask(handle, ripper, insertedName.isEmpty() ? "confirmUnknownDiscNoName" : "confirmUnknownDiscNamed", insertedName,
        currentName);
}

void CDRipperWindowController::confirmDifferentDisc(void* handle, CMediaAssetCDRipper& ripper,
                                                    const CString& insertedName, const CString& currentName)
{
    ask(handle, ripper, "confirmDifferentDisc", insertedName, currentName);
}

// Called by close() as well as through the ripper's interface, and it does nothing visible when no
// sheet is attached.
void CDRipperWindowController::endAttachedSheet(void* handle)
{
    // Raised before the sheet is ended, so an answer produced by ending it already carries an
    // outdated number and does not reach the ripper.
    mPromptNumber++;
    if (QDialog* sheet = WindowSheets::getSheet(getPromptWindow(handle))) {
        sheet->done(-1);
        sheet->hide();
    }
}
