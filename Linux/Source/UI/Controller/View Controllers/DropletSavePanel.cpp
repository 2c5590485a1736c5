/*
 * Asks for a droplet's place in a modal save panel and returns the first path chosen, or an empty
 * optional when there is none; install hands this function to Droplet, which calls it.
 */
#include "DropletSavePanel.h"

#include "CString.h"
#include "Droplet.h"
#include "FilePanels.h"
#include "PaneTexts.h"

namespace {

TOptional<CString> sRunSavePanel(const CString& defaultName)
{
    SFilePanelRequest request;
    request.mTitle = "Save Droplet";
    request.mNameFieldValue = PaneTexts::toQString(defaultName).toStdString();
    request.mDefaultSuffix = "app";
    request.mCanCreateFolders = true;
    std::vector<std::string> paths = FilePanels::runModal(request, true);
    if (paths.empty())
        return {};
    return CString(paths.front().c_str());
}

} // namespace

void DropletSavePanel::install()
{
    Droplet::setSavePanelProc(sRunSavePanel);
}
