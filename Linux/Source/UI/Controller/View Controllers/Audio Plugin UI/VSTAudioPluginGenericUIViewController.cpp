/*
 * Shows an effect either through its own editor, opened in the container's native window, or
 * through a generic view with a program pop-up and parameter rows. setupWithPlugin tries the own
 * editor when the effect qualifies and falls back to the generic view if it does not open.
 * mUsingPluginCocoaView is true only while an own editor is open, and decides whether resizing,
 * closing and row refreshes apply. A timer feeds the own editor idle calls; the generic rows are
 * reread after program changes and settings updates. The destructor closes the editor and detaches
 * rows that may stay on screen.
 */
#include "VSTAudioPluginGenericUIViewController.h"

#include "CLogServices.h"
#include "CVSTAudioPlugin.h"
#include "NativeWindows.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFPluginUIControls.h"
#include "SPluginUIInfo.h"
#include "SettingsControlGroups.h"
#include "TQFAudioPluginUIUnit.h"
#include "VSTAudioPluginGenericUIParameterView.h"
#include "VSTPluginInterface.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cstdint>

namespace {

using TUnit = TQFAudioPluginUIUnit<CVSTAudioPlugin, VSTAudioPluginGenericUIViewController>;
using TRow = VSTAudioPluginGenericUIParameterView;

// Initialising this constant runs the lambda, which installs the resize hook and binds the unit
// without a call from elsewhere.
const bool sBound = [] {
    CVSTAudioPlugin::sResizeEditorProc = [](CVSTAudioPlugin& plugin, SInt32 width, SInt32 height) {
        // A resize touches widgets, which Qt allows on the main thread only, so a request from
        // another thread is refused rather than queued.
        if (!Host::CRunLoop::isMainThread())
            return false;
        VSTAudioPluginGenericUIViewController* viewController = TUnit::sFindViewControllerForPlugin(plugin);
        return (viewController != nullptr) && viewController->resizeEditor(width, height);
    };
    return TUnit::bindRelayed();
}();

// The editor rectangle of VST 2, in the effect's memory.
struct SEditorRect {
    // The effect lays out this memory, so the field order and the 16-bit widths must stay as they
    // are.
    int16_t mTop;
    int16_t mLeft;
    int16_t mBottom;
    int16_t mRight;
};

// The generic view's frame: the name, the program row and the box of the parameters, whose scroll view takes
// every point of height the view has beyond its own.
constexpr int kNameTop = 8;
constexpr int kProgramTop = 34;
constexpr int kBoxTitleTop = 64;
constexpr int kBoxTop = 84;
constexpr int kMargin = 8;
// 84 + 2 + 8 = 94: the space down to the box, the box's one-pixel lines at top and bottom, and the
// margin under it. Ten rows of 24 make a view 334 high, which leaves the scroll view exactly 240.
constexpr int kViewHeightWithoutRows = kBoxTop + 2 + kMargin;

} // namespace

class VSTAudioPluginGenericUIViewController::CGenericView : public QWidget {
public:
    CGenericView()
    {
        setObjectName(QStringLiteral("VSTAudioPluginUI"));
        mPluginName->setObjectName(QStringLiteral("pluginNameTextField"));
        QFont font = mPluginName->font();
        font.setBold(true);
        mPluginName->setFont(font);
        mProgramLabel->setText(QFPluginUIControls::getLocalizedString(
                VSTAudioPluginGenericUIViewController::kStringsTable, "programLabel"));
        mProgram->setObjectName(QStringLiteral("currentProgramPopUpButton"));
        mBoxTitle->setText(QFPluginUIControls::getLocalizedString(
                VSTAudioPluginGenericUIViewController::kStringsTable, "parametersBoxTitle"));
        mBox->setObjectName(QStringLiteral("parametersBox"));
        mBox->setFrameStyle(QFrame::Box | QFrame::Plain);
        mScroll->setObjectName(QStringLiteral("parametersScrollView"));
        mScroll->setFrameShape(QFrame::NoFrame);
        // The document stretches with the scroll view but not below the minimum size
        // addParameterRows sets; that minimum is what makes the rows scroll.
        mScroll->setWidgetResizable(true);
        mScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        mScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        mDocument->setObjectName(QStringLiteral("parametersDocumentView"));
        int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The scroll bar's width is included from the start, so a row keeps its full width when
        // the bar appears.
        setSize(TRow::kRowWidth + 2 * kMargin + 2 + scrollBarWidth, kViewHeightWithoutRows);
    }

    QLabel* const mPluginName = new QLabel(this);
    QLabel* const mProgramLabel = new QLabel(this);
    PopUpButton* const mProgram = new PopUpButton(this);
    QLabel* const mBoxTitle = new QLabel(this);
    QFrame* const mBox = new QFrame(this);
    QScrollArea* const mScroll = new QScrollArea(mBox);
    // Has no parent until addParameterRows passes it to the scroll view, which owns it from then
    // on.
    QWidget* const mDocument = new QWidget;

    // At once, not at the next resize event: a view not yet shown gets that only as it is shown, and its scroll
    // view must know its height before.
    void setSize(int width, int height)
    {
        resize(width, height);
        layOut();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }

private:
    void layOut()
    {
        int width = this->width();
        mPluginName->setGeometry(12, kNameTop, width - 24, 20);
        mProgramLabel->setGeometry(12, kProgramTop, 64, 24);
        mProgram->setGeometry(80, kProgramTop, std::min(width - 92, 320), 24);
        mBoxTitle->setGeometry(12, kBoxTitleTop, width - 24, 18);
        mBox->setGeometry(kMargin, kBoxTop, width - 2 * kMargin, height() - kBoxTop - kMargin);
        mScroll->setGeometry(mBox->contentsRect());
    }
};

VSTAudioPluginGenericUIViewController::VSTAudioPluginGenericUIViewController() = default;

VSTAudioPluginGenericUIViewController::~VSTAudioPluginGenericUIViewController()
{
    dispose();
    // A QPointer, so null in own-editor mode and also once the view has been deleted. In the
    // latter case the rows went with it, and the pointers in the array must not be followed.
    if (!mView)
        return;
    for (VSTAudioPluginGenericUIParameterView* row : mParameterViewsArray)
        row->detachFromPlugin();
    // A view with a parent is deleted by that parent; only one that was never placed, or was taken
    // out, is deleted here.
    if (mView->parent() == nullptr)
        delete mView;
}

bool VSTAudioPluginGenericUIViewController::sUsesOwnView(CVSTAudioPlugin& plugin)
{
    char query[] = "hasCockosViewAsConfig";
    auto answer = (uintptr_t) plugin.dispatch(kVSTEffectCanDo, 0, 0, query, 0.0F);
    // Only the upper half of the low 32 bits counts, so 0xBEEF0001 matches. The mask also drops
    // the high bits of a sign-extended 64-bit answer such as 0xFFFFFFFFBEEF0001.
    if ((answer & 0xFFFF0000U) == 0xBEEF0000U)
        return true;
    // A VST 2 editor on Linux builds itself in an X11 window of the host's.
    return plugin.hasOwnEditor() && (QGuiApplication::platformName() == QLatin1String("xcb"));
}

SError VSTAudioPluginGenericUIViewController::setupWithPlugin(CVSTAudioPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    auto& container = *static_cast<PluginContainerView*>(info.mContainerView);
    mContainer = &container;
    // setupOwnView is tried only for an effect that qualifies, and its false leads to the generic
    // view too.
    if (!(sUsesOwnView(plugin) && setupOwnView(container)))
        setupGenericView(container);
    return kNoError;
}

// False when the effect could not open its editor; the container then keeps what it had but its size.
bool VSTAudioPluginGenericUIViewController::setupOwnView(PluginContainerView& container)
{
    mPlugin->beginUsingResourceFile();
    fitContainerToEditorRect(container);
    // winId makes Qt create the native window if the container has none yet.
    auto window = (uintptr_t) container.winId();
    // The effect builds in the window over a connection of its own: the server must have the window by then.
    NativeWindows::synchronize();
    bool isOpen = mPlugin->dispatch(kVSTEffectEditOpen, 0, 0, reinterpret_cast<void*>(window), 0.0F) != 0;
    mPlugin->endUsingResourceFile();
    if (!isOpen) {
        CLogServices::logMessage(CString("The effect's own editor did not open; its parameters are shown instead"));
        return false;
    }
    // Set only after the editor opened, so dispose sends no close call for one that did not.
    mUsingPluginCocoaView = true;
    // The timer holds a bare pointer to this controller, so it must be gone before the controller
    // is; dispose sees to that.
    mPluginViewTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(), kIdleInterval, kIdleInterval,
                                                             &pluginViewTimerProc, this);
    return true;
}

// Effects commonly answer 1 when they give a rectangle, so any answer counts when the rectangle is a real one.
void VSTAudioPluginGenericUIViewController::fitContainerToEditorRect(PluginContainerView& container)
{
    SEditorRect* rect = nullptr;
    // The effect stores a pointer to its own rectangle here, hence the address of a pointer. The
    // memory stays the effect's and is not freed.
    mPlugin->dispatch(kVSTEffectEditGetRect, 0, 0, &rect, 0.0F);
    if ((rect == nullptr) || (rect->mRight <= rect->mLeft) || (rect->mBottom <= rect->mTop))
        return;
    // The width only grows while the height follows the editor: a 400 by 300 editor in a container
    // 600 wide gives 600 by 300.
    int width = std::max({container.width(), container.minimumContentWidth(), rect->mRight - rect->mLeft});
    container.setFrameSize(QSize(width, rect->mBottom - rect->mTop));
}

bool VSTAudioPluginGenericUIViewController::resizeEditor(int width, int height)
{
    // Refused before the editor has opened, after it was closed, and when the container is gone.
    if (!mUsingPluginCocoaView || !mContainer || (width <= 0) || (height <= 0))
        return false;
    mContainer->setFrameSize(QSize(std::max({mContainer->width(), mContainer->minimumContentWidth(), width}), height));
    return true;
}

void VSTAudioPluginGenericUIViewController::pluginViewTimerProc(Host::CRunLoopTimer&, void* userData)
{
    CVSTAudioPlugin& plugin = *static_cast<VSTAudioPluginGenericUIViewController*>(userData)->mPlugin;
    plugin.beginUsingResourceFile();
    plugin.dispatch(kVSTEffectEditIdle, 0, 0, nullptr, 0.0F);
    plugin.endUsingResourceFile();
}

void VSTAudioPluginGenericUIViewController::dispose()
{
    if (!mUsingPluginCocoaView)
        return;
    // The timer stops first, so that no idle call can reach a closed editor.
    mPluginViewTimer.reset();
    mPlugin->beginUsingResourceFile();
    mPlugin->dispatch(kVSTEffectEditClose, 0, 0, nullptr, 0.0F);
    mPlugin->endUsingResourceFile();
    // Clearing the flag makes a second dispose do nothing.
    mUsingPluginCocoaView = false;
}

VSTAudioPluginGenericUIViewController::CGenericView& VSTAudioPluginGenericUIViewController::getGenericView() const
{
    // Valid only after buildView and while the view exists, since mView is dereferenced unchecked.
    return static_cast<CGenericView&>(*mView);
}

void VSTAudioPluginGenericUIViewController::setupGenericView(PluginContainerView& container)
{
    // The order matters: buildView creates the widgets the next steps fill, the rows give the view
    // its full height, fitViewToScreen trims that, and only then does the container take the view.
    buildView();
    mPluginNameTextField->setText(SettingsControls::toQString(mPlugin->getName()));
    fillPrograms();
    addParameterRows();
    fitViewToScreen(container);
    container.setPluginView(mView, true);
}

void VSTAudioPluginGenericUIViewController::buildView()
{
    auto* view = new CGenericView;
    mView = view;
    mPluginNameTextField = view->mPluginName;
    mCurrentProgramPopUpButton = view->mProgram;
    mParametersScrollView = view->mScroll;
    mParametersDocumentView = view->mDocument;
    connect(&mCurrentProgramPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction*) { currentProgramChanged(); });
}

// Reading a program's name may make it current, so the one current before is made current again.
void VSTAudioPluginGenericUIViewController::fillPrograms()
{
    SInt32 current = mPlugin->getProgram();
    // A negative count from the effect is treated as no programs.
    int count = std::clamp(mPlugin->getNumPrograms(), 0, kMaximumPrograms);
    std::vector<QString> titles;
    titles.reserve((size_t) count);
    for (int index = 0; index < count; index++)
        titles.push_back(SettingsControls::toQString(mPlugin->getProgramName(index)));
    NSPopUpButtonAdditions::addItemsWithTitles(*mCurrentProgramPopUpButton, titles);
    // Without programs there is none to restore or select, so setProgram is not called.
    if (count == 0) {
        mCurrentProgramPopUpButton->setEnabled(false);
        return;
    }
    mPlugin->setProgram(current);
    NSPopUpButtonAdditions::selectItemAtIndex(*mCurrentProgramPopUpButton, current);
}

void VSTAudioPluginGenericUIViewController::addParameterRows()
{
    SInt32 parameters = std::max(mPlugin->getNumParameters(), 0);
    int count = std::min(parameters, kMaximumParameterRows);
    if (count < parameters)
        CLogServices::logMessage(CString("The effect has ") + CString(parameters) + CString(" parameters; the first ") +
                                 CString((SInt32) count) + CString(" are shown"));
    mParameterViewsArray.reserve((size_t) count);
    for (int index = 0; index < count; index++) {
        auto* row = new VSTAudioPluginGenericUIParameterView(mParametersDocumentView);
        // Rows are placed by hand, with no layout: row 3 sits at 72.
        row->move(0, index * TRow::kRowHeight);
        row->setListener(this);
        row->setupWithPlugin(*mPlugin, (uint32_t) index);
        mParameterViewsArray.push_back(row);
    }
    mParametersDocumentView->setMinimumSize(TRow::kRowWidth, count * TRow::kRowHeight);
    mParametersScrollView->setWidget(mParametersDocumentView);
    // Asks for room for all the rows at first; fitViewToScreen cuts it down afterwards.
    getGenericView().setSize(mView->width(), kViewHeightWithoutRows + count * TRow::kRowHeight);
}

// Rows beyond what the screen leaves the window scroll, the first on top.
void VSTAudioPluginGenericUIViewController::fitViewToScreen(PluginContainerView& container)
{
    QSize maximum = container.maximumContentSize();
    // An invalid maximum sets no limit. With 100 rows the view wants 94 + 2400 = 2494; a maximum
    // of 500 leaves 406 for the scrolling rows. The frame's own 94 is kept even on a smaller
    // maximum.
    if (maximum.isValid() && (mView->height() > maximum.height()))
        getGenericView().setSize(mView->width(), std::max(maximum.height(), kViewHeightWithoutRows));
}

void VSTAudioPluginGenericUIViewController::currentProgramChanged()
{
    mPlugin->setProgram(NSPopUpButtonAdditions::indexOfSelectedItem(*mCurrentProgramPopUpButton));
    // Another program can change any parameter, so each row rereads its value and texts.
    for (VSTAudioPluginGenericUIParameterView* row : mParameterViewsArray)
        row->updateUI();
}

void VSTAudioPluginGenericUIViewController::pluginSettingsDidUpdate()
{
    // Own-editor mode has no rows, and after the view was deleted the row and pop-up pointers are
    // stale.
    if (mUsingPluginCocoaView || !mView)
        return;
    NSPopUpButtonAdditions::selectItemAtIndex(*mCurrentProgramPopUpButton, mPlugin->getProgram());
    for (VSTAudioPluginGenericUIParameterView* row : mParameterViewsArray)
        row->updateUI();
}

// Nothing is left to do here: the row wrote the parameter before this call and refreshes itself
// after it.
void VSTAudioPluginGenericUIViewController::vstAudioPluginGenericUIParameterViewSettingChanged(
        VSTAudioPluginGenericUIParameterView&)
{
}
