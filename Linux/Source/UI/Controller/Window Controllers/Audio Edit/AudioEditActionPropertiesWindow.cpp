/*
 * Builds the frame that the sheets share, turns its buttons into return codes, and runs the range
 * fields of the sheets that have them. A subclass adds its rows and then calls finishLayout; a
 * range sheet also needs addRangeRows before setupRange, which fills the widgets made there. Each
 * range edit goes from the field or pop-up into mRange and comes back through updateUI, which
 * rewrites the three fields because one change can move the others. The marker list and the pop-up
 * items hold bare pointers into the metadata, so the markers must stay alive while the sheet can
 * use them.
 */
#include "AudioEditActionPropertiesWindow.h"

#include "CArray.h"
#include "CAudioDisplaySettings.h"
#include "CMediaFileMetadata.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using WidgetNames::named;

namespace {

std::vector<const CMarker*> sMarkers(const CMediaFileMetadata& metadata)
{
    // This copies the pointers, not the markers, so a marker added to the metadata later does not
    // show up in the copy.
    const TPtrArray<CMarker*>& list = metadata.getMarkers();
    std::vector<const CMarker*> markers;
    markers.reserve(list.getCount());
    for (CMarker* marker : list)
        markers.push_back(marker);
    return markers;
}

} // namespace

// MARK: AudioEditActionPropertiesWindow

UInt32 AudioEditActionPropertiesWindow::sTimeFormat(const CAudioDisplaySettings& settings)
{
    return CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) settings.mHUnits, 0);
}

void AudioEditActionPropertiesWindow::sAddMarkerItems(PopUpButton& popUp, const std::vector<const CMarker*>& markers,
                                                      UInt32 timeFormat, const QString& action)
{
    QMenu& menu = popUp.getPopUpMenu();
    QList<QAction*> items;
    items.reserve((qsizetype) markers.size());
    for (const CMarker* marker : markers) {
        // The menu is made the parent because addActions does not take ownership; without a parent
        // the items would never be freed.
        auto* item = new QAction(SettingsControls::toQString(marker->getDescription(timeFormat)), &menu);
        item->setObjectName(action);
        // QVariant stores the marker as a plain void pointer, hence the casts. sGetMarker must ask
        // for exactly this type, and it restores the const.
        item->setData(QVariant::fromValue(const_cast<void*>(static_cast<const void*>(marker))));
        items.push_back(item);
    }
    menu.addActions(items);
}

const CMarker* AudioEditActionPropertiesWindow::sGetMarker(const QAction* item)
{
    // An item without data holds an invalid QVariant, whose value as a pointer is null, so callers
    // need just one null test.
    return (item != nullptr) ? static_cast<const CMarker*>(item->data().value<void*>()) : nullptr;
}

// The table pointer is kept, not copied, so the string must live as long as the window. It is set
// in the initializer list because the button titles below are already looked up through it.
AudioEditActionPropertiesWindow::AudioEditActionPropertiesWindow(const char* table, const char* windowName,
                                                                 QWidget* parent) :
        QFWindow(parent), mTable(table), mBody(new QVBoxLayout()), mForm(new QGridLayout()), mButtons(new QHBoxLayout())
{
    setObjectName(QString::fromLatin1(windowName));
    auto* layout = new QVBoxLayout(this);
    // The layouts were created without a parent; adding them here hands them to the window's
    // layout, which then owns them.
    layout->addLayout(mBody);
    mBody->addLayout(mForm);
    mRemoveButton = named(new QPushButton(getLocalizedString("removeButtonTitle"), this), "removeButton");
    mCancelButton = named(new QPushButton(getLocalizedString("cancelButtonTitle"), this), "cancelButton");
    mOKButton = named(new QPushButton(getLocalizedString("okButtonTitle"), this), "okButton");
    // Enter presses OK, and with it writeValues, unless another button takes the key.
    mOKButton->setDefault(true);
    mButtons->addWidget(mRemoveButton);
    mButtons->addStretch();
    mButtons->addWidget(mCancelButton);
    mButtons->addWidget(mOKButton);
    layout->addLayout(mButtons);
    connect(mOKButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { remove(); });
}

void AudioEditActionPropertiesWindow::ok()
{
    // The values are written before done, so whoever receives the return code finds the object
    // already updated.
    writeValues();
    done(AudioEditActionUIWindowController::kOKReturnCode);
}

void AudioEditActionPropertiesWindow::cancel()
{
    done(AudioEditActionUIWindowController::kCancelReturnCode);
}

void AudioEditActionPropertiesWindow::remove()
{
    done(AudioEditActionUIWindowController::kRemoveReturnCode);
}

QString AudioEditActionPropertiesWindow::getLocalizedString(const char* key) const
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(mTable), CString(key)));
}

void AudioEditActionPropertiesWindow::sWriteName(const QLineEdit& field, CString& name)
{
    // QLineEdit sets this flag when the user edits the text, not when setText fills the field, so
    // an untouched name is not converted back and stored.
    if (field.isModified())
        name = SettingsControls::toCString(field.text());
}

void AudioEditActionPropertiesWindow::sShowName(QLineEdit& field, const CString& name)
{
    field.setText(SettingsControls::toQString(name));
    // sWriteName depends on this flag being clear after filling; if it were set, OK would
    // overwrite the name with its converted text.
    field.setModified(false);
}

QString AudioEditActionPropertiesWindow::sSignedText(double value, const QString& number)
{
    // The sign comes from the value, not from its text: 3.0 with "3.0" gives "+3.0", and 0.01
    // rounded to "0.0" gives "+0.0". The blank for 0 holds the place of the sign.
    if (value > 0.0)
        return QStringLiteral("+") + number;
    return (value == 0.0) ? QStringLiteral(" ") + number : number;
}

void AudioEditActionPropertiesWindow::setRemoveButtonShown(bool shown)
{
    mRemoveButton->setVisible(shown);
}

QPushButton* AudioEditActionPropertiesWindow::addResetButton(std::function<void()> reset)
{
    auto* button = named(new QPushButton(getLocalizedString("resetButtonTitle"), this), "resetButton");
    // A focused auto-default button takes over Enter, which would then reset the settings instead
    // of pressing OK.
    button->setAutoDefault(false);
    // Index 0 puts Reset at the left end, before Remove, which still exists but is hidden by the
    // next step.
    mButtons->insertWidget(0, button);
    setRemoveButtonShown(false);
    // The connection owns the moved function, so the caller need not keep it, but whatever the
    // function captures must live as long as the button.
    connect(button, &QPushButton::clicked, this, [reset = std::move(reset)] { reset(); });
    return button;
}

QLineEdit* AudioEditActionPropertiesWindow::makeTextField(const char* name)
{
    auto* field = named(new QLineEdit(this), name);
    field->setMinimumWidth(160);
    return field;
}

QLabel* AudioEditActionPropertiesWindow::addRow(const char* labelKey, const std::vector<QWidget*>& controls)
{
    // An empty QGridLayout already counts one row, so the first labelled row lands in row 1, the
    // next in row 2, and row 0 stays empty.
    int row = mForm->rowCount();
    auto* label = new QLabel(getLocalizedString(labelKey), this);
    mForm->addWidget(label, row, 0, Qt::AlignRight);
    int column = 1;
    for (QWidget* control : controls)
        mForm->addWidget(control, row, column++);
    return label;
}

void AudioEditActionPropertiesWindow::finishLayout()
{
    awakeFromNib();
    // SetFixedSize holds the window at the layout's size hint: the user cannot resize it, yet it
    // still adapts when Remove is shown or hidden later.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// MARK: AudioEditActionPropertiesRangeWindow

AudioEditActionPropertiesRangeWindow::AudioEditActionPropertiesRangeWindow(const char* table, const char* windowName,
                                                                           QWidget* parent) :
        AudioEditActionPropertiesWindow(table, windowName, parent)
{
}

// The fields and pop-ups are null until this has run, and setupRange and updateUI use them without
// a test.
void AudioEditActionPropertiesRangeWindow::addRangeRows()
{
    mStartTextField = makeTextField("startTextField");
    mStartMarkersPopUpButton = named(new PopUpButton(this), "startMarkersPopUpButton");
    mEndTextField = makeTextField("endTextField");
    mEndMarkersPopUpButton = named(new PopUpButton(this), "endMarkersPopUpButton");
    mDurationTextField = makeTextField("durationTextField");
    for (PopUpButton* popUp : {mStartMarkersPopUpButton, mEndMarkersPopUpButton})
        popUp->setText(getLocalizedString("markersPopUpButtonTitle"));
    addRow("startLabel", {mStartTextField, mStartMarkersPopUpButton});
    addRow("endLabel", {mEndTextField, mEndMarkersPopUpButton});
    addRow("durationLabel", {mDurationTextField});
    // editingFinished comes with Enter or when the field loses focus, not with each key, so
    // half-typed text is not read, limited and replaced under the user's hands.
    connect(mStartTextField, &QLineEdit::editingFinished, this, [this] { startChanged(); });
    connect(mEndTextField, &QLineEdit::editingFinished, this, [this] { endChanged(); });
    connect(mDurationTextField, &QLineEdit::editingFinished, this, [this] { durationChanged(); });
    // One connection per pop-up rather than one per item: a file may hold many markers.
    connect(&mStartMarkersPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction* item) { startMarkerSelected(*item); });
    connect(&mEndMarkersPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction* item) { endMarkerSelected(*item); });
}

void AudioEditActionPropertiesRangeWindow::setupRange(const CAudioDisplaySettings& settings,
                                                      const CMediaFileMetadata& metadata, const CTimeInfo& start,
                                                      const CTimeInfo& duration, const CTimeInfo& maxDuration)
{
    // The format, range and markers are set before updateUI, which reads the first two, and before
    // a pop-up can open, which reads the format and the markers.
    mTimeFormat = sTimeFormat(settings);
    mRange = std::make_unique<CAudioEditActionPropertiesRange>(start, duration, maxDuration);
    mMarkers = sMarkers(metadata);
    fillMarkersWhenShown(*mStartMarkersPopUpButton, QStringLiteral("startMarkerSelected"));
    fillMarkersWhenShown(*mEndMarkersPopUpButton, QStringLiteral("endMarkerSelected"));
    updateUI();
}

// Call this once for each pop-up: every call connects another fill, and nothing here takes items
// out of the menu again.
void AudioEditActionPropertiesRangeWindow::fillMarkersWhenShown(PopUpButton& popUp, const QString& action)
{
    popUp.setEnabled(!mMarkers.empty());
    // A menu takes each item in time linear in the items before it, so a file of many markers fills the pop-up
    // only when the user opens it, never with the sheet.
    connect(&popUp.getPopUpMenu(), &QMenu::aboutToShow, this,
            [this, popUp = &popUp, action] { sAddMarkerItems(*popUp, mMarkers, mTimeFormat, action); },
            Qt::SingleShotConnection);
}

CString AudioEditActionPropertiesRangeWindow::getText(const QLineEdit& field) const
{
    return SettingsControls::toCString(field.text());
}

void AudioEditActionPropertiesRangeWindow::startChanged()
{
    mRange->startChanged(getText(*mStartTextField), mTimeFormat);
    updateUI();
}

void AudioEditActionPropertiesRangeWindow::endChanged()
{
    // With start 100, a typed end of 50 becomes a range of one sample, so the fields then show end
    // 100 and duration 1.
    mRange->endChanged(getText(*mEndTextField), mTimeFormat);
    updateUI();
}

void AudioEditActionPropertiesRangeWindow::durationChanged()
{
    mRange->durationChanged(getText(*mDurationTextField), mTimeFormat);
    updateUI();
}

void AudioEditActionPropertiesRangeWindow::startMarkerSelected(QAction& item)
{
    // An item without a marker leaves the range as it is. The marker's time is copied into the
    // range, so moving the marker afterwards does not move the range.
    if (const CMarker* marker = sGetMarker(&item))
        mRange->startMarkerSelected(marker->mTime);
    updateUI();
}

void AudioEditActionPropertiesRangeWindow::endMarkerSelected(QAction& item)
{
    if (const CMarker* marker = sGetMarker(&item))
        mRange->endMarkerSelected(marker->mTime);
    updateUI();
}

void AudioEditActionPropertiesRangeWindow::updateUI()
{
    // The fields show the limited values rather than what was typed. setText does not emit
    // editingFinished, so rewriting them here does not start another change.
    mStartTextField->setText(SettingsControls::toQString(mRange->getStartTime().getTimeString(mTimeFormat)));
    mEndTextField->setText(SettingsControls::toQString(mRange->getInclusiveEnd().getTimeString(mTimeFormat)));
    mDurationTextField->setText(SettingsControls::toQString(mRange->getDuration().getTimeString(mTimeFormat)));
}
