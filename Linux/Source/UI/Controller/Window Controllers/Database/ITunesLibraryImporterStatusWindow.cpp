/*
 * Builds the progress windows of a library import and fills them from the job's events. The base
 * class lays out a message, an initially empty content area, a progress bar and the control
 * buttons; each derived class adds its rows to the content area and overrides updateUIFromEvent()
 * to copy event parameters into them. The windows never ask the job for anything: what they show
 * is what the last event carried, with absent values read as zero or an empty string.
 */
#include "ITunesLibraryImporterStatusWindow.h"

#include "CEvent.h"
#include "CITunesLibraryImporter.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CString.h"
#include "ImportAssetFields.h"
#include "JobProgressBar.h"
#include "StringsTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTable = "ITunesLibraryImporterUI";
constexpr int kWidth = 460;

QString sText(const char* key)
{
    return QString::fromUtf8(StringsTable::getLocalizedString(CString(kTable), CString(key)).getCString().getBytes());
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

QLabel* sMakeTextField(QWidget* parent, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    // QLabel guesses the format by default, so a track called "<b>One</b>" would lose its tags and
    // turn bold.
    field->setTextFormat(Qt::PlainText);
    return field;
}

// An event without the parameter gives 0, so callers need no check of their own.
UInt32 sUInt32Parameter(const CEvent& event, OSType name)
{
    UInt32 value = 0;
    if (event.hasParameter(name))
        event.getParameter(name, 'magn', sizeof(UInt32), &value);
    return value;
}

CString sStringParameter(const CEvent& event, OSType name)
{
    // The object parameter comes back without a checked type: the name passed must be one that
    // carries a CString. The result is a copy, so it does not depend on the event's life.
    const auto* text = event.hasParameter(name) ? static_cast<const CString*>(event.getObjectParameter(name)) : nullptr;
    return (text != nullptr) ? *text : CString();
}

} // namespace

// MARK: ITunesLibraryImporterStatusWindow

ITunesLibraryImporterStatusWindow::ITunesLibraryImporterStatusWindow(const char* messageKey) : QFWindow(nullptr)
{
    setWindowTitle(sText("windowTitle"));
    auto* layout = new QVBoxLayout(this);
    QLabel* message = sMakeTextField(this, "messageTextField");
    message->setText(sText(messageKey));
    message->setMinimumWidth(kWidth);
    layout->addWidget(message);
    // Nested between the message and the bar, so rows that a derived constructor adds later still
    // land above the bar.
    mContentLayout = new QVBoxLayout();
    layout->addLayout(mContentLayout);
    mProgressIndicator = new JobProgressBar(this);
    mProgressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    layout->addWidget(mProgressIndicator);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // The stretch added before the buttons takes up the spare width and keeps them at the right
    // edge.
    addControlButtons(this, kTable, *buttons);
    layout->addLayout(buttons);

    // The import goes on or stops only by its buttons: Escape and the close box leave the window up.
    setShouldCloseHandler([] { return false; });
    // The bar moves only when the job reports, so it never animates on a thread of its own.
    awakeFromNib();
    // The same call the owner makes after resuming the job: the window starts out with its buttons
    // set for a running job, not a paused one.
    didResume();
}

// Empty rather than pure virtual, because the base class is itself used as the window for reading
// the file.
void ITunesLibraryImporterStatusWindow::updateUIFromEvent(const CEvent&) {}

QLabel* ITunesLibraryImporterStatusWindow::addTextField(const char* name)
{
    QLabel* field = sMakeTextField(this, name);
    mContentLayout->addWidget(field);
    return field;
}

void ITunesLibraryImporterStatusWindow::setProgressFromEvent(const CEvent& event, OSType maximumName,
                                                             OSType valueName)
{
    // The first event with numbers ends any busy display. A count of 200 with an index of 50 gives
    // the bar a maximum of 200 and a value of 50.
    mProgressIndicator->setIndeterminate(false);
    mProgressIndicator->setMaxValue(sUInt32Parameter(event, maximumName));
    mProgressIndicator->setDoubleValue(sUInt32Parameter(event, valueName));
}

// MARK: ReadingITunesLibraryTracksWindow

ReadingITunesLibraryTracksWindow::ReadingITunesLibraryTracksWindow() :
        ITunesLibraryImporterStatusWindow("readingTracksMessage"), mTrackNameTextField(addTextField("trackNameTextField"))
{
}

void ReadingITunesLibraryTracksWindow::updateUIFromEvent(const CEvent& event)
{
    using I = CITunesLibraryImporter;
    // An event without a name clears the field, so the previous track's name is not left beside
    // the new position.
    mTrackNameTextField->setText(sQString(sStringParameter(event, I::kTrackNameParameter)));
    setProgressFromEvent(event, I::kTrackCountParameter, I::kTrackIndexParameter);
}

// MARK: ReadingITunesLibraryPlaylistsWindow

ReadingITunesLibraryPlaylistsWindow::ReadingITunesLibraryPlaylistsWindow() :
        ITunesLibraryImporterStatusWindow("readingPlaylistsMessage"),
        mPlaylistNameTextField(addTextField("playlistNameTextField"))
{
}

// Works as the tracks window does, with the playlist parameters: the name first, then the count as
// maximum and the index as value.
void ReadingITunesLibraryPlaylistsWindow::updateUIFromEvent(const CEvent& event)
{
    using I = CITunesLibraryImporter;
    mPlaylistNameTextField->setText(sQString(sStringParameter(event, I::kPlaylistNameParameter)));
    setProgressFromEvent(event, I::kPlaylistCountParameter, I::kPlaylistIndexParameter);
}

// MARK: ImportingAssetsIntoDatabaseWindow

ImportingAssetsIntoDatabaseWindow::ImportingAssetsIntoDatabaseWindow() :
        ITunesLibraryImporterStatusWindow("importingAssetsMessage"), mAssetFields(new ImportAssetFields(this))
{
    contentLayout().addWidget(mAssetFields);
    mAssetFields->applyImporterPreferences();
    // The title and the value are separate widgets, so both must be hidden for the row to
    // disappear.
    mAssetFields->databaseDiscTrackIndexTitleTextField()->hide();
    mAssetFields->databaseDiscTrackIndexTextField()->hide();
    auto* count = new QFormLayout();
    mTotalAssetsProcessedTextField = sMakeTextField(this, "totalAssetsProcessedTextField");
    count->addRow(sText("totalAssetsProcessedTitle"), mTotalAssetsProcessedTextField);
    contentLayout().addLayout(count);
    // The bar is busy for as long as the nested import runs: it counts its files, not how many are left.
    progressIndicator()->setIndeterminate(true);
}

void ImportingAssetsIntoDatabaseWindow::updateUIFromEvent(const CEvent& event)
{
    using I = CMediaAssetImporter;
    auto* asset = event.hasParameter(I::kAssetParameter) ?
            static_cast<CMediaAsset*>(event.getObjectParameter(I::kAssetParameter)) : nullptr;
    // The file name is looked up only when the event has no asset; with an asset the text passed
    // is empty and the fields come from the asset alone.
    mAssetFields->update(asset, (asset == nullptr) ? sStringParameter(event, I::kFilenameParameter) : CString());
    mTotalAssetsProcessedTextField->setText(QString::number(sUInt32Parameter(event, I::kFilesProcessedParameter)));
}
