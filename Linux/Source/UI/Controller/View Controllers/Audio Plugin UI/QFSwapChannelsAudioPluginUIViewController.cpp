/*
 * Lets the user pick the two channels to swap from menus rebuilt out of a settings copy. A choice
 * or an added channel changes the copy, which then goes whole to the plug-in, and updateUI refills
 * both menus from it. The copy holds channel indexes from 0, while the titles count from 1.
 * setupWithPlugin has to run before any action, since it sets the plug-in pointer.
 */
#include "QFSwapChannelsAudioPluginUIViewController.h"

#include "LocalizedFormat.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFPluginUIControls.h"
#include "SettingsControlGroups.h"
#include "SPluginUIInfo.h"
#include "StringsTable.h"
#include "TQFAudioPluginUIUnit.h"
#include "WidgetNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using QFPluginUIControls::getLocalizedString;
using WidgetNames::named;

namespace {

const bool sBound =
        TQFAudioPluginUIUnit<CQFSwapChannelsAudioPlugin, QFSwapChannelsAudioPluginUIViewController>::bind();

} // namespace

QFSwapChannelsAudioPluginUIViewController::QFSwapChannelsAudioPluginUIViewController()
{
    buildView();
}

void QFSwapChannelsAudioPluginUIViewController::buildView()
{
    QWidget& view = getView();
    QGridLayout& grid = QFPluginUIControls::layOutView(view, getLogoColorView());

    mFirstChannelPopUpButton = named(new PopUpButton(&view), "firstChannelPopUpButton");
    mSecondChannelPopUpButton = named(new PopUpButton(&view), "secondChannelPopUpButton");
    mAddChannelButton = named(new QPushButton(getLocalizedString(kNibName, "addChannelButtonTitle"), &view),
                              "addChannelButton");
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "firstChannelTitle"), &view), 0, 0);
    grid.addWidget(mFirstChannelPopUpButton, 0, 1);
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "secondChannelTitle"), &view), 1, 0);
    grid.addWidget(mSecondChannelPopUpButton, 1, 1);
    grid.addWidget(mAddChannelButton, 2, 1, Qt::AlignRight);

    SettingsControls::onChosen(mFirstChannelPopUpButton, *this, [this] { firstChannelChanged(); });
    SettingsControls::onChosen(mSecondChannelPopUpButton, *this, [this] { secondChannelChanged(); });
    connect(mAddChannelButton, &QPushButton::clicked, this, [this] { addChannel(); });
}

SError QFSwapChannelsAudioPluginUIViewController::setupWithPlugin(CQFSwapChannelsAudioPlugin& plugin,
                                                                  SPluginUIInfo& info)
{
    mPlugin = &plugin;
    mPluginSettings = plugin.getPluginSettings();
    mTimeInfoFlags = info.mTimeInfoFlags;
    // The menus are filled before the view is placed, because its size is taken from what the
    // controls then hold.
    updateUI();
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

void QFSwapChannelsAudioPluginUIViewController::pluginSettingsDidUpdate()
{
    mPluginSettings = mPlugin->getPluginSettings();
    updateUI();
}

void QFSwapChannelsAudioPluginUIViewController::updateUI()
{
    CString format = StringsTable::getLocalizedString(CString(kNibName), CString("channelTextFormat"));
    std::vector<QString> titles;
    // Three channels give titles for 1, 2 and 3 at the menu indexes 0, 1 and 2, so a stored index
    // selects its item without conversion.
    for (UInt32 channel = 1; channel <= mPluginSettings.mChannelCount; channel++)
        titles.push_back(SettingsControls::toQString(LocalizedFormat::format(format, {CString(channel)})));
    // Both menus get the same titles in the same order, so equal indexes mean the same channel.
    for (PopUpButton* button : {mFirstChannelPopUpButton, mSecondChannelPopUpButton}) {
        QFPluginUIControls::removeAllItems(*button);
        NSPopUpButtonAdditions::addItemsWithTitles(*button, titles);
    }
    // Selected only after the refill, since removing the items also drops the selection.
    NSPopUpButtonAdditions::selectItemAtIndex(*mFirstChannelPopUpButton, mPluginSettings.mChannel1);
    NSPopUpButtonAdditions::selectItemAtIndex(*mSecondChannelPopUpButton, mPluginSettings.mChannel2);
}

void QFSwapChannelsAudioPluginUIViewController::firstChannelChanged()
{
    channelChanged(*mFirstChannelPopUpButton, mPluginSettings.mChannel1, mPluginSettings.mChannel2);
}

void QFSwapChannelsAudioPluginUIViewController::secondChannelChanged()
{
    // The same rule as for the first menu with the roles turned round: here the first channel is
    // the one that gives way.
    channelChanged(*mSecondChannelPopUpButton, mPluginSettings.mChannel2, mPluginSettings.mChannel1);
}

void QFSwapChannelsAudioPluginUIViewController::channelChanged(const PopUpButton& button, UInt16& chosen,
                                                               UInt16& other)
{
    // A negative index means that nothing is selected; the settings then stay as they are and
    // nothing is handed over.
    int index = NSPopUpButtonAdditions::indexOfSelectedItem(button);
    if (index < 0)
        return;
    chosen = static_cast<UInt16>(index);
    // With the channels at 0 and 1, choosing index 1 in the first menu moves the second to 0. If
    // both would be 0, the other moves to 1. The references point into the copy, so both changes
    // go to the plug-in together.
    if (chosen == other)
        other = (chosen == 0) ? 1 : 0;
    handSettingsToPlugin();
}

void QFSwapChannelsAudioPluginUIViewController::addChannel()
{
    // The two chosen channels stay as they are; the redraw puts the new channel at the end of both
    // menus.
    mPluginSettings.mChannelCount++;
    handSettingsToPlugin();
}

void QFSwapChannelsAudioPluginUIViewController::handSettingsToPlugin()
{
    // After a choice, this redraw runs inside the action of a menu item that it removes, which is
    // why removeAllItems defers the deletion.
    mPlugin->setSettings(mPluginSettings);
    updateUI();
}
