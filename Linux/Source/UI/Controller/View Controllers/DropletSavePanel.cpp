#include "DropletSavePanel.h"

#include "CString.h"
#include "Droplet.h"
#include "FilePanels.h"
#include "PaneTexts.h"
#include "WindowSheets.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace {

TOptional<CString> sRunSavePanel(const CString& defaultName)
{
    SFilePanelRequest request;
    request.mTitle = "Save Droplet";
    request.mNameFieldValue = PaneTexts::toQString(defaultName).toStdString();
    request.mDefaultSuffix = "app";
    request.mCanCreateFolders = true;
    // The panel needs a window to stand on: the active one, else a window of its own that is never shown.
    QPointer<QWidget> window = QApplication::activeWindow();
    std::unique_ptr<QWidget> anchor;
    if (window == nullptr) {
        anchor = std::make_unique<QWidget>();
        window = anchor.get();
    }
    // A window with a sheet drops the request without an answer: that is a Cancel here.
    if (WindowSheets::hasSheet(window))
        return {};

    QEventLoop loop;
    TOptional<CString> chosen;
    bool isDone = false;
    FilePanels::getCurrent().beginSavePanel(request, window, [&](bool isOK, const std::vector<std::string>& paths) {
        if (isOK && !paths.empty())
            chosen = CString(paths.front().c_str());
        isDone = true;
        loop.quit();
    });
    if (!isDone)
        loop.exec();
    return chosen;
}

} // namespace

void DropletSavePanel::install()
{
    Droplet::setSavePanelProc(sRunSavePanel);
}
