/*
 * Lays out a job's progress sheet and fills it from SJobProgress values. The constructor creates
 * the widgets and ends with resetUI, which puts the window in its starting state; updateUIProgress
 * then overwrites the texts and bars with each report. The overall bar stays busy until a report
 * brings an asset count. Showing and hiding the sheet is left to WindowSheets and does not touch
 * the contents.
 */
#include "JobProgressWindow.h"

#include "CString.h"
#include "JobProgressBar.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Minimum width of each text field, which keeps the sheet from shrinking when its texts are short
// or empty.
constexpr int kWidth = 460;

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// Names come from the disk and the user: shown as they are, never as rich text.
QLabel* sMakeTextField(QWidget* parent, const char* name, QVBoxLayout& layout)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setTextFormat(Qt::PlainText);
    field->setMinimumWidth(kWidth);
    layout.addWidget(field);
    return field;
}

// The layout places widgets in the order they are added, so the order of calls in the constructor
// is the order on screen.
JobProgressBar* sMakeBar(QWidget* parent, const char* name, QVBoxLayout& layout)
{
    auto* bar = new JobProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    layout.addWidget(bar);
    return bar;
}

QPushButton* sMakeButton(QWidget* parent, const char* table, const char* key, const char* name, QHBoxLayout& layout)
{
    auto* button = new QPushButton(sQString(StringsTable::getLocalizedString(CString(table), CString(key))), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    layout.addWidget(button);
    return button;
}

} // namespace

JobProgressWindow::JobProgressWindow(QWidget* parent, const char* stringsTable, bool hasDestinationField) :
        QFWindow(parent)
{
    auto* layout = new QVBoxLayout(this);
    mMessageTextField = sMakeTextField(this, "messageTextField", *layout);
    mSourceFilesTextField = sMakeTextField(this, "sourceFilesTextField", *layout);
    mAssetProgressIndicator = sMakeBar(this, "assetProgressIndicator", *layout);
    // Without this field the pointer stays null, and the methods that fill or clear it must test
    // for that.
    if (hasDestinationField)
        mDestinationFilesTextField = sMakeTextField(this, "destinationFilesTextField", *layout);
    mOverallProgressIndicator = sMakeBar(this, "overallProgressIndicator", *layout);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    mPauseButton = sMakeButton(this, stringsTable, "pauseButtonTitle", "pauseButton", *buttons);
    mResumeButton = sMakeButton(this, stringsTable, "resumeButtonTitle", "resumeButton", *buttons);
    mStopButton = sMakeButton(this, stringsTable, "stopButtonTitle", "stopButton", *buttons);
    layout->addLayout(buttons);
    connect(mPauseButton, &QPushButton::clicked, this, [this] { mPauseAction(); });
    connect(mResumeButton, &QPushButton::clicked, this, [this] { mResumeAction(); });
    connect(mStopButton, &QPushButton::clicked, this, [this] { mStopAction(); });

    // The job goes on or stops only by its buttons: Escape and the close box leave the sheet up.
    setShouldCloseHandler([] { return false; });
    // The bars move only when the job reports, so none animates on a thread of its own.
    awakeFromNib();
    // Comes last because it uses the widgets created above.
    resetUI();
}

// Brings the window back to its starting state, so it can serve another run. The bars keep their
// old maximums, which does no harm: a value of 0 shows as empty whatever the maximum.
void JobProgressWindow::resetUI()
{
    mMessageTextField->clear();
    mSourceFilesTextField->clear();
    if (mDestinationFilesTextField != nullptr)
        mDestinationFilesTextField->clear();
    for (JobProgressBar* bar : {mAssetProgressIndicator, mOverallProgressIndicator}) {
        bar->setIndeterminate(false);
        bar->setDoubleValue(0.0);
    }
    // The loop has just made this bar determinate at 0; it turns busy here but keeps the 0, so no
    // share from an earlier run shows when it becomes determinate again.
    mOverallProgressIndicator->setIndeterminate(true);
    didResume();
}

// Changes the message alone; names and bars keep what the last report gave them.
void JobProgressWindow::updateUIProgressMessage(const CString& message)
{
    mMessageTextField->setText(sQString(message));
}

void JobProgressWindow::updateUIProgress(const SJobProgress& progress)
{
    mMessageTextField->setText(sQString(progress.mMessage));
    mSourceFilesTextField->setText(sQString(progress.mSourceNames));
    // Destination names in a report are ignored when the window has no field for them.
    if (mDestinationFilesTextField != nullptr)
        mDestinationFilesTextField->setText(sQString(progress.mDestinationNames));
    // Each setter redraws, so for a moment the old value is measured against the new maximum; the
    // bar's clamping keeps that within range.
    mAssetProgressIndicator->setMaxValue(progress.mAssetMaximum);
    mAssetProgressIndicator->setDoubleValue(progress.mAssetValue);
    // With no assets counted there is no overall share to show, so the overall bar keeps its
    // state, busy or not.
    if (progress.mAssetCount == 0)
        return;
    // Ends the busy display, after which the two values take effect: a maximum of 200 and a value
    // of 50 put the bar at step 2500 of 10000.
    mOverallProgressIndicator->setIndeterminate(false);
    mOverallProgressIndicator->setMaxValue(progress.mOverallMaximum);
    mOverallProgressIndicator->setDoubleValue(progress.mOverallValue);
}

void JobProgressWindow::didPause()
{
    mPauseButton->hide();
    mResumeButton->show();
}

void JobProgressWindow::didResume()
{
    mResumeButton->hide();
    mPauseButton->show();
}

void JobProgressWindow::beginSheet(QWidget* window)
{
    WindowSheets::beginOwnedSheet(window, this);
}

void JobProgressWindow::endSheet()
{
    WindowSheets::endOwnedSheet(this);
}
