// The base of the built-in interfaces that offer one setting for all channels or one row of controls per channel. A
// subclass with the channel modes has its view laid out with the mode controls: the logo strip, the all-channels radio
// button, its own master controls, the channel-independent radio button, the rows below it and the add button; one
// without them lays out its own. Rows are made from the subclass's prototype row, in channel order, by setup and the
// add button, and follow new settings through matchChannelViewCount; each row added or removed grows or shrinks the
// view by its height and tells the plug-in container. An interface without the mode controls or without a prototype
// makes no rows. Main thread only.

#pragma once

#include "QFPluginUIViewController.h"

#include "BasicTypes.h"

#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>
#include <vector>

class QAbstractButton;
class QFAudioPluginUIChannelView;

class QFAudioPluginViewController : public QFPluginUIViewController {
public:
    // Setup makes rows for at most this many channels, whatever the settings hold.
    static constexpr UInt64 kMaxChannelViewsMade = 64;

    ~QFAudioPluginViewController() override;

    bool isAllChannelsSelected() const { return mAllChannelsSelected; }
    // In channel order: element 0 is channel 1.
    const std::vector<QFAudioPluginUIChannelView*>& getChannelViews() const
    {
        return mChannelIndependentChannelViewsArray;
    }
    // None until addChannelModeControls.
    QAbstractButton* getAllChannelsRadioButton() const { return mAllChannelsRadioButton; }
    QAbstractButton* getChannelIndependentRadioButton() const { return mChannelIndependentRadioButton; }
    QAbstractButton* getChannelIndependentAddChannelButton() const { return mChannelIndependentAddChannelButton; }

    // The actions of the two radio buttons and of the add button.
    void allChannelsSelected();
    void channelIndependentSelected();
    void addChannel();

    // The radio buttons, the add button and every row follow the mode and the number of rows.
    virtual void updateUI();

protected:
    QFAudioPluginViewController();

    // Lays out the view: the logo strip and, below it, the mode controls, with the master controls (none: nothing)
    // under the all-channels radio button. The texts come from the strings table of the unit.
    void addChannelModeControls(QWidget* allChannelsControls, const char* unit);
    // The row every shown row is made from; kept out of the view.
    void setChannelViewPrototype(std::unique_ptr<QFAudioPluginUIChannelView> prototype);
    void setAllChannelsSelected(bool allChannelsSelected) { mAllChannelsSelected = allChannelsSelected; }

    // Makes the rows of a new interface: one per channel (at most kMaxChannelViewsMade), then updateUI.
    void setupWithIndependentChannelCount(UInt64 count);
    // After new settings: rows are added or the last ones removed (the view shrinks by their heights) until there
    // are count of them, at most maxChannelsAllowed; then every row is redrawn and updateUI sent.
    void matchChannelViewCount(UInt64 count);

    // Sent after a radio button changed the mode, before updateUI; nothing in the base.
    virtual void settingsChanged() {}
    // The add button is disabled from this many rows on.
    virtual UInt64 maxChannelsAllowed() const { return std::numeric_limits<UInt64>::max(); }
    // A new row, before it is drawn: a subclass binds it to its channel (index from 0).
    virtual void channelViewCreated(QFAudioPluginUIChannelView& channelView, UInt64 channelIndex);

private:
    void resizeViewAndContainer(int heightChange);

    bool mAllChannelsSelected = false;
    std::vector<QFAudioPluginUIChannelView*> mChannelIndependentChannelViewsArray;
    std::unique_ptr<QFAudioPluginUIChannelView> mChannelIndependentChannelView;
    QAbstractButton* mAllChannelsRadioButton = nullptr;
    QAbstractButton* mChannelIndependentRadioButton = nullptr;
    QAbstractButton* mChannelIndependentAddChannelButton = nullptr;
    // The rows' parent: a window may delete the view, and the rows with it, before the controller goes.
    QPointer<QWidget> mChannelViewsView;
};
