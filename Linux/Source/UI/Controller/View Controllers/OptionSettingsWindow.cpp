/*
 * Passes localized titles to the shared format settings window, looking each key up in one strings
 * table.
 */
#include "OptionSettingsWindow.h"

#include "CString.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

// Static, so the constructor can call it before the base class exists.
QString OptionSettingsWindow::getText(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString("MediaAssetProcessSettingsView"), CString(key)));
}

OptionSettingsWindow::OptionSettingsWindow(const char* name, const char* titleKey) :
        FormatSettingsWindow(getText(titleKey), getText("optionSheetOKButtonTitle"),
                             getText("optionSheetCancelButtonTitle"))
{
    setObjectName(QString::fromLatin1(name));
}
