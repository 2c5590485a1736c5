// What the processing pane's option windows share: the format settings windows' column of rows over Cancel and
// OK (ending the modal run with 1 and 0), their title and texts from the pane's strings table.

#pragma once

#include "Format Settings/FormatSettingsWindow.h"

class OptionSettingsWindow : public FormatSettingsWindow {
public:
    static QString getText(const char* key);

protected:
    OptionSettingsWindow(const char* name, const char* titleKey);
};
