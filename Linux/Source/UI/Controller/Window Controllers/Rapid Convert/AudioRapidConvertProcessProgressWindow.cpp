/*
 * Adds the matching preset's name and a details section that opens and closes to the shared
 * processor progress window. The constructor builds the section open and sizes the window to it;
 * setupWithMediaAssetProcessSettings then closes it and fills the fields for a run. A click on the
 * triangle only passes the wanted state to mToggleDetailsAction, while showDetails does the
 * change. Section and window height have to change together by kDetailsHeight, or the window ends
 * up too tall or too short for its contents.
 */
#include "AudioRapidConvertProcessProgressWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "JobProgressBar.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTable = "AudioRapidConvertWindow";

using S = CMediaAssetProcessSettings;

// The details rows: the field's object name, its title's key and the summary item it shows.
struct SDetailsRow {
    const char* mName;
    const char* mTitleKey;
    UInt32 mSummaryItem;
};

// An entry's position is its grid row and its index in mDetailsTextFields, so the build and the
// set-up use the same order. The list must have kDetailsFieldCount entries: a shorter one would
// leave null names and keys at the end, a longer one does not compile.
constexpr SDetailsRow kDetailsRows[AudioRapidConvertProcessProgressWindow::kDetailsFieldCount] = {
        {"detailsDestinationTextField", "detailsDestinationTitle", S::kSummaryDestination},
        {"detailsFolderStructureTextField", "detailsFolderStructureTitle", S::kSummaryFolderStructure},
        {"detailsNamingOptionTextField", "detailsNamingOptionTitle", S::kSummaryNaming},
        {"detailsFilenameLimitTextField", "detailsFilenameLimitTitle", S::kSummaryNameLength},
        {"detailsOpenWithAppTextField", "detailsOpenWithAppTitle", S::kSummaryOpenWith},
        {"detailsAudioSettingsTextField", "detailsAudioSettingsTitle", S::kSummaryAudioFormat},
        {"detailsNormalizeSettingsTextField", "detailsNormalizeSettingsTitle", S::kSummaryNormalize},
        {"detailsMetadataTextField", "detailsMetadataTitle", S::kSummaryMetadata},
        {"detailsVideoSettingsTextField", "detailsVideoSettingsTitle", S::kSummaryVideo},
        {"detailsPluginPipelineTextField", "detailsPluginPipelineTitle", S::kSummaryPlugins},
};

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

// Plain text, because a label otherwise guesses the format: a preset or folder name with something
// like a tag in it would be drawn as rich text.
QLabel* sMakeTextField(QWidget* parent, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setTextFormat(Qt::PlainText);
    return field;
}

// The preset whose settings equal these, in the registry's order; else the table's text.
CString sMatchedPresetName(const CMediaAssetProcessSettings& settings)
{
    for (UInt32 index = 0; index < CMediaAssetProcessSettingsPreset::getPresetCount(); index++) {
        const CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::getPresetAtIndex(index);
        // The cast compares the preset as plain settings, so what the preset class adds to them
        // plays no part. The first match wins when two presets have equal settings.
        if (static_cast<const CMediaAssetProcessSettings&>(*preset) == settings)
            return preset->getName();
    }
    return StringsTable::getLocalizedString(CString(kTable), CString("noMatchedPresetTitle"));
}

} // namespace

AudioRapidConvertProcessProgressWindow::AudioRapidConvertProcessProgressWindow(QWidget* parent) :
        MediaAssetProcessorProgressWindow(parent, kTable, "processProgressMessageFormat")
{
    setObjectName(QStringLiteral("audioRapidConvertProcessProgressWindow"));
    setWindowTitle(sLocalized("progressWindowTitle"));
    buildDetails();
    // Built open, as the window is laid out; a run's set-up closes the details.
    resize(sizeHint());
}

void AudioRapidConvertProcessProgressWindow::buildDetails()
{
    // The base must already have set a QVBoxLayout with the buttons as its last item. With four
    // items the index starts at 3: the preset row goes to 3, the triangle to 4, the details to 5,
    // and the buttons end at 6.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Above the buttons, which stay at the bottom.
    int index = layout->count() - 1;

    auto* presetRow = new QHBoxLayout();
    presetRow->addWidget(new QLabel(sLocalized("presetTitle"), this));
    mPresetTextField = sMakeTextField(this, "presetTextField");
    presetRow->addWidget(mPresetTextField, 1);
    layout->insertLayout(index++, presetRow);

    mDetailsDisclosureTriangle = new QToolButton(this);
    mDetailsDisclosureTriangle->setObjectName(QStringLiteral("detailsDisclosureTriangle"));
    mDetailsDisclosureTriangle->setText(sLocalized("detailsTitle"));
    mDetailsDisclosureTriangle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mDetailsDisclosureTriangle->setAutoRaise(true);
    mDetailsDisclosureTriangle->setCheckable(true);
    mDetailsDisclosureTriangle->setChecked(true);
    mDetailsDisclosureTriangle->setArrowType(Qt::DownArrow);
    // The button has flipped its own check by the time clicked is sent, so isChecked is the state
    // the user wants. When showDetails sets the check from code, clicked is not sent and the
    // action is not called again.
    connect(mDetailsDisclosureTriangle, &QToolButton::clicked, this,
            [this](bool isChecked) { mToggleDetailsAction(isChecked ? 1 : 0); });
    layout->insertWidget(index++, mDetailsDisclosureTriangle, 0, Qt::AlignLeft);

    mDetailsView = new QWidget(this);
    mDetailsView->setObjectName(QStringLiteral("detailsView"));
    auto* grid = new QGridLayout(mDetailsView);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < kDetailsFieldCount; row++) {
        auto* title = new QLabel(sLocalized(kDetailsRows[row].mTitleKey), mDetailsView);
        title->setObjectName(QString::fromLatin1(kDetailsRows[row].mTitleKey));
        grid->addWidget(title, row, 0, Qt::AlignRight);
        mDetailsTextFields[row] = sMakeTextField(mDetailsView, kDetailsRows[row].mName);
        grid->addWidget(mDetailsTextFields[row], row, 1);
    }
    grid->setColumnStretch(1, 1);
    // The section takes exactly its share of the window's growth: its height and the layout's gap above it.
    mDetailsView->setFixedHeight(kDetailsHeight - layout->spacing());
    layout->insertWidget(index, mDetailsView);
}

// The settings must not be null. The test is on isHidden(), not isVisible(), because a child of a
// window not yet on screen is never visible: the first set-up would take the open section for
// closed and leave the window too tall.
void AudioRapidConvertProcessProgressWindow::setupWithMediaAssetProcessSettings(
        const CMediaAssetProcessSettings* settings)
{
    resetUI();
    mPresetTextField->setText(SettingsControls::toQString(sMatchedPresetName(*settings)));
    // Only open details close: a second set-up leaves the window its height.
    if (!mDetailsView->isHidden())
        showDetails(false);
    // The fields are filled even though the section is closed, so opening it later needs no new
    // text.
    for (int row = 0; row < kDetailsFieldCount; row++)
        mDetailsTextFields[row]->setText(
                SettingsControls::toQString(settings->getSummaryText(kDetailsRows[row].mSummaryItem)));
    processorDidResume();
}

// Moves the height on every call, even when the section is already in that state: two calls with
// true would add kDetailsHeight twice. Callers therefore call it only for a change, as the set-up
// does with its test.
void AudioRapidConvertProcessProgressWindow::showDetails(bool isShown)
{
    // Needed when the call does not come from a click, as in the set-up. The arrow does not follow
    // the check by itself, so both are set.
    mDetailsDisclosureTriangle->setChecked(isShown);
    mDetailsDisclosureTriangle->setArrowType(isShown ? Qt::DownArrow : Qt::RightArrow);
    if (isShown) {
        // The window grows before the section is shown, and below the section is hidden before the
        // window shrinks. Either way the layout never has to fit the open section, with its fixed
        // height, into the short window.
        NSWindowAdditions::offsetHeight(*this, kDetailsHeight, true, true);
        mDetailsView->show();
    } else {
        mDetailsView->hide();
        NSWindowAdditions::offsetHeight(*this, -kDetailsHeight, true, true);
    }
}
