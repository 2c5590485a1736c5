/*
 * Lays out a grid of text fields and fills them from the events of a running import, either from
 * the asset that was read or, without one, from the event's status text. The base class builds the
 * whole sheet and takes its texts from a strings table that the derived class names. The two
 * derived classes differ in that table and in how they prepare the sheet for a run.
 */
#include "AudioConvertImportProgressSheets.h"

#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaFileRegistry.h"
#include "CTimeInfo.h"
#include "ImportedAssetTexts.h"
#include "JobProgressEvents.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A minimum and not a fixed width, so the sheet does not shrink while the fields are empty.
constexpr int kFieldWidth = 360;

QString sLocalized(const char* table, const char* key)
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(table), CString(key)));
}

// A label from the table and, beside it, a field of names that come from the disk: shown as they are, never as
// rich text.
QLabel* sMakeField(QWidget* parent, const char* table, const char* titleKey, const char* name, QGridLayout& grid)
{
    // The next free row: the calls in the constructor give the rows from top to bottom in their
    // own order.
    int row = grid.rowCount();
    grid.addWidget(new QLabel(sLocalized(table, titleKey), parent), row, 0, Qt::AlignRight | Qt::AlignTop);
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setTextFormat(Qt::PlainText);
    field->setMinimumWidth(kFieldWidth);
    grid.addWidget(field, row, 1);
    return field;
}

void sShow(QLabel* field, const CString& text)
{
    field->setText(SettingsControls::toQString(text));
}

} // namespace

AudioImportProgressSheet::AudioImportProgressSheet(QWidget* parent, const char* stringsTable) : QFWindow(parent)
{
    setObjectName(QStringLiteral("importProgressSheet"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    const char* t = stringsTable;
    mFileFilenamesTextField = sMakeField(this, t, "importFilenamesTitle", "fileFilenamesTextField", *grid);
    mFileFileTypeTextField = sMakeField(this, t, "importFileTypeTitle", "fileFileTypeTextField", *grid);
    mFileDurationTextField = sMakeField(this, t, "importDurationTitle", "fileDurationTextField", *grid);
    mAudioCodecTypeTextField = sMakeField(this, t, "importAudioCodecTitle", "audioCodecTypeTextField", *grid);
    mAudioBitDepthTextField = sMakeField(this, t, "importBitDepthTitle", "audioBitDepthTextField", *grid);
    mAudioSampleRateTextField = sMakeField(this, t, "importSampleRateTitle", "audioSampleRateTextField", *grid);
    mAudioChannelsTextField = sMakeField(this, t, "importChannelsTitle", "audioChannelsTextField", *grid);
    mVideoCodecTypeTextField = sMakeField(this, t, "importVideoCodecTitle", "videoCodecTypeTextField", *grid);
    mVideoFrameSizeTextField = sMakeField(this, t, "importFrameSizeTitle", "videoFrameSizeTextField", *grid);
    mVideoFramerateTextField = sMakeField(this, t, "importFrameRateTitle", "videoFramerateTextField", *grid);
    mTotalFilesProcessedTextField =
            sMakeField(this, t, "importFilesProcessedTitle", "totalFilesProcessedTextField", *grid);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    addControlButtons(this, t, *buttons, {"importPauseButtonTitle", "importResumeButtonTitle", "importStopButtonTitle"});
    layout->addLayout(buttons);

    // The import goes on or stops only by the buttons: Escape and the close box leave the sheet up.
    setShouldCloseHandler([] { return false; });
    awakeFromNib();
    // A new sheet starts in the running state, with Pause to be seen and Resume hidden. The line
    // needs the buttons that addControlButtons makes above.
    resumeButton()->hide();
}

// Writes every field, so nothing of the previous asset stays. The file type comes from the first
// file alone. With a single file the channels are the track's own text; three split mono files
// give the text for 3 channels; and an asset whose channel text is empty keeps the field empty,
// however many files it has.
void AudioImportProgressSheet::updateUIFromMediaAsset(CMediaAsset& mediaAsset, const CEvent& event)
{
    UInt32 fileCount = mediaAsset.getFileMediaInfoCount();
    // Null for an asset without files, which the type field below shows as an empty text.
    CFileMediaInfo* file = (fileCount > 0) ? mediaAsset.getFileMediaInfoAtIndex(0) : nullptr;
    sShow(mFileFilenamesTextField, mediaAsset.getFilenamesAsString());
    // The flags come from the default display units, so a change of that default also changes how
    // the duration reads here.
    UInt32 timeFlags =
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    sShow(mFileDurationTextField, mediaAsset.getDuration().getTimeString(timeFlags));
    sShow(mFileFileTypeTextField,
          (file != nullptr) ? CMediaFileRegistry::getFileTypeNameForID(file->getFileTypeID()) : CString());

    SImportedAssetTrackTexts texts(&mediaAsset);
    sShow(mAudioCodecTypeTextField, texts.mAudioCodec);
    sShow(mAudioBitDepthTextField, texts.mAudioBitDepth);
    sShow(mAudioSampleRateTextField, texts.mAudioSampleRate);
    // Split mono files are one channel each: the asset has as many channels as files.
    sShow(mAudioChannelsTextField, ((fileCount < 2) || texts.mAudioChannels.isEmpty())
                                           ? texts.mAudioChannels
                                           : CAudioTrackMediaInfo::sGetChannelsAsString((UInt16) fileCount, true));
    sShow(mVideoCodecTypeTextField, texts.mVideoCodec);
    sShow(mVideoFrameSizeTextField, texts.mVideoFrameSize);
    sShow(mVideoFramerateTextField, texts.mVideoFrameRate);
    showFilesProcessed(event);
}

void AudioImportProgressSheet::updateUIFromEvent(const CEvent& event)
{
    // Cleared first, so that the format of the last asset does not stay beside a status text it
    // has nothing to do with. This empties the count as well, which is why the count is written
    // afterwards.
    clearFields();
    sShow(mFileFilenamesTextField,
          JobProgressEvents::getText(event, CMediaAssetImporter::kFilenameParameter));
    showFilesProcessed(event);
}

void AudioImportProgressSheet::importerDidPause()
{
    didPause();
}

void AudioImportProgressSheet::importerDidResume()
{
    didResume();
}

void AudioImportProgressSheet::beginSheet(QWidget* window)
{
    WindowSheets::beginOwnedSheet(window, this);
}

void AudioImportProgressSheet::endSheet()
{
    WindowSheets::endOwnedSheet(this);
}

void AudioImportProgressSheet::clearFields()
{
    // These four fields and the two groups cleared below make up all the text fields of the sheet.
    // A new field must join one of the lists, or it keeps its old text after resetUI.
    for (QLabel* field : {mFileFilenamesTextField, mFileFileTypeTextField, mFileDurationTextField,
                          mTotalFilesProcessedTextField})
        field->clear();
    clearAudioFields();
    clearVideoFields();
}

void AudioImportProgressSheet::clearAudioFields()
{
    for (QLabel* field :
         {mAudioCodecTypeTextField, mAudioBitDepthTextField, mAudioSampleRateTextField, mAudioChannelsTextField})
        field->clear();
}

void AudioImportProgressSheet::clearVideoFields()
{
    for (QLabel* field : {mVideoCodecTypeTextField, mVideoFrameSizeTextField, mVideoFramerateTextField})
        field->clear();
}

// The number is the importer's own count, taken from the event. The sheet does not count by
// itself, so events that are skipped leave no gap.
void AudioImportProgressSheet::showFilesProcessed(const CEvent& event)
{
    sShow(mTotalFilesProcessedTextField,
          CString(JobProgressEvents::getUInt32(event, CMediaAssetImporter::kFilesProcessedParameter)));
}

// The base class reads the table while it builds the labels, so the name has to be given here and
// cannot be set later.
AudioConvertAudioVideoImportProgressSheet::AudioConvertAudioVideoImportProgressSheet(QWidget* parent) :
        AudioImportProgressSheet(parent, "AudioConvertWindow")
{
}

void AudioConvertAudioVideoImportProgressSheet::resetUI()
{
    // Before the count is set, as clearFields would empty it again.
    clearFields();
    totalFilesProcessedTextField()->setText(QStringLiteral("0"));
    // An import that was stopped while paused leaves Resume showing; this brings Pause back.
    importerDidResume();
}

// The base class asks for the same keys in both tables, so a title added for the convert window is
// needed in this table too.
AudioRapidConvertImportProgressSheet::AudioRapidConvertImportProgressSheet(QWidget* parent) :
        AudioImportProgressSheet(parent, "AudioRapidConvertWindow")
{
}
