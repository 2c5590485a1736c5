#include "MediaAssetCopierSettingsViewController.h"

#include "CData.h"
#include "CDesktopEntry.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CMediaAssetCopierSettings.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "COpenWithApplicationsRegistry.h"
#include "CPreferences.h"
#include "FilePanels.h"
#include "LayoutViews.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr UInt64 sClassAndKind(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

const UInt64 kHandledEvents[] = {sClassAndKind(COpenWithApplicationsRegistry::kAddedEventKind),
                                 sClassAndKind(CNamingOptionsRegistry::kOptionsChangedEventKind)};

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(
            CString(MediaAssetCopierSettingsViewController::kStringsTable), CString(key)));
}

// An application here is a folder or, on this desktop, an entry file.
bool sDoesApplicationExist(const CFolderX* application)
{
    return (application != nullptr) && (application->doesExist() || CFileX(application->getURL(), 0).doesExist());
}

} // namespace

// The bridge holds its object weakly: this forwards to the pane for as long as the pane holds it.
struct MediaAssetCopierSettingsViewController::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(MediaAssetCopierSettingsViewController& controller) : mController(controller) {}
    SError handleEvent(const CEvent* event) override { return mController.handleEvent(*event); }

    MediaAssetCopierSettingsViewController& mController;
};

MediaAssetCopierSettingsViewController::MediaAssetCopierSettingsViewController() :
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget))
{
    CEvent::registerHandler(kHandledEvents, 2, mEventHandlerBridge.get());
    buildView();
    reloadOpenWithApplicationPopUpButton();
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    mDestinationPathControl->urlUpdatedProc = [pane](const std::string& path) {
        if (std::shared_ptr<SBridgeTarget> target = pane.lock())
            target->mController.setDestinationFolder(
                    CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0)), true);
    };
}

MediaAssetCopierSettingsViewController::~MediaAssetCopierSettingsViewController()
{
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    mBridgeTarget.reset();
    delete mView.data();
}

void MediaAssetCopierSettingsViewController::buildView()
{
    mView = new QWidget();
    mView->setObjectName("MediaAssetCopierSettingsView");
    auto* layout = new QGridLayout(mView);
    layout->addWidget(new QLabel(sLocalized("destinationTitle"), mView), 0, 0);
    mDestinationPathControl = new QFPathControl(mView);
    mDestinationPathControl->setObjectName("destinationPathControl");
    layout->addWidget(mDestinationPathControl, 0, 1);
    mSetDestinationButton = new QPushButton(sLocalized("setDestinationButtonTitle"), mView);
    mSetDestinationButton->setObjectName("setDestinationButton");
    layout->addWidget(mSetDestinationButton, 0, 2);
    mRetainOriginalFolderStructureCheckBox = new QCheckBox(sLocalized("retainFolderStructureTitle"), mView);
    mRetainOriginalFolderStructureCheckBox->setObjectName("retainOriginalFolderStructureCheckBox");
    layout->addWidget(mRetainOriginalFolderStructureCheckBox, 1, 1, 1, 2);
    layout->addWidget(new QLabel(sLocalized("namingTitle"), mView), 2, 0);
    mNamingOptionPopUpButton = new QComboBox(mView);
    mNamingOptionPopUpButton->setObjectName("namingOptionPopUpButton");
    mNamingOptionPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mNamingOptionPopUpButton->setMinimumContentsLength(24);
    layout->addWidget(mNamingOptionPopUpButton, 2, 1, 1, 2);
    mLimitFilenameLengthCheckBox = new QCheckBox(sLocalized("limitFilenameLengthTitle"), mView);
    mLimitFilenameLengthCheckBox->setObjectName("limitFilenameLengthCheckBox");
    layout->addWidget(mLimitFilenameLengthCheckBox, 3, 1, 1, 2);
    mOpenWithCheckBox = new QCheckBox(sLocalized("openWithTitle"), mView);
    mOpenWithCheckBox->setObjectName("openWithCheckBox");
    layout->addWidget(mOpenWithCheckBox, 4, 0);
    mOpenWithPopUpButton = new QComboBox(mView);
    mOpenWithPopUpButton->setObjectName("openWithPopUpButton");
    mOpenWithPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mOpenWithPopUpButton->setMinimumContentsLength(24);
    layout->addWidget(mOpenWithPopUpButton, 4, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);

    for (QCheckBox* box : {mRetainOriginalFolderStructureCheckBox, mLimitFilenameLengthCheckBox, mOpenWithCheckBox})
        QObject::connect(box, &QCheckBox::clicked, mView, [this] { settingChanged(); });
    for (QComboBox* popUp : {mNamingOptionPopUpButton, mOpenWithPopUpButton})
        QObject::connect(popUp, &QComboBox::activated, mView, [this] { settingChanged(); });
    QObject::connect(mSetDestinationButton, &QPushButton::clicked, mView, [this] { setDestination(); });
}

void MediaAssetCopierSettingsViewController::setup(CMediaAssetCopierSettings* settings,
                                                   const SPref& lastDestinationPref,
                                                   const SPref& legacyLastDestinationPref)
{
    mSettings = settings;
    mLastDestinationPref = std::make_unique<SPref>(lastDestinationPref);
    CData bookmark = CPreferences::getData(lastDestinationPref, CString::mEmpty);
    if (!bookmark.isEmpty()) {
        CFolderX folder(CURLCFImplementation::getFilesystemURLFromBookmarkData(bookmark, false));
        if (folder.doesExist())
            mSettings->mDestFolder = folder;
    }
    if (!mSettings->mDestFolder.doesExist()) {
        CData alias = CPreferences::getData(legacyLastDestinationPref, CString::mEmpty);
        if (!alias.isEmpty()) {
            CFolderX folder(CURLCFImplementation::getFilesystemURLFromAliasData(alias, false));
            if (folder.doesExist())
                mSettings->mDestFolder = folder;
        }
    }
    updateUI();
}

void MediaAssetCopierSettingsViewController::setDestinationFolder(const CFolderX& folder, bool remember)
{
    if (mSettings == nullptr)
        return;

    mSettings->mDestFolder = folder;
    if (remember && (mLastDestinationPref != nullptr))
        CPreferences::set(*mLastDestinationPref, folder.getURL().getFilesystemBookmarkData());
}

void MediaAssetCopierSettingsViewController::setDestination()
{
    if (mSettings == nullptr)
        return;

    SFilePanelRequest request;
    request.mTitle = sLocalized("setDestinationTitle").toStdString();
    request.mPrompt = sLocalized("setDestinationPrompt").toStdString();
    request.mCanChooseFolders = true;
    request.mCanCreateFolders = true;
    request.mDirectory = mSettings->mDestFolder.getPath().getCString().getBytes();
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    FilePanels::getCurrent().beginOpenPanel(request, mView->window(),
            [pane](bool isOK, const std::vector<std::string>& paths) {
                std::shared_ptr<SBridgeTarget> target = pane.lock();
                if ((target == nullptr) || !isOK || paths.empty())
                    return;
                target->mController.setDestinationFolder(
                        CFolderX(CURLCFImplementation(CString(paths.front().c_str()), true, 0)), true);
                target->mController.updateUI();
            });
}

void MediaAssetCopierSettingsViewController::settingChanged()
{
    if (mSettings == nullptr)
        return;

    mSettings->mRetainStructure = mRetainOriginalFolderStructureCheckBox->isChecked();
    // A stored option beyond the registry's list selects nothing; it stays as stored rather than becoming 0.
    if (mNamingOptionPopUpButton->currentIndex() >= 0)
        mSettings->mNamingOption = mNamingOptionPopUpButton->currentIndex() + 1;
    mSettings->mLimitFilenameLength = mLimitFilenameLengthCheckBox->isChecked();
    mSettings->mOpenWithEnabled = mOpenWithCheckBox->isChecked();
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    int selected = mOpenWithPopUpButton->currentIndex();
    if ((count > 0) && (selected >= 0) && ((UInt32) selected < count))
        mSettings->mOpenWithApp = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex((UInt32) selected);
    updateUI();
    if (mListener != nullptr)
        mListener->mediaAssetCopierSettingsViewController(*this);
}

void MediaAssetCopierSettingsViewController::updateUI()
{
    if (mSettings == nullptr)
        return;

    mDestinationPathControl->setPath(mSettings->mDestFolder.getPath().getCString().getBytes());
    mRetainOriginalFolderStructureCheckBox->setChecked(mSettings->mRetainStructure);
    mLimitFilenameLengthCheckBox->setChecked(mSettings->mLimitFilenameLength);
    mOpenWithCheckBox->setChecked(mSettings->mOpenWithEnabled);
    updateNamingOptionPopUpButton();
    if (!sDoesApplicationExist(mSettings->mOpenWithApp))
        return;

    CString name = mSettings->mOpenWithApp->getURL().getFilesystemLastPathComponent();
    for (UInt32 index = 0; index < COpenWithApplicationsRegistry::getOpenWithApplicationsCount(); index++)
        if (COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index)->getURL()
                    .getFilesystemLastPathComponent() == name) {
            mOpenWithPopUpButton->setCurrentIndex((int) index);
            return;
        }
}

void MediaAssetCopierSettingsViewController::updateNamingOptionPopUpButton()
{
    mNamingOptionPopUpButton->clear();
    for (const char* key : {"namingOptionOriginalFilenameChangeExtension", "namingOptionOriginalFilenameAddExtension",
                            "namingOptionOriginalFilenameNoChange"})
        mNamingOptionPopUpButton->addItem(sLocalized(key));
    for (UInt32 index = 0; index < CNamingOptionsRegistry::getNamingOptionCount(); index++)
        mNamingOptionPopUpButton->addItem(
                PaneTexts::oneLine(CNamingOptionsRegistry::getNamingOptionAtIndex(index).getName()));
    SInt32 naming = (mSettings != nullptr) ? mSettings->mNamingOption : 0;
    mNamingOptionPopUpButton->setCurrentIndex(((naming >= 1) && (naming <= mNamingOptionPopUpButton->count()))
            ? naming - 1 : -1);
}

QIcon MediaAssetCopierSettingsViewController::getOpenWithApplicationIcon(const CFolderX& application)
{
    Host::CDesktopEntry entry;
    std::string path = application.getPath().getCString().getBytes();
    if (!entry.load(path) || entry.getIcon().empty())
        return {};

    QString name = QString::fromStdString(entry.getIcon());
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    int side = std::max(QApplication::font("QMenu").pointSize(), 1);
    return QIcon(icon.pixmap(side, side));
}

CString MediaAssetCopierSettingsViewController::getOpenWithApplicationTitle(const CFolderX& application)
{
    CString name = application.getURL().getFilesystemLastPathComponent();
    // Only the suffix: a name such as "My.apple.app" keeps its inner ".app".
    for (const char* suffix : {".app", ".desktop"}) {
        CString text(suffix);
        if (name.hasSuffix(text))
            return name.getSubString(0, name.getLength() - text.getLength());
    }
    return name;
}

void MediaAssetCopierSettingsViewController::reloadOpenWithApplicationPopUpButton()
{
    mOpenWithPopUpButton->clear();
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    if (count == 0) {
        mOpenWithCheckBox->setChecked(false);
        mOpenWithCheckBox->setEnabled(false);
        mOpenWithPopUpButton->addItem(sLocalized("openWithApplicationNoneAvailable"));
        mOpenWithPopUpButton->setEnabled(false);
        return;
    }

    for (UInt32 index = 0; index < count; index++) {
        const CFolderX& application = *COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index);
        mOpenWithPopUpButton->addItem(getOpenWithApplicationIcon(application),
                                      PaneTexts::oneLine(getOpenWithApplicationTitle(application)));
    }
}

SError MediaAssetCopierSettingsViewController::handleEvent(const CEvent& event)
{
    switch (event.getClassAndKind()) {
        case sClassAndKind(CNamingOptionsRegistry::kOptionsChangedEventKind):
            updateNamingOptionPopUpButton();
            return 0;
        case sClassAndKind(COpenWithApplicationsRegistry::kAddedEventKind):
            reloadOpenWithApplicationPopUpButton();
            mOpenWithCheckBox->setEnabled(true);
            mOpenWithPopUpButton->setEnabled(true);
            return 0;
        default:
            return CEvent::kNotHandledError;
    }
}
