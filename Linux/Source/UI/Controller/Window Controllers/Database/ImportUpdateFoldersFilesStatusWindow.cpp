/*
 * Lays out the asset rows above a bar with the running count and the job buttons, and turns each
 * progress event into new texts. The buttons only run the actions the controller has set; the
 * controller then calls didPause() or didResume(), so the button shown follows the importer and
 * not the click itself. Hiding the window is likewise left to the controller.
 */
#include "ImportUpdateFoldersFilesStatusWindow.h"

#include "CEvent.h"
#include "CMediaAssetImporter.h"
#include "ImportAssetFields.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kStringsTable = "ImportUpdateFoldersFilesToDatabaseUI";
constexpr int kMargin = 20;
constexpr int kCountWidth = 80;

QString sText(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(kStringsTable), CString(key)));
}

QPushButton* sButton(const char* key, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(sText(key), parent);
    button->setObjectName(name);
    // Qt makes push buttons in a dialog auto-default, and Enter could then pause or stop the
    // import by accident.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ImportUpdateFoldersFilesStatusWindow::ImportUpdateFoldersFilesStatusWindow(QWidget* parent) :
        QFWindow(parent),
        mAssetFields(new ImportAssetFields(this)),
        mTotalAssetsProcessedTextField(new QLabel(this)),
        mPauseButton(sButton("pauseButtonTitle", "pauseButton", this)),
        mResumeButton(sButton("resumeButtonTitle", "resumeButton", this)),
        mStopButton(sButton("stopButtonTitle", "stopButton", this))
{
    setObjectName("ImportUpdateFoldersFilesStatusWindow");
    setWindowTitle(sText("statusWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(mAssetFields);
    auto* bottom = new QHBoxLayout;
    auto* countTitle = new QLabel(sText("totalAssetsProcessedTitle"), this);
    countTitle->setObjectName("totalAssetsProcessedTitleTextField");
    mTotalAssetsProcessedTextField->setObjectName("totalAssetsProcessedTextField");
    // Fixed, as the asset fields: a new count must not lay the window out again.
    mTotalAssetsProcessedTextField->setFixedSize(kCountWidth, mTotalAssetsProcessedTextField->fontMetrics().height());
    bottom->addWidget(countTitle);
    bottom->addWidget(mTotalAssetsProcessedTextField);
    bottom->addStretch(1);
    bottom->addWidget(mPauseButton);
    bottom->addWidget(mResumeButton);
    bottom->addWidget(mStopButton);
    layout->addLayout(bottom);
    // An import starts unpaused. From here on didPause() and didResume() swap the two buttons, so
    // that only one of them is shown.
    mResumeButton->hide();
    // The action is looked up at the click, so the controller can set it after the window is
    // built.
    QObject::connect(mPauseButton, &QPushButton::clicked, this, [this] { mPauseAction(); });
    QObject::connect(mResumeButton, &QPushButton::clicked, this, [this] { mResumeAction(); });
    QObject::connect(mStopButton, &QPushButton::clicked, this, [this] { mStopAction(); });
    // The close box is no way out of a running import: only Stop ends it.
    setShouldCloseHandler([] { return false; });
    // Read once here: a preference changed while the window exists does not alter its rows.
    mAssetFields->applyImporterPreferences();
    awakeFromNib();
}

void ImportUpdateFoldersFilesStatusWindow::updateUIFromEvent(const CEvent& event)
{
    auto* asset = event.hasParameter(CMediaAssetImporter::kAssetParameter)
            ? static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetImporter::kAssetParameter))
            : nullptr;
    CString text;
    // The asset wins: a file name in the same event is ignored when there is an asset. With
    // neither, the name field becomes empty.
    if ((asset == nullptr) && event.hasParameter(CMediaAssetImporter::kFilenameParameter)) {
        auto* filename = static_cast<const CString*>(event.getObjectParameter(CMediaAssetImporter::kFilenameParameter));
        if (filename != nullptr)
            text = *filename;
    }
    mAssetFields->update(asset, text);
    // Starts at 0 so that the label gets a defined number even when the event fills nothing in.
    UInt32 count = 0;
    event.getParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(count), &count);
    mTotalAssetsProcessedTextField->setText(QString::number(count));
}

void ImportUpdateFoldersFilesStatusWindow::didPause()
{
    mPauseButton->hide();
    mResumeButton->show();
}

void ImportUpdateFoldersFilesStatusWindow::didResume()
{
    mResumeButton->hide();
    mPauseButton->show();
}
