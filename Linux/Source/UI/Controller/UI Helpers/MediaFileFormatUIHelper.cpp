/*
 * Fills the pop-ups for file type, codec, bit depth, sample rate and channels from the media file
 * registry and writes the user's choices straight into the CFileMediaInfo and its audio track.
 * Each level depends on the one above: the file type decides the codecs, and the codec decides the
 * other lists. A choice arrives through a queued menu action, goes into the track, is made legal
 * for the codec, is shown again and is then reported to the listener. Rates that are not in a list
 * come from a sheet, which changes the track only on OK.
 */
#include "MediaFileFormatUIHelper.h"

#include "Assertions.h"
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "PopUpButton.h"
#include "SMediaFormatSettingsUIInfo.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const char* const kStringsTable = "MediaFileFormatUIHelper";

// The relative codes first, then the pulled rates of the standard menu; the extended menu appends the rest.
const std::vector<int> kPullDownStandardTags = {-1, -2, 42336, 44056, 46080, 47952};
// Positive tags are rates in hertz rounded to whole numbers: 48000 × 1001/1000 is 48048, and 44100
// × 25/24 is 45937.5, listed as 45938. Negative tags are codes that name a ratio to the source's
// rate instead of a rate.
const std::vector<int> kPullUpStandardTags = {-3, -4, 44144, 45938, 48048, 50000};
// The standard menu's ratios applied to 88200, 96000, 176400 and 192000: 96000 × 24/25 gives
// 92160.
const std::vector<int> kPullDownExtendedTags = {84672, 88112, 92160, 95904, 169344, 176224, 184320, 191808};
const std::vector<int> kPullUpExtendedTags = {88288, 91876, 96096, 100000, 176576, 183752, 192192, 200000};

// A typed rate of this much needs a codec that takes high rates.
constexpr SInt64 kFirstHighSampleRate = 65536;

QString sLocalized(const char* key)
{
    return QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(key)));
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The test for a positive rate keeps out the relative codes -1 to -4, which stand in the same
// lists but are not rates.
bool sIsPulledRate(int rate)
{
    for (const std::vector<int>* tags :
         {&kPullDownStandardTags, &kPullUpStandardTags, &kPullDownExtendedTags, &kPullUpExtendedTags}) {
        if ((rate > 0) && (std::find(tags->begin(), tags->end(), rate) != tags->end()))
            return true;
    }
    return false;
}

// The relative codes have no rate to print, so their titles come from the strings table; a
// positive tag is formatted as a rate.
QString sRateItemTitle(int tag)
{
    switch (tag) {
        case -1: return sLocalized("pullDownSourceBy24Over25");
        case -2: return sLocalized("pullDownSourceBy1000Over1001");
        case -3: return sLocalized("pullUpSourceBy25Over24");
        case -4: return sLocalized("pullUpSourceBy1001Over1000");
        default: return sQString(CAudioTrackMediaInfo::sGetSampleRateAsString(true, static_cast<Float32>(tag)));
    }
}

QAction* sAddTaggedItem(QMenu& menu, const QString& title, int tag)
{
    QAction* item = menu.addAction(title);
    NSMenuItemAdditions::setTag(*item, tag);
    return item;
}

// Takes several tag lists so that the extended menu can show the standard tags followed by its own
// in one submenu.
void sAddSubmenu(QMenu& menu, const char* titleKey, const std::vector<const std::vector<int>*>& tagLists)
{
    auto* submenu = new QMenu(&menu);
    for (const std::vector<int>* tags : tagLists) {
        for (int tag : *tags)
            sAddTaggedItem(*submenu, sRateItemTitle(tag), tag);
    }
    NSMenuAdditions::addSubmenu(menu, submenu, sLocalized(titleKey));
}

// Copies of the template's items, each submenu a copy of its own, so that an item's parent is the pop-up's.
void sAppendCopies(QMenu& menu, const QMenu& source)
{
    for (const QAction* item : source.actions()) {
        // A plain item is handed on as it is, while a submenu is walked by recursion. The
        // submenu's own item gets its tag separately, because addSubmenu() is given only the
        // title.
        if (item->menu() == nullptr) {
            NSMenuAdditions::addItems(menu, {const_cast<QAction*>(item)});
            continue;
        }
        auto* submenu = new QMenu(&menu);
        sAppendCopies(*submenu, *item->menu());
        NSMenuItemAdditions::setTag(*NSMenuAdditions::addSubmenu(menu, submenu, item->menu()->title()),
                                    NSMenuItemAdditions::getTag(*item));
    }
}

void sRemoveAllItems(PopUpButton& button)
{
    QMenu& menu = button.getPopUpMenu();
    // The selection goes first, so that the button is not left pointing to an item that is deleted
    // below.
    button.selectItem(nullptr);
    // actions() returns the list by value, so taking items out of the menu does not disturb the
    // loop.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        // Only what this menu owns is deleted: a submenu goes with its own items, a plain item
        // goes alone, and an item with another parent is merely taken out.
        if ((item->menu() != nullptr) && (item->menu()->parent() == &menu))
            delete item->menu();
        else if (item->parent() == &menu)
            delete item;
    }
}

// The position among the top-level items, which the callers use as a registry index. It is -1 when
// nothing is selected, and also when the selected item lies in a submenu.
int sSelectedIndex(const PopUpButton& button)
{
    QAction* selected = button.getSelectedItem();
    return (selected != nullptr) ? static_cast<int>(button.getPopUpMenu().actions().indexOf(selected)) : -1;
}

// A missing button and an empty selection both give 0, which a caller cannot tell from an item
// whose tag is 0.
int sSelectedTag(const PopUpButton* button)
{
    QAction* selected = (button != nullptr) ? button->getSelectedItem() : nullptr;
    return (selected != nullptr) ? NSMenuItemAdditions::getTag(*selected) : 0;
}

// The whole trimmed text as a decimal SInt32, else nothing.
bool sParseWholeNumber(const QString& text, SInt64& value)
{
    bool isNumber = false;
    // toInt() refuses overflow as well as stray characters: " 44100 " gives 44100, while "44100.5"
    // and "3000000000" fail. On failure the value is 0, so callers must look at the result first.
    int parsed = text.trimmed().toInt(&isNumber, 10);
    value = parsed;
    return isNumber;
}

// Each item runs its action after the pop-up has taken the choice: the menu selects the top-level item only once
// the item's own signal has gone out, so the action waits for the next pass of the loop.
MenuTarget sDeferredTarget(MediaFileFormatUIHelper* helper, std::function<void(QAction&)> action)
{
    return [helper, action = std::move(action)](QAction& item) {
        // A refill may delete the item before the queued call runs; the guarded pointer is then
        // null and the action is skipped. The helper is the call's context object, so Qt drops the
        // call if the helper is destroyed first.
        QPointer<QAction> guardedItem(&item);
        QMetaObject::invokeMethod(
                helper,
                [guardedItem, action] {
                    if (guardedItem != nullptr)
                        action(*guardedItem);
                },
                Qt::QueuedConnection);
    };
}

} // namespace

MediaFileFormatUIHelper::MediaFileFormatUIHelper() = default;

MediaFileFormatUIHelper::~MediaFileFormatUIHelper()
{
    // The sheet is created without a parent, so until it has opened on a window nothing else would
    // delete it.
    delete mSampleRateOtherSheet;
}

// Set-up

void MediaFileFormatUIHelper::setupWithFileMediaInfo(CFileMediaInfo* fileMediaInfo, bool allowUnchangedBits,
                                                     bool allowUnchangedSampleRate,
                                                     bool allowPullUpPullDownSampleRates, bool allowUnchangedChannels)
{
    AssertNotNil(fileMediaInfo);
    // The permissions must be in place before the menus are filled below, since the filling reads
    // them to decide on the unchanged items and the pulled rates.
    mAllowUnchangedBits = allowUnchangedBits;
    mAllowUnchangedSampleRate = allowUnchangedSampleRate;
    mAllowPullUpPullDownSampleRates = allowPullUpPullDownSampleRates;
    mAllowUnchangedChannels = allowUnchangedChannels;
    mFileMediaInfo = fileMediaInfo;
    informFileMediaInfoChanged();
}

// Call this again after changing the media info from outside: it fetches the track anew and
// refills the pop-ups. It does not notify the listener, although filling may itself write a
// fallback value into the track.
void MediaFileFormatUIHelper::informFileMediaInfoChanged()
{
    AssertNotNil(mFileMediaInfo);
    // The helper edits a single track, so media info with no audio track or with several does not
    // meet its precondition.
    AssertFailUnless(mFileMediaInfo->getAudioTrackMediaInfoCount() == 1);
    mAudioTrackMediaInfo = mFileMediaInfo->getAudioTrackMediaInfoAtIndex(0);
    // The order matters: the codec list is read from the file type chosen here, and the bit
    // depths, sample rates and channels are read from the codec chosen after it.
    setupFileTypePopUpButton();
    setupAudioCodecPopUpButton();
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
}

CDictionaryX MediaFileFormatUIHelper::getUISettings() const
{
    return CDictionaryX();
}

void MediaFileFormatUIHelper::setUISettings(const CDictionaryX& /*settings*/) {}

// Outlets: the buttons and pop-ups run the helper's actions once the button shows the choice.

void MediaFileFormatUIHelper::setFileTypePopUpButton(PopUpButton* button)
{
    mFileTypePopUpButton = button;
}

void MediaFileFormatUIHelper::setFileTypeSettingsButton(QPushButton* button)
{
    mFileTypeSettingsButton = button;
    if (button != nullptr)
        QObject::connect(button, &QPushButton::clicked, this, [this] { fileTypeSettings(); });
}

void MediaFileFormatUIHelper::setCodecPopUpButton(PopUpButton* button)
{
    mCodecPopUpButton = button;
}

void MediaFileFormatUIHelper::setCodecSettingsButton(QPushButton* button)
{
    mCodecSettingsButton = button;
    if (button != nullptr)
        QObject::connect(button, &QPushButton::clicked, this, [this] { codecSettings(); });
}

// Filling

void MediaFileFormatUIHelper::setupFileTypePopUpButton()
{
    UInt32 fileTypeID = mFileMediaInfo->getFileTypeID();
    UInt32 count = CMediaFileRegistry::getWriteFileInfoCount();
    // A file type that cannot be written falls back to the first registered one. With none
    // registered this stays null, and the codec set-up then stops early.
    mCurrentFileInfo = CMediaFileRegistry::getWriteFileInfoForID(fileTypeID);
    if ((mCurrentFileInfo == nullptr) && (count > 0))
        mCurrentFileInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(0);
    // Handled before the early return, so that the settings button is right even in a window
    // without a file type pop-up.
    if (mFileTypeSettingsButton != nullptr)
        mFileTypeSettingsButton->setEnabled((mCurrentFileInfo != nullptr) && (mCurrentFileInfo->mSettingsProc != nullptr));
    if (mFileTypePopUpButton == nullptr)
        return;

    sRemoveAllItems(*mFileTypePopUpButton);
    MenuTarget target = sDeferredTarget(this, [this](QAction&) { fileTypeChanged(); });
    QMenu& menu = mFileTypePopUpButton->getPopUpMenu();
    // Items are added in registry order without gaps, because fileTypeChanged() turns the selected
    // item's position straight back into a registry index.
    for (UInt32 index = 0; index < count; index++) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(index);
        QAction* item = menu.addAction(sQString(writeInfo->mName));
        NSMenuItemAdditions::setTarget(*item, target, QStringLiteral("fileTypeChanged"));
        // A type without codecs is still listed, only disabled, which keeps the positions equal to
        // the registry's indexes.
        item->setEnabled(CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo) > 0);
        if (writeInfo == mCurrentFileInfo)
            mFileTypePopUpButton->selectItem(item);
    }
}

void MediaFileFormatUIHelper::setupAudioCodecPopUpButton()
{
    if (mCodecPopUpButton != nullptr)
        sRemoveAllItems(*mCodecPopUpButton);
    // Cleared before the early return, so that no codec of an earlier file type stays current. The
    // set-ups for bits, rates and channels do nothing while this is null.
    mCurrentAudioCodecEncodingSettings = nullptr;
    if (mCurrentFileInfo == nullptr)
        return;

    const CAudioCodecEncodingSettings* matching = CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(
            *mCurrentFileInfo, mAudioTrackMediaInfo->getCodecTypeID());
    // When the new file type also takes the track's codec, the codec and its settings are kept.
    // Otherwise the file type's default codec is written into the track, and the old settings are
    // dropped because they belong to another codec.
    if (matching != nullptr) {
        mCurrentAudioCodecEncodingSettings = matching;
        getAudioCodecSettingsUseCurrent(true, false);
    } else {
        mCurrentAudioCodecEncodingSettings = CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*mCurrentFileInfo);
        if (mCurrentAudioCodecEncodingSettings != nullptr) {
            mAudioTrackMediaInfo->setCodecTypeID(mCurrentAudioCodecEncodingSettings->mCodecID);
            getAudioCodecSettingsUseCurrent(false, false);
        }
    }
    if (mCodecSettingsButton != nullptr)
        mCodecSettingsButton->setEnabled((mCurrentAudioCodecEncodingSettings != nullptr) &&
                                         (mCurrentAudioCodecEncodingSettings->mSettingsProc != nullptr));
    if (mCodecPopUpButton == nullptr)
        return;

    MenuTarget target = sDeferredTarget(this, [this](QAction&) { codecChanged(); });
    QMenu& menu = mCodecPopUpButton->getPopUpMenu();
    UInt32 count = CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*mCurrentFileInfo);
    // The same rule as for file types: the position in the menu is the index that codecChanged()
    // looks up in the registry.
    for (UInt32 index = 0; index < count; index++) {
        const CAudioCodecEncodingSettings* settings =
                CMediaFileRegistry::getAudioCodecEncodingSettingsAtIndex(*mCurrentFileInfo, index);
        QAction* item = menu.addAction(sQString(settings->mName));
        NSMenuItemAdditions::setTarget(*item, target, QStringLiteral("codecChanged"));
        if (settings == mCurrentAudioCodecEncodingSettings)
            mCodecPopUpButton->selectItem(item);
    }
}

void MediaFileFormatUIHelper::setupAudioBitsPopUpButton()
{
    const CAudioCodecEncodingSettings* codec = mCurrentAudioCodecEncodingSettings;
    if ((mBitDepthPopUpButton == nullptr) || (codec == nullptr))
        return;

    PopUpButton& button = *mBitDepthPopUpButton;
    sRemoveAllItems(button);
    QMenu& menu = button.getPopUpMenu();
    // Placed ahead of the codec's own depths, the unchanged item is also the first item, and so
    // the fallback when the track's depth is not listed.
    if (mAllowUnchangedBits && codec->mAllowsUnchangedBits) {
        loadResourcesIfNotLoaded();
        sAppendCopies(menu, *mBitsUnchangedMenu);
    }
    UInt32 count = CAudioCodec::getBitsCount(*codec);
    for (UInt32 index = 0; index < count; index++) {
        CString name;
        UInt8 bits = CAudioCodec::getBitsAtIndex(*codec, index, &name);
        // The tag is the bit depth itself, so selecting by tag and reading the choice back need no
        // table.
        sAddTaggedItem(menu, sQString(name), bits);
    }
    MenuTarget target = sDeferredTarget(this, [this](QAction&) { bitDepthChanged(); });
    // Targets are set once the menu is complete, so that the items copied from the template get
    // this helper's action too.
    for (QAction* item : menu.actions())
        NSMenuItemAdditions::setTarget(*item, target, QStringLiteral("bitDepthChanged"));
    // When the track's depth is not offered, the first item is selected and its tag is written
    // into the track, so that the menu and the track agree. An empty menu leaves the track as it
    // is.
    if (!NSPopUpButtonAdditions::selectItemDeepWithTag(button, mAudioTrackMediaInfo->getBitDepth()) &&
        !menu.actions().isEmpty()) {
        button.selectItem(menu.actions().first());
        mAudioTrackMediaInfo->setBitDepth(static_cast<UInt8>(NSMenuItemAdditions::getTag(*menu.actions().first())));
    }
}

void MediaFileFormatUIHelper::setupAudioSampleRatePopUpButton()
{
    const CAudioCodecEncodingSettings* codec = mCurrentAudioCodecEncodingSettings;
    if ((mSampleRatePopUpButton == nullptr) || (codec == nullptr))
        return;

    PopUpButton& button = *mSampleRatePopUpButton;
    sRemoveAllItems(button);
    QMenu& menu = button.getPopUpMenu();
    if (mAllowUnchangedSampleRate && codec->mAllowsUnchangedSampleRate) {
        loadResourcesIfNotLoaded();
        sAppendCopies(menu, *mSampleRateUnchangedMenu);
    }
    UInt32 count = CAudioCodec::getSampleRateCount(*codec);
    for (UInt32 index = 0; index < count; index++) {
        CString name;
        Float32 rate = CAudioCodec::getSampleRateAtIndex(*codec, index, &name);
        // Tags are whole numbers, so a fraction of a hertz is cut off here. The track's rate is
        // cut off in the same way before it is looked up, and the two still match.
        sAddTaggedItem(menu, sQString(name), static_cast<int>(rate));
    }
    // Both the owner of the helper and the codec must allow pulled rates; the longer lists appear
    // only for a codec that takes high rates.
    if (mAllowPullUpPullDownSampleRates && codec->mAllowsPullUpPullDownSampleRates) {
        loadResourcesIfNotLoaded();
        sAppendCopies(menu, codec->mAllowsHighSampleRates ? *mSampleRatePullUpDownExtendedMenu
                                                          : *mSampleRatePullUpDownStandardMenu);
    } else if (mSampleRateTextField != nullptr) {
        mSampleRateTextField->clear();
    }
    if (codec->mAllowsOtherSampleRate) {
        loadResourcesIfNotLoaded();
        sAppendCopies(menu, *mSampleRateOtherMenu);
    }
    MenuTarget target = sDeferredTarget(this, [this](QAction& item) { sampleRateChanged(item); });
    // Recursive, unlike in the other pop-ups, because the pulled rates lie in submenus and their
    // items need the action as well.
    for (QAction* item : menu.actions())
        NSMenuItemAdditions::setTargetRecursive(*item, target, QStringLiteral("sampleRateChanged"));

    // An unlisted rate survives when the codec takes other rates: with 12345 in the track, the
    // pop-up shows the other item and the track keeps 12345. Without that permission the first
    // item's rate replaces it.
    if (!selectSampleRateItem(static_cast<int>(mAudioTrackMediaInfo->getSampleRate(false)))) {
        if (codec->mAllowsOtherSampleRate) {
            NSPopUpButtonAdditions::selectItemDeepWithTag(button, kOtherSampleRateTag);
        } else if (!menu.actions().isEmpty()) {
            QAction* first = menu.actions().first();
            button.selectItem(first);
            mAudioTrackMediaInfo->setSampleRate(static_cast<Float32>(NSMenuItemAdditions::getTag(*first)));
        }
    }
    // Comes after the selection, since the note depends on which item is selected.
    updateSampleRateTextField();
}

// Works like the bit depth set-up, with the channel map as the tag: an unchanged item first if
// allowed, then the codec's maps, and the first item written into the track when its own value is
// not listed.
void MediaFileFormatUIHelper::setupAudioChannelsPopUpButton()
{
    const CAudioCodecEncodingSettings* codec = mCurrentAudioCodecEncodingSettings;
    if ((mChannelsPopUpButton == nullptr) || (codec == nullptr))
        return;

    PopUpButton& button = *mChannelsPopUpButton;
    sRemoveAllItems(button);
    QMenu& menu = button.getPopUpMenu();
    if (mAllowUnchangedChannels && codec->mAllowsUnchangedChannels) {
        loadResourcesIfNotLoaded();
        sAppendCopies(menu, *mChannelsUnchangedMenu);
    }
    UInt32 count = CAudioCodec::getChannelMapCount(*codec);
    for (UInt32 index = 0; index < count; index++) {
        CString name;
        UInt16 channelMap = CAudioCodec::getChannelMapAtIndex(*codec, index, &name);
        sAddTaggedItem(menu, sQString(name), channelMap);
    }
    MenuTarget target = sDeferredTarget(this, [this](QAction&) { channelsChanged(); });
    for (QAction* item : menu.actions())
        NSMenuItemAdditions::setTarget(*item, target, QStringLiteral("channelsChanged"));
    if (!NSPopUpButtonAdditions::selectItemDeepWithTag(button, mAudioTrackMediaInfo->getChannels()) &&
        !menu.actions().isEmpty()) {
        button.selectItem(menu.actions().first());
        mAudioTrackMediaInfo->setChannels(static_cast<UInt16>(NSMenuItemAdditions::getTag(*menu.actions().first())));
    }
}

bool MediaFileFormatUIHelper::selectSampleRateItem(int tag)
{
    // A missing pop-up also gives false, so a caller that wants to act on an unlisted rate has to
    // test for the pop-up itself.
    return (mSampleRatePopUpButton != nullptr) &&
            NSPopUpButtonAdditions::selectItemDeepWithTag(*mSampleRatePopUpButton, tag);
}

void MediaFileFormatUIHelper::updateSampleRateTextField()
{
    if (mSampleRateTextField == nullptr)
        return;

    Float32 rate = mAudioTrackMediaInfo->getSampleRate(false);
    int truncated = static_cast<int>(rate);
    QString note;
    // The field adds what the pop-up's title does not show. A rate of 44056 is spelled out, the
    // code -2 shows the text about adjusting the source, and a plain 44100 picked from the codec's
    // list leaves the field empty.
    if ((sSelectedTag(mSampleRatePopUpButton) == kOtherSampleRateTag) || sIsPulledRate(truncated)) {
        note = sQString(CAudioTrackMediaInfo::sGetSampleRateAsString(true, rate));
    } else if ((truncated <= -1) && (truncated >= -4)) {
        loadResourcesIfNotLoaded();
        note = mAdjustSourceString;
    }
    mSampleRateTextField->setText(note);
}

// Changes by the user

void MediaFileFormatUIHelper::sendChanged()
{
    if (mListener != nullptr)
        mListener->mediaFileFormatUIHelperFileMediaInfoChanged(*this);
}

void MediaFileFormatUIHelper::fileTypeChanged()
{
    int index = (mFileTypePopUpButton != nullptr) ? sSelectedIndex(*mFileTypePopUpButton) : -1;
    // An index of -1, from a missing pop-up or an empty selection, must be caught before the cast
    // to UInt32, which would turn it into a huge number.
    AssertFailIf((index < 0) || (static_cast<UInt32>(index) >= CMediaFileRegistry::getWriteFileInfoCount()));
    const CMediaFileWriteInfo* chosen = CMediaFileRegistry::getWriteFileInfoAtIndex(static_cast<UInt32>(index));
    // Choosing the current type again must not go on, as the steps below would discard the file
    // and codec settings.
    if (chosen == mCurrentFileInfo)
        return;

    mCurrentFileInfo = chosen;
    // The new type goes into the media info before the settings procedure runs, because the
    // procedure is handed that same object.
    mFileMediaInfo->setFileTypeID(chosen->mFileTypeID);
    getFileSettingsUseCurrent(false, false);
    // The codec set-up keeps the track's settings when the new file type takes the same codec.
    // Emptying them here makes that codec start afresh under the new file type.
    mAudioTrackMediaInfo->setCodecSettings(CData());
    if (mFileTypeSettingsButton != nullptr)
        mFileTypeSettingsButton->setEnabled(chosen->mSettingsProc != nullptr);
    setupAudioCodecPopUpButton();
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
    // Sent once, after the dependent values have settled, so that the listener does not see a new
    // file type with the old codec.
    sendChanged();
}

void MediaFileFormatUIHelper::codecChanged()
{
    AssertNotNil(mCurrentFileInfo);
    int index = (mCodecPopUpButton != nullptr) ? sSelectedIndex(*mCodecPopUpButton) : -1;
    AssertFailIf((index < 0) ||
                 (static_cast<UInt32>(index) >= CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*mCurrentFileInfo)));
    const CAudioCodecEncodingSettings* chosen =
            CMediaFileRegistry::getAudioCodecEncodingSettingsAtIndex(*mCurrentFileInfo, static_cast<UInt32>(index));
    // As with the file type, picking the current codec again keeps its settings and sends no
    // notice.
    if (chosen == mCurrentAudioCodecEncodingSettings)
        return;

    mCurrentAudioCodecEncodingSettings = chosen;
    // The codec's ID is stored before its settings are rebuilt, since the settings procedure
    // receives the track and may read the ID from it.
    mAudioTrackMediaInfo->setCodecTypeID(chosen->mCodecID);
    getAudioCodecSettingsUseCurrent(false, false);
    if (mCodecSettingsButton != nullptr)
        mCodecSettingsButton->setEnabled(chosen->mSettingsProc != nullptr);
    // The lists come from the codec, so they are refilled in full. A depth, rate or channel map
    // that the new codec does not offer is replaced on the way.
    setupAudioBitsPopUpButton();
    setupAudioSampleRatePopUpButton();
    setupAudioChannelsPopUpButton();
    sendChanged();
}

void MediaFileFormatUIHelper::bitDepthChanged()
{
    // The action was queued, so the pop-up already holds the new choice and its tag can be read
    // from the selection.
    mAudioTrackMediaInfo->setBitDepth(static_cast<UInt8>(sSelectedTag(mBitDepthPopUpButton)));
    makeTrackLegalAndShow();
    sendChanged();
}

void MediaFileFormatUIHelper::channelsChanged()
{
    mAudioTrackMediaInfo->setChannels(static_cast<UInt16>(sSelectedTag(mChannelsPopUpButton)));
    makeTrackLegalAndShow();
    sendChanged();
}

void MediaFileFormatUIHelper::sampleRateChanged(QAction& item)
{
    // The tag is read from the item that was triggered, which may lie in a submenu, where the
    // top-level selection would not tell the rate.
    int tag = NSMenuItemAdditions::getTag(item);
    // Choosing the other item changes nothing in the track yet; the new rate is set when the sheet
    // is confirmed.
    if (tag == kOtherSampleRateTag) {
        loadResourcesIfNotLoaded();
        QWidget* window = nullptr;
        for (QWidget* outlet : std::initializer_list<QWidget*>{mFileTypePopUpButton, mCodecPopUpButton,
                                                              mBitDepthPopUpButton, mSampleRatePopUpButton,
                                                              mChannelsPopUpButton}) {
            // The window is taken from the first pop-up that exists, as a window need not have all
            // of them.
            if ((window == nullptr) && (outlet != nullptr))
                window = outlet->window();
        }
        // loadResourcesIfNotLoaded() builds the sheet only along with the menus. If the sheet has
        // since been deleted with its window, it has to be made again here, before its fields are
        // used.
        buildSampleRateOtherSheet();
        mSampleRateOtherSampleRateTextField->setText(
                QString::number(static_cast<int>(mAudioTrackMediaInfo->getSampleRate(false))));
        // textChanged is sent only when the text differs. The codec, and with it the highest rate
        // allowed, may have changed while the text stayed the same, so the message and the OK
        // button are brought up to date by hand.
        controlTextDidChange();
        // A window that shows another sheet keeps it: the choice goes back to the rate as it is.
        if ((window == nullptr) || WindowSheets::hasSheet(window)) {
            // The sheet is not showing yet, so this only resets the selection and the note; ending
            // the sheet returns at once.
            sampleRateOtherSheetCancel();
            return;
        }
        // The flags are passed along because setParent() with a parent alone resets them, and the
        // dialog would become a plain child widget inside the window.
        mSampleRateOtherSheet->setParent(window, mSampleRateOtherSheet->windowFlags());
        WindowSheets::openSheet(window, mSampleRateOtherSheet);
        return;
    }
    // A relative choice is stored as its code: picking the 24/25 item puts -1 into the track as
    // its sample rate.
    mAudioTrackMediaInfo->setSampleRate(static_cast<Float32>(tag));
    makeTrackLegalAndShow();
    sendChanged();
}

// The codec may move a choice to one it takes: each pop-up then shows what the track holds, refilled only when
// that value is not listed.
void MediaFileFormatUIHelper::makeTrackLegalAndShow()
{
    AssertNotNil(mCurrentAudioCodecEncodingSettings);
    // Changing one value can make another illegal for this codec, so the whole track is adjusted
    // first and all three pop-ups are brought in line afterwards.
    CAudioCodec::makeLegal(*mCurrentAudioCodecEncodingSettings, *mAudioTrackMediaInfo);
    selectTrackValue(mBitDepthPopUpButton, mAudioTrackMediaInfo->getBitDepth(),
                     &MediaFileFormatUIHelper::setupAudioBitsPopUpButton);
    selectTrackValue(mChannelsPopUpButton, mAudioTrackMediaInfo->getChannels(),
                     &MediaFileFormatUIHelper::setupAudioChannelsPopUpButton);
    int rate = static_cast<int>(mAudioTrackMediaInfo->getSampleRate(false));
    if (!selectSampleRateItem(rate) && (mSampleRatePopUpButton != nullptr)) {
        // An unlisted rate is shown as the other item where the codec takes such rates, which
        // leaves the track's rate alone. Otherwise the pop-up is filled again, and that may
        // replace the rate with the first item's.
        if (mCurrentAudioCodecEncodingSettings->mAllowsOtherSampleRate)
            NSPopUpButtonAdditions::selectItemDeepWithTag(*mSampleRatePopUpButton, kOtherSampleRateTag);
        else
            setupAudioSampleRatePopUpButton();
    }
    updateSampleRateTextField();
}

// The refill is one of the set-up methods. It runs only when the tag is not found, and it may then
// write its first item's value into the track.
void MediaFileFormatUIHelper::selectTrackValue(PopUpButton* button, int tag, void (MediaFileFormatUIHelper::*refill)())
{
    if ((button != nullptr) && !NSPopUpButtonAdditions::selectItemDeepWithTag(*button, tag))
        (this->*refill)();
}

// Settings procedures

void MediaFileFormatUIHelper::getFileSettingsUseCurrent(bool useCurrent, bool displayUI)
{
    // Emptied before the early return, so that a file type without a settings procedure does not
    // inherit the settings of the one before.
    if (!useCurrent)
        mFileMediaInfo->setFileSettings(CData());
    if ((mCurrentFileInfo == nullptr) || (mCurrentFileInfo->mSettingsProc == nullptr))
        return;

    // File settings concern no track, so the second field is null; the codec's counterpart passes
    // the track as well.
    SMediaFormatSettingsUIInfo info{mFileMediaInfo, nullptr};
    mCurrentFileInfo->mSettingsProc(&info, displayUI ? SMediaFormatSettingsUIInfo::kModeShowWindow
                                                     : SMediaFormatSettingsUIInfo::kModeStore);
}

void MediaFileFormatUIHelper::getAudioCodecSettingsUseCurrent(bool useCurrent, bool displayUI)
{
    // Same order as for the file settings: the old data goes even when the codec has no procedure
    // to fill in new data.
    if (!useCurrent)
        mAudioTrackMediaInfo->setCodecSettings(CData());
    if ((mCurrentAudioCodecEncodingSettings == nullptr) || (mCurrentAudioCodecEncodingSettings->mSettingsProc == nullptr))
        return;

    SMediaFormatSettingsUIInfo info{mFileMediaInfo, mAudioTrackMediaInfo};
    mCurrentAudioCodecEncodingSettings->mSettingsProc(&info, displayUI ? SMediaFormatSettingsUIInfo::kModeShowWindow
                                                                       : SMediaFormatSettingsUIInfo::kModeStore);
}

void MediaFileFormatUIHelper::fileTypeSettings()
{
    // The current settings are kept, so that the window can start from them. The listener is
    // notified afterwards whether or not anything changed.
    getFileSettingsUseCurrent(true, true);
    sendChanged();
}

void MediaFileFormatUIHelper::codecSettings()
{
    getAudioCodecSettingsUseCurrent(true, true);
    sendChanged();
}

// Resources

void MediaFileFormatUIHelper::loadResourcesIfNotLoaded()
{
    // The template menus are made together, so this one pointer stands for all of them. A new
    // template must be created inside this block, or the test would not cover it.
    if (mBitsUnchangedMenu == nullptr) {
        mBitsUnchangedMenu = std::make_unique<QMenu>();
        sAddTaggedItem(*mBitsUnchangedMenu, sLocalized("unchangedItemTitle"), kUnchangedTag);
        mSampleRateUnchangedMenu = std::make_unique<QMenu>();
        sAddTaggedItem(*mSampleRateUnchangedMenu, sLocalized("unchangedItemTitle"), kUnchangedTag);
        mChannelsUnchangedMenu = std::make_unique<QMenu>();
        sAddTaggedItem(*mChannelsUnchangedMenu, sLocalized("unchangedItemTitle"), kUnchangedTag);
        mSampleRatePullUpDownStandardMenu = std::make_unique<QMenu>();
        sAddSubmenu(*mSampleRatePullUpDownStandardMenu, "pullDownMenuTitle", {&kPullDownStandardTags});
        sAddSubmenu(*mSampleRatePullUpDownStandardMenu, "pullUpMenuTitle", {&kPullUpStandardTags});
        mSampleRatePullUpDownExtendedMenu = std::make_unique<QMenu>();
        sAddSubmenu(*mSampleRatePullUpDownExtendedMenu, "pullDownMenuTitle",
                    {&kPullDownStandardTags, &kPullDownExtendedTags});
        sAddSubmenu(*mSampleRatePullUpDownExtendedMenu, "pullUpMenuTitle", {&kPullUpStandardTags, &kPullUpExtendedTags});
        mSampleRateOtherMenu = std::make_unique<QMenu>();
        sAddTaggedItem(*mSampleRateOtherMenu, sLocalized("otherItemTitle"), kOtherSampleRateTag);
        buildSampleRateOtherSheet();
    }
    // A separate flag marks the string as loaded, so that an empty text does not cause a new
    // lookup each time.
    if (!mHasAdjustSourceString) {
        mAdjustSourceString = sLocalized("adjustSourceText");
        mHasAdjustSourceString = true;
    }
}

// Made again only when the window it opened on went away with it.
void MediaFileFormatUIHelper::buildSampleRateOtherSheet()
{
    if (mSampleRateOtherSheet != nullptr)
        return;

    auto* sheet = new QDialog(nullptr, Qt::Dialog);
    sheet->setObjectName(QStringLiteral("sampleRateOtherSheet"));
    sheet->setWindowTitle(sLocalized("otherSampleRateSheetTitle"));
    auto* prompt = new QLabel(sLocalized("otherSampleRatePrompt"), sheet);
    mSampleRateOtherSampleRateTextField = new QLineEdit(sheet);
    mSampleRateOtherSampleRateTextField->setObjectName(QStringLiteral("sampleRateOtherSampleRateTextField"));
    mSampleRateOtherMessageTextField = new QLabel(sheet);
    mSampleRateOtherMessageTextField->setObjectName(QStringLiteral("sampleRateOtherMessageTextField"));
    auto* cancel = new QPushButton(sLocalized("cancelButtonTitle"), sheet);
    cancel->setObjectName(QStringLiteral("sampleRateOtherCancelButton"));
    mSampleRateOtherOKButton = new QPushButton(sLocalized("okButtonTitle"), sheet);
    mSampleRateOtherOKButton->setObjectName(QStringLiteral("sampleRateOtherOKButton"));
    mSampleRateOtherOKButton->setDefault(true);

    auto* field = new QHBoxLayout;
    field->addWidget(mSampleRateOtherSampleRateTextField);
    field->addWidget(new QLabel(sLocalized("hertzUnit"), sheet));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(mSampleRateOtherOKButton);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(prompt);
    layout->addLayout(field);
    layout->addWidget(mSampleRateOtherMessageTextField);
    layout->addLayout(buttons);

    // Runs on each edit, so the OK button and the message follow the text while it is typed.
    QObject::connect(mSampleRateOtherSampleRateTextField, &QLineEdit::textChanged, this,
                     [this] { controlTextDidChange(); });
    QObject::connect(mSampleRateOtherOKButton, &QPushButton::clicked, this, [this] { sampleRateOtherSheetOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { sampleRateOtherSheetCancel(); });
    // Escape and the close box cancel.
    QObject::connect(sheet, &QDialog::rejected, this, [this] {
        // done(0) also sends rejected, so a cancel from the button would come back here. The flag
        // is set during that call and stops the second cancel.
        if (!mIsEndingSheet)
            sampleRateOtherSheetCancel();
    });
    mSampleRateOtherSheet = sheet;
}

// The other-sample-rate sheet

bool MediaFileFormatUIHelper::isOtherSampleRateAcceptable(SInt64 value) const
{
    bool allowsHigh = (mCurrentAudioCodecEncodingSettings != nullptr) &&
            mCurrentAudioCodecEncodingSettings->mAllowsHighSampleRates;
    // 65535 passes for any codec, 65536 only for one that takes high rates. The lower bound
    // refuses 0 and also the negative numbers, so a relative code cannot be typed in as a rate.
    return (value >= 1) && ((value < kFirstHighSampleRate) || allowsHigh);
}

void MediaFileFormatUIHelper::controlTextDidChange()
{
    SInt64 value = 0;
    bool acceptable = sParseWholeNumber(mSampleRateOtherSampleRateTextField->text(), value) &&
            isOtherSampleRateAcceptable(value);
    bool allowsHigh = (mCurrentAudioCodecEncodingSettings != nullptr) &&
            mCurrentAudioCodecEncodingSettings->mAllowsHighSampleRates;
    // The text is chosen whether or not it is needed, so that it already fits the codec when the
    // next edit makes it visible.
    mSampleRateOtherMessageTextField->setText(
            sLocalized(allowsHigh ? "otherSampleRateHighMessage" : "otherSampleRateMessage"));
    mSampleRateOtherMessageTextField->setHidden(acceptable);
    mSampleRateOtherOKButton->setEnabled(acceptable);
}

void MediaFileFormatUIHelper::sampleRateOtherSheetOK()
{
    SInt64 value = 0;
    // The same test that enables the button is made again here, so a value that fails it does not
    // reach the track even if this method is called in another way.
    if (!sParseWholeNumber(mSampleRateOtherSampleRateTextField->text(), value) || !isOtherSampleRateAcceptable(value))
        return;

    mAudioTrackMediaInfo->setSampleRate(static_cast<Float32>(value));
    // The codec may still move the typed rate to one it takes, so the pop-up and the note are
    // updated from the track and not from the text.
    makeTrackLegalAndShow();
    sendChanged();
    endSampleRateOtherSheet(1);
}

void MediaFileFormatUIHelper::sampleRateOtherSheetCancel()
{
    // The track was not touched while the sheet was open, so its rate is still the one from before
    // and the pop-up can be set back from it.
    selectSampleRateItem(static_cast<int>(mAudioTrackMediaInfo->getSampleRate(false)));
    updateSampleRateTextField();
    endSampleRateOtherSheet(0);
}

void MediaFileFormatUIHelper::endSampleRateOtherSheet(int returnCode)
{
    // Escape hides the dialog before rejected is sent, so the cancel that follows finds it no
    // longer visible and stops here. The flag covers the other way in, a call made while done() is
    // still running.
    if ((mSampleRateOtherSheet == nullptr) || !mSampleRateOtherSheet->isVisible() || mIsEndingSheet)
        return;
    mIsEndingSheet = true;
    mSampleRateOtherSheet->done(returnCode);
    mIsEndingSheet = false;
}
