// What the copy pane and the processing pane share: the naming pop-up (three fixed choices, then the user's naming
// options), the open-with pop-up over the open-with registry, the open panel that chooses a destination folder,
// and the events that keep both pop-ups current. Each pane passes its own strings table. Main thread only.

#pragma once

#include "CEvent.h"
#include "CEventHandlerBridge.h"
#include "CNamingOptionsRegistry.h"
#include "COpenWithApplicationsRegistry.h"
#include "FilePanels.h"

class CFolderX;
class CString;
class QCheckBox;
class QComboBox;

namespace SettingsPanePopUps {

constexpr UInt64 sClassAndKind(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

// The naming options were saved ('NORU'); an application joined the open-with list ('OWAA').
constexpr UInt64 kNamingOptionsChangedEvent = sClassAndKind(CNamingOptionsRegistry::kOptionsChangedEventKind);
constexpr UInt64 kOpenWithApplicationAddedEvent = sClassAndKind(COpenWithApplicationsRegistry::kAddedEventKind);

// Registers the bridge for both events.
void registerForPopUpEvents(CEventHandlerBridge& bridge);

// What the bridge and a pane's own procedures hold weakly: it forwards events to the pane for as long as the pane
// holds it.
template <typename TPane> struct TBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit TBridgeTarget(TPane& controller) : mController(controller) {}
    SError handleEvent(const CEvent* event) override { return mController.handleEvent(*event); }

    TPane& mController;
};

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
