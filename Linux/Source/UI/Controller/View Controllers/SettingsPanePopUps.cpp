/*
 * Fills and reads back two settings pop-ups, one for naming options and one for "open with"
 * applications, and prepares the request for choosing a destination folder. Rows carry no data of
 * their own: a row's position is its link to the registry, so the reload functions and the getters
 * must agree on the order. Call a reload first, then select or read. Both getters take the stored
 * value and hand it back when the pop-up gives no usable choice.
 */
#include "SettingsPanePopUps.h"

#include "CDesktopEntry.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CNamingOption.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>

namespace {

QString sLocalized(const char* stringsTable, const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(stringsTable), CString(key)));
}

// An application here is a folder or, on this desktop, an entry file.
bool sDoesApplicationExist(const CFolderX* application)
{
    // The null test must come first, as the rest dereferences the pointer. An entry file fails the
    // folder test, so the same URL is tried again as a file.
    return (application != nullptr) && (application->doesExist() || CFileX(application->getURL(), 0).doesExist());
}

// The entry's theme icon (or icon file) as a square as high as the menu font's point size; none otherwise.
QIcon sApplicationIcon(const CFolderX& application)
{
    Host::CDesktopEntry entry;
    std::string path = application.getPath().getCString().getBytes();
    if (!entry.load(path) || entry.getIcon().empty())
        return {};

    QString name = QString::fromStdString(entry.getIcon());
    // An entry may name its icon by absolute path or by theme name; a name the theme lacks gives a
    // null icon, caught below.
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    // pointSize() is -1 for a font sized in pixels, so the side is kept at 1 or more.
    int side = std::max(QApplication::font("QMenu").pointSize(), 1);
    return QIcon(icon.pixmap(side, side));
}

} // namespace

namespace SettingsPanePopUps {

void registerForPopUpEvents(CEventHandlerBridge& bridge)
{
    const UInt64 events[] = {kOpenWithApplicationAddedEvent, kNamingOptionsChangedEvent};
    // The count must match the array above.
    CEvent::registerHandler(events, 2, &bridge);
}

void reloadNamingOptionPopUp(QComboBox& popUp, const char* stringsTable, SInt32 namingOption)
{
    popUp.clear();
    for (const char* key : {"namingOptionOriginalFilenameChangeExtension", "namingOptionOriginalFilenameAddExtension",
                            "namingOptionOriginalFilenameNoChange"})
        popUp.addItem(sLocalized(stringsTable, key));
    for (UInt32 index = 0; index < CNamingOptionsRegistry::getNamingOptionCount(); index++)
        popUp.addItem(PaneTexts::oneLine(CNamingOptionsRegistry::getNamingOptionAtIndex(index).getName()));
    // Options are numbered from 1, rows from 0: 1 to 3 are the fixed entries, 4 is the registry's
    // first. With two registered options, 5 selects row 4 and 6 selects nothing. The explicit -1
    // is needed because Qt makes the first added row current.
    popUp.setCurrentIndex(((namingOption >= 1) && (namingOption <= popUp.count())) ? namingOption - 1 : -1);
}

SInt32 getSelectedNamingOption(const QComboBox& popUp, SInt32 storedOption)
{
    // With no row selected, the stored number survives, even one that no longer matches an option.
    return (popUp.currentIndex() >= 0) ? popUp.currentIndex() + 1 : storedOption;
}

void reloadOpenWithApplicationPopUp(QComboBox& popUp, QCheckBox& checkBox, const char* stringsTable)
{
    popUp.clear();
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    if (count == 0) {
        checkBox.setChecked(false);
        checkBox.setEnabled(false);
        // This placeholder takes row 0 although no application stands behind it;
        // getSelectedOpenWithApplication therefore checks the count too.
        popUp.addItem(sLocalized(stringsTable, "openWithApplicationNoneAvailable"));
        popUp.setEnabled(false);
        return;
    }

    for (UInt32 index = 0; index < count; index++) {
        const CFolderX& application = *COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index);
        // Rows follow registry order without gaps, so row and registry index are equal. Row 0 is
        // current until selectOpenWithApplication picks another.
        popUp.addItem(sApplicationIcon(application), PaneTexts::oneLine(getOpenWithApplicationTitle(application)));
    }
}

CFolderX* getSelectedOpenWithApplication(const QComboBox& popUp, CFolderX* storedApplication)
{
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    int selected = popUp.currentIndex();
    // The registry is counted afresh, so a row beyond its present end also yields the stored
    // application.
    if ((count == 0) || (selected < 0) || ((UInt32) selected >= count))
        return storedApplication;
    return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex((UInt32) selected);
}

void selectOpenWithApplication(QComboBox& popUp, const CFolderX* application)
{
    if (!sDoesApplicationExist(application))
        return;

    // Matching goes by file name alone, so an application in another folder still matches. The
    // first match wins; without one the selection stays as it was.
    CString name = application->getURL().getFilesystemLastPathComponent();
    for (UInt32 index = 0; index < COpenWithApplicationsRegistry::getOpenWithApplicationsCount(); index++)
        if (COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index)->getURL()
                    .getFilesystemLastPathComponent().equals(name, CString::kCompareDefault)) {
            popUp.setCurrentIndex((int) index);
            return;
        }
}

CString getOpenWithApplicationTitle(const CFolderX& application)
{
    CString name = application.getURL().getFilesystemLastPathComponent();
    // Only the suffix: a name such as "My.apple.app" keeps its inner ".app".
    for (const char* suffix : {".app", ".desktop"}) {
        CString text(suffix);
        // At most one suffix goes: "Foo.app.desktop" becomes "Foo.app".
        if (name.hasSuffix(text))
            return name.getSubString(0, name.getLength() - text.getLength());
    }
    return name;
}

SFilePanelRequest makeDestinationPanelRequest(const char* stringsTable, const CFolderX& currentDestination)
{
    SFilePanelRequest request;
    request.mTitle = sLocalized(stringsTable, "setDestinationTitle").toStdString();
    request.mPrompt = sLocalized(stringsTable, "setDestinationPrompt").toStdString();
    request.mCanChooseFolders = true;
    request.mCanCreateFolders = true;
    request.mDirectory = currentDestination.getPath().getCString().getBytes();
    return request;
}

} // namespace SettingsPanePopUps
