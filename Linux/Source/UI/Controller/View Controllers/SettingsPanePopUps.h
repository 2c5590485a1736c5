// What the copy pane and the processing pane share: the naming pop-up (three fixed choices, then the user's naming
// options), the open-with pop-up over the open-with registry, and the open panel that chooses a destination
// folder. Each pane passes its own strings table. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "FilePanels.h"

class CFolderX;
class CString;
class QCheckBox;
class QComboBox;

namespace SettingsPanePopUps {

// The stored option n selects item n - 1; an option past the list selects nothing.
void reloadNamingOptionPopUp(QComboBox& popUp, const char* stringsTable, SInt32 namingOption);
// The option of the pop-up's selection; while nothing is selected, the stored option stays as it is rather than
// becoming 0.
SInt32 getSelectedNamingOption(const QComboBox& popUp, SInt32 storedOption);

// An empty registry gives one disabled item saying so, with the check box off and disabled; the controls are
// otherwise left as they are enabled.
void reloadOpenWithApplicationPopUp(QComboBox& popUp, QCheckBox& checkBox, const char* stringsTable);
// The registry's application at the pop-up's selection (the registry's entry itself); the stored one while the
// registry is empty or nothing is selected.
CFolderX* getSelectedOpenWithApplication(const QComboBox& popUp, CFolderX* storedApplication);
// The first listed application named as the given one, when that exists on disk; else the selection stays.
void selectOpenWithApplication(QComboBox& popUp, const CFolderX* application);
// Its file name without a trailing ".app" or ".desktop".
CString getOpenWithApplicationTitle(const CFolderX& application);

// One folder, folders may be created, starting at the current destination.
SFilePanelRequest makeDestinationPanelRequest(const char* stringsTable, const CFolderX& currentDestination);

} // namespace SettingsPanePopUps
