/*
 * Builds the window that shows the settings pane above a Cancel and a Process button, and passes
 * the user's choice to two replaceable callbacks. The constructor lays out an empty parent view,
 * which setupWithMediaAssetProcessSettings fills with the pane's view on its first call. The
 * buttons only run the callbacks, so hiding the window is left to whoever sets them.
 */
#include "AudioRapidConvertSettingsWindow.h"

#include "CQFMetadataRegistry.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString("AudioRapidConvertWindow"), CString(key)));
}

} // namespace

AudioRapidConvertSettingsWindow::AudioRapidConvertSettingsWindow(QWidget* parent) :
        QFWindow(parent, Qt::Window),
        mMediaAssetProcessSettingsViewController(std::make_unique<MediaAssetProcessSettingsViewController>())
{
    setObjectName(QStringLiteral("audioRapidConvertSettingsWindow"));
    setWindowTitle(sLocalized("settingsWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    mSettingsParentView = new QWidget(this);
    mSettingsParentView->setObjectName(QStringLiteral("settingsParentView"));
    mSettingsParentView->setMinimumSize(560, 420);
    (new QVBoxLayout(mSettingsParentView))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mSettingsParentView, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    mCancelButton = new QPushButton(sLocalized("settingsCancelButtonTitle"), this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mCancelButton->setAutoDefault(false);
    buttons->addWidget(mCancelButton);
    mProcessButton = new QPushButton(sLocalized("settingsProcessButtonTitle"), this);
    mProcessButton->setObjectName(QStringLiteral("processButton"));
    mProcessButton->setDefault(true);
    buttons->addWidget(mProcessButton);
    layout->addLayout(buttons);
    // The lambda reads the member at the time of the click, so an action set after construction
    // takes effect; before that the click runs the empty default.
    connect(mProcessButton, &QPushButton::clicked, this, [this] { mProcessAction(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { mCancelAction(); });
    // Closing the window is choosing Cancel: the request ends without importing.
    setShouldCloseHandler([this] {
        mCancelAction();
        return false;
    });
    awakeFromNib();
}

// Defined here because the header only forward-declares the pane's controller, and the unique_ptr
// needs the complete type to delete it.
AudioRapidConvertSettingsWindow::~AudioRapidConvertSettingsWindow() = default;

void AudioRapidConvertSettingsWindow::setupWithMediaAssetProcessSettings(CMediaAssetProcessSettings* settings)
{
    MediaAssetProcessSettingsViewController& pane = *mMediaAssetProcessSettingsViewController;
    pane.setup(settings, CQFMetadataRegistry::sGetShared(), 0);
    QWidget* view = pane.getView();
    // On a repeated setup the view already sits in the parent's layout, so setting up the pane
    // again is enough.
    if (view->parentWidget() == mSettingsParentView)
        return;
    // The pane's controller keeps the view: it goes with the controller, before the window's children.
    view->setParent(mSettingsParentView);
    view->setGeometry(mSettingsParentView->rect());
    mSettingsParentView->layout()->addWidget(view);
}
