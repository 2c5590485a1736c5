/*
 * Looks up a key in the processing pane's strings table and converts it for Qt.
 */
#include "OptionSheetTexts.h"

#include "CString.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

QString OptionSheetTexts::get(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString("MediaAssetProcessSettingsView"), CString(key)));
}
