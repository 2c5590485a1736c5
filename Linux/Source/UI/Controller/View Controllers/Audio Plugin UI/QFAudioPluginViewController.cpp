/*
 * Switches an interface between one master setting and a row of controls per channel, keeping the
 * buttons, the list of rows and the view's height in step. The mode controls and the prototype
 * must be in place first, since addChannel makes nothing without both; setup then makes the first
 * rows, and matchChannelViewCount follows later settings. The rows are owned by their parent
 * widget. The list holds plain pointers to them, so the guarded pointer to that parent tells
 * whether they still exist.
 */
#include "QFAudioPluginViewController.h"

#include "ColorView.h"
#include "PluginContainerView.h"
#include "QFAudioPluginUIChannelView.h"
#include "QFPluginUIControls.h"
#include "WidgetNames.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using QFPluginUIControls::getLocalizedString;
using WidgetNames::named;

QFAudioPluginViewController::QFAudioPluginViewController() = default;

// The rows stay in the container's view; they must not reach this controller or its settings copy any more.
QFAudioPluginViewController::~QFAudioPluginViewController()
{
    // A null parent here means that the rows were deleted with it, or never made; the pointers
    // left in the list must then not be followed.
    if (!mChannelViewsView)
        return;
    for (QFAudioPluginUIChannelView* channelView : mChannelIndependentChannelViewsArray)
        channelView->detachFromListener();
}

void QFAudioPluginViewController::addChannelModeControls(QWidget* allChannelsControls, const char* unit)
{
    QWidget& view = getView();
    QVBoxLayout& layout = QFPluginUIControls::layOutViewInColumn(view, getLogoColorView());
    auto* allChannelsRadioButton = named(
            new QRadioButton(getLocalizedString(unit, "allChannelsRadioButtonTitle"), &view), "allChannelsRadioButton");
    auto* channelIndependentRadioButton = named(
            new QRadioButton(getLocalizedString(unit, "channelIndependentRadioButtonTitle"), &view),
            "channelIndependentRadioButton");
    auto* addChannelButton = named(new QPushButton(getLocalizedString(unit, "addChannelButtonTitle"), &view),
                                   "channelIndependentAddChannelButton");
    auto* channelViewsView = named(new QWidget(&view), "channelIndependentChannelViews");
    auto* channelViewsLayout = new QVBoxLayout(channelViewsView);
    channelViewsLayout->setContentsMargins(0, 0, 0, 0);
    channelViewsLayout->setSpacing(0);

    layout.addWidget(allChannelsRadioButton);
    if (allChannelsControls != nullptr)
        layout.addWidget(allChannelsControls);
    layout.addWidget(channelIndependentRadioButton);
    layout.addWidget(channelViewsView);
    layout.addWidget(addChannelButton, 0, Qt::AlignLeft);

    // The clicked signal comes from the user's action and not from setChecked, so updateUI can set
    // the buttons without sending a settings change.
    connect(allChannelsRadioButton, &QRadioButton::clicked, this, [this] { allChannelsSelected(); });
    connect(channelIndependentRadioButton, &QRadioButton::clicked, this, [this] { channelIndependentSelected(); });
    connect(addChannelButton, &QPushButton::clicked, this, [this] { addChannel(); });
    mAllChannelsRadioButton = allChannelsRadioButton;
    mChannelIndependentRadioButton = channelIndependentRadioButton;
    mChannelIndependentAddChannelButton = addChannelButton;
    mChannelViewsView = channelViewsView;
}

void QFAudioPluginViewController::setChannelViewPrototype(std::unique_ptr<QFAudioPluginUIChannelView> prototype)
{
    mChannelIndependentChannelView = std::move(prototype);
}

void QFAudioPluginViewController::setupWithIndependentChannelCount(UInt64 count)
{
    getLogoColorView().setColor(SDrawColor{0.0, 0.0, 0.0, 1.0});
    // Forgets the pointers but deletes no widgets, so this is for an interface that has no rows
    // yet.
    mChannelIndependentChannelViewsArray.clear();
    // addChannel checks no limit itself, so the count is bounded here: 200 channels give 64 rows.
    for (UInt64 index = 0; index < std::min(count, kMaxChannelViewsMade); index++)
        addChannel();
    updateUI();
}

void QFAudioPluginViewController::matchChannelViewCount(UInt64 count)
{
    count = std::min(count, maxChannelsAllowed());
    while (mChannelIndependentChannelViewsArray.size() < count)
        addChannel();
    // Rows go from the end, so the remaining ones keep their channel numbers. Each height is read
    // before its row is deleted, and the sum is applied once: going from 5 rows to 3 at 30 high
    // each shrinks the view by 60 and tells the container a single time.
    if (mChannelIndependentChannelViewsArray.size() > count) {
        int removedHeight = 0;
        while (mChannelIndependentChannelViewsArray.size() > count) {
            QFAudioPluginUIChannelView* channelView = mChannelIndependentChannelViewsArray.back();
            mChannelIndependentChannelViewsArray.pop_back();
            removedHeight += channelView->sizeHint().height();
            delete channelView;
        }
        resizeViewAndContainer(-removedHeight);
    }
    // Done even when the count did not change, since the channels' values may have.
    for (QFAudioPluginUIChannelView* channelView : mChannelIndependentChannelViewsArray)
        channelView->updateUI();
    updateUI();
}

void QFAudioPluginViewController::allChannelsSelected()
{
    // The mode is stored before settingsChanged, so a subclass reads the new one there.
    mAllChannelsSelected = true;
    settingsChanged();
    updateUI();
}

void QFAudioPluginViewController::channelIndependentSelected()
{
    mAllChannelsSelected = false;
    settingsChanged();
    updateUI();
}

void QFAudioPluginViewController::addChannel()
{
    if ((mChannelIndependentChannelView == nullptr) || !mChannelViewsView)
        return;

    // The prototype's copy is released because the layout's addWidget gives it to the rows'
    // parent, which owns it from then on.
    QFAudioPluginUIChannelView* channelView = mChannelIndependentChannelView->makeChannelView().release();
    // Shown at once, not on the next pass of the loop, so a row is usable as soon as it is added.
    mChannelViewsView->layout()->addWidget(channelView);
    channelView->show();
    mChannelIndependentChannelViewsArray.push_back(channelView);
    // The row is already in the list, so its index is the size less one: the third row gets 2. The
    // subclass must bind it here, before the row's own updateUI shows the channel's value.
    channelViewCreated(*channelView, mChannelIndependentChannelViewsArray.size() - 1);
    updateUI();
    channelView->updateUI();
    resizeViewAndContainer(channelView->sizeHint().height());
}

void QFAudioPluginViewController::updateUI()
{
    // The three buttons are set together, so testing one covers them all; an interface without the
    // mode controls has none.
    if (mAllChannelsRadioButton != nullptr) {
        mAllChannelsRadioButton->setChecked(mAllChannelsSelected);
        // Qt does not let the checked button of an exclusive pair be unchecked directly. On a
        // change to independent channels the line above may therefore have no effect, and checking
        // this button is what unchecks the other.
        mChannelIndependentRadioButton->setChecked(!mAllChannelsSelected);
        mChannelIndependentAddChannelButton->setEnabled(
                !mAllChannelsSelected && (mChannelIndependentChannelViewsArray.size() < maxChannelsAllowed()));
    }
    for (QFAudioPluginUIChannelView* channelView : mChannelIndependentChannelViewsArray)
        channelView->setEnabled(!mAllChannelsSelected);
}

void QFAudioPluginViewController::channelViewCreated(QFAudioPluginUIChannelView&, UInt64) {}

// The container lays out by geometry, not by layouts: the view's height follows its rows by hand.
void QFAudioPluginViewController::resizeViewAndContainer(int heightChange)
{
    QWidget& view = getView();
    // The cached sizes are dropped before the resize, so the layout shares out the new height
    // using the present rows.
    mChannelViewsView->updateGeometry();
    view.layout()->invalidate();
    view.resize(view.width(), view.height() + heightChange);
    // Until the view is placed in a container it is only resized, and there is no one to tell.
    if (auto* container = dynamic_cast<PluginContainerView*>(view.parentWidget()))
        container->contentSizeDidUpdate();
}
