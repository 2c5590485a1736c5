// Open and save panels, as sheets on a window: title, message, prompt, allowed extensions, multiple selection and
// folder creation. The program's service shows a non-native QFileDialog (the panels' accessory check boxes need
// it); tests install scripted doubles. A window that already has a sheet drops the request (no call).

#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

struct SFilePanelRequest {
    std::string mTitle;
    std::string mMessage;
    // The confirming button's title; empty for the dialog's own.
    std::string mPrompt;
    // Save panels: the name field's text.
    std::string mNameFieldValue;
    // Without dots; empty allows every file.
    std::vector<std::string> mAllowedExtensions;
    bool mAllowsMultipleSelection = false;
    bool mCanCreateFolders = true;
    // Open panels: folders instead of files, or, with mCanChooseFiles too, files and folders in one panel.
    bool mCanChooseFolders = false;
    bool mCanChooseFiles = false;
    // The folder shown first; empty for the last folder a panel was confirmed in, or the home folder.
    std::string mDirectory;
    // Save panels: the extension given to a name typed without one, without its dot; empty for none.
    std::string mDefaultSuffix;
    // An accessory check box under the panel, when both are set: it starts from the value, and the user's state
    // is written back when the panel ends. The value must outlive the panel.
    std::string mCheckBoxTitle;
    bool* mCheckBoxValue = nullptr;
    // Open panels: whether an item may be chosen, asked of each file and folder shown, with its absolute path as
    // bytes; empty enables everything. A refused item stays in the list, greyed: it cannot be selected, a refused
    // folder cannot be entered, and a refused name typed in the name field is not taken.
    std::function<bool(const std::string& path)> mShouldEnablePath;
};

class FilePanels {
public:
    // OK with the chosen paths (one for a save panel), or not OK with none.
    using Completion = std::function<void(bool isOK, const std::vector<std::string>& paths)>;

    virtual ~FilePanels() = default;

    virtual void beginSavePanel(const SFilePanelRequest& request, QWidget* window, Completion completion) = 0;
    virtual void beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion) = 0;

    // The installed service: the QFileDialog one unless another was installed (not owned; nullptr restores it).
    static FilePanels& getCurrent();
    static void setCurrent(FilePanels* panels);

    // The installed service's panel run to its end in a nested loop, on the active window or, when that has a
    // sheet or there is none, on a window of its own that is never shown: the chosen paths, none on Cancel.
    static std::vector<std::string> runModal(const SFilePanelRequest& request, bool isSave);
};

class QtFilePanels : public FilePanels {
public:
    void beginSavePanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override;
    void beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override;
};
