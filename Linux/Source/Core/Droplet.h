// Droplets: small application bundles that carry a set of processing settings, saved where the user chooses.
// The bundle is built from the application's resources in "Resources/Droplet" (Info.plist template, icon, nibs
// and strings) and the launcher beside the application's executable, inside a hidden folder "." + name beside the chosen place, and only when every step has
// succeeded does it take the chosen name, replacing what had it. The name always ends in ".app"; an item named
// without it is never touched. A failing step is reported once under its own text and stops the build; the hidden
// folder keeps what was written, and a file open for writing at that moment goes with its file object.
//
// The engine shows no panels: the program installs the save procedure (none installed answers Cancel).
// Main thread only.

#pragma once

#include "SError.h"
#include "TOptional.h"

#include <functional>

class CFileX;
class CFolderX;
class CMediaAssetProcessSettings;
class CString;

class Droplet {
public:
    // Asked application-modally with the default name; answers the chosen path, or nothing for Cancel.
    using SavePanelProc = std::function<TOptional<CString>(const CString& defaultName)>;

    static void setSavePanelProc(SavePanelProc proc);

    // The window is not used: the save panel is application-modal by itself.
    static void makeDropletWithSettings(const CMediaAssetProcessSettings& settings, const void* parentWindow);

    // The name of the first stored preset whose settings equal these, else "untitled".
    static CString getDefaultName(const CMediaAssetProcessSettings& settings);
    // Builds the droplet at the path (".app" appended when missing) from the resources of the folder, with the
    // launcher as its executable: 0, or the failing step's error, already reported.
    static SError makeDropletAtPath(const CMediaAssetProcessSettings& settings, const CString& path,
                                    const CFolderX& resources, const CFileX& launcher);
    // The application's "Droplet" resource folder.
    static CFolderX getResourceFolder();
    // The launcher program "Droplet", built beside the application's executable.
    static CFileX getLauncherFile();
};
