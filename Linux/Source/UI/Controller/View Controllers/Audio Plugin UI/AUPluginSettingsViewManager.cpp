/*
 * Wraps a generic parameter view in a scroll area, hands that to the settings window's container
 * and sizes both by hand. Setup comes first: it stores the plug-in and makes the two views that
 * the value updates and the sizing work on. Both views are held through guarded pointers because
 * the window may delete them earlier, so the later steps test them before use. Error messages take
 * a separate path: the first is shown at once, later ones queue, and the end of each alert starts
 * the next.
 */
#include "AUPluginSettingsViewManager.h"

#include "AudioUnitGenericView.h"
#include "NSAlertAdditions.h"
#include "PluginContainerView.h"
#include "SPluginUIInfo.h"
#include "TQFAudioPluginUIUnit.h"

#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace {

using TUnit = TQFAudioPluginUIUnit<CAUAudioPlugin, AUPluginSettingsViewManager>;

// Runs during static initialization, which is how the interface gets registered without a call
// from elsewhere. The error hook only passes the plug-in and its message on to the unit's relay
// and touches no view itself.
const bool sBound = [] {
    CAUAudioPlugin::sReportErrorProc = [](const CAUAudioPlugin::SErrorReport& report) {
        TUnit::sPostReport(report.mPlugin, report.mMessage);
    };
    return TUnit::bindRelayed();
}();

} // namespace

AUPluginSettingsViewManager::AUPluginSettingsViewManager() = default;

// The views stay in the container until the window removes them; the plug-in's unit may go before.
AUPluginSettingsViewManager::~AUPluginSettingsViewManager()
{
    if (mAUView)
        mAUView->detachFromUnit();
    // A scroll view with a parent belongs to that parent and is deleted by it. One without a
    // parent has no other owner, so it goes here, and the generic view goes with it as its child.
    if (mAUScrollView && (mAUScrollView->parent() == nullptr))
        delete mAUScrollView;
}

// Units bring no view this program can host, so every one is shown with the generic view.
SError AUPluginSettingsViewManager::setupWithPlugin(CAUAudioPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    mAUScrollView = new QScrollArea;
    mAUScrollView->setObjectName(QStringLiteral("auScrollView"));
    mAUScrollView->setFrameShape(QFrame::NoFrame);
    mAUScrollView->viewport()->setAutoFillBackground(false);
    mAUView = new AudioUnitGenericView(plugin.getAudioUnit());
    mAUView->setObjectName(QStringLiteral("auView"));
    // A QScrollArea leaves its widget's size alone unless told otherwise, so the view needs its
    // own size before it is put in.
    mAUView->resize(mAUView->sizeHint());
    mAUScrollView->setWidget(mAUView);
    mAUScrollView->resize(mAUView->size());
    // Placing comes before fitting: viewFrameDidChange looks for the container as the scroll
    // view's parent and returns at once if it finds none.
    static_cast<PluginContainerView*>(info.mContainerView)->setPluginView(mAUScrollView, false);
    viewFrameDidChange();
    return kNoError;
}

void AUPluginSettingsViewManager::pluginSettingsDidUpdate()
{
    if (mAUView)
        mAUView->updateValues();
}

// A view narrower than the window takes the window's width; one taller than the screen leaves scrolls at the
// largest height, its scroll bar beside it rather than over its rows.
void AUPluginSettingsViewManager::viewFrameDidChange()
{
    auto* container = dynamic_cast<PluginContainerView*>(mAUScrollView ? mAUScrollView->parentWidget() : nullptr);
    if ((container == nullptr) || !mAUView)
        return;
    QSize viewSize = mAUView->size();
    QSize maximum = container->maximumContentSize();
    int height = viewSize.height();
    // For example, a view 400 wide and 900 high with 600 allowed is shown 600 high. With a scroll
    // bar of 15 and a minimum width of 500, the scroll view becomes 500 wide and the view 485.
    // Without a valid maximum the full height is shown.
    int visibleHeight = (maximum.isValid() && (maximum.height() < height)) ? std::max(maximum.height(), 0) : height;
    int scrollBarWidth = (visibleHeight < height) ? mAUScrollView->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                                  : 0;
    // Starts from the view's present width, so a further call can widen the view but never narrow
    // it.
    int width = std::max(viewSize.width() + scrollBarWidth, container->minimumContentWidth());
    mAUView->resize(width - scrollBarWidth, height);
    mAUScrollView->resize(width, visibleHeight);
    container->contentSizeDidUpdate();
}

void AUPluginSettingsViewManager::displayErrorMessage(const CString& message)
{
    if (mIsShowingError)
        mWaitingMessages.push_back(message);
    else
        showErrorMessage(message);
}

void AUPluginSettingsViewManager::showErrorMessage(const CString& message)
{
    mIsShowingError = true;
    // The alert's end may come after this manager is gone; the guarded pointer is null by then and
    // the callback does nothing.
    QPointer<AUPluginSettingsViewManager> manager(this);
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(
            SAlertRequest::kStyleWarning, CString(kStringsTable), std::string(), CString("errorMessageText"),
            CString("errorInfoText"), CString("errorButtonTitles"), TOptional<CString>(),
            {{CString("<ERRORMESSAGE>"), message}}, mAUScrollView ? mAUScrollView->window() : nullptr,
            [manager](int, bool) {
                if (manager)
                    manager->errorMessageDidEnd();
            });
}

void AUPluginSettingsViewManager::errorMessageDidEnd()
{
    // Cleared before the queue is looked at, so with nothing waiting the next report is shown at
    // once.
    mIsShowingError = false;
    if (mWaitingMessages.empty())
        return;
    // Copied before the pop, which destroys the queued element. Messages are shown in the order
    // they arrived.
    CString message = mWaitingMessages.front();
    mWaitingMessages.pop_front();
    showErrorMessage(message);
}
