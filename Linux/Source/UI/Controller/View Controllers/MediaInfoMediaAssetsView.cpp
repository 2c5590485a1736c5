/*
 * Offers the panes in a pop-up and fills the chosen one from the records of the shown assets. Each
 * menu entry carries a 64-bit key of pane kind and index; a refresh rebuilds the entries, finds
 * the remembered key again and lets popUpButtonChanged decode it, fill the pane and bring it to
 * the front. Registry and families have to be set before the refresh that is to show them. Typed
 * comments run the other way, from the general pane into the assets, with a flag that holds off
 * the refresh they cause.
 */
#include "MediaInfoMediaAssetsView.h"

#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CString.h"
#include "LocalizedFormat.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "StringsTable.h"

#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const CString kTable("MediaInfosView");

// Without arguments the text is returned as it stands and does not go through the formatter.
QString sTitle(const char* key, const std::vector<CString>& arguments = {})
{
    CString text = StringsTable::getLocalizedString(kTable, CString(key));
    if (!arguments.empty())
        text = LocalizedFormat::format(text, arguments);
    return QString::fromUtf8(text.getCString().getBytes());
}

} // namespace

MediaInfoMediaAssetsView::MediaInfoMediaAssetsView(QWidget* parent) : MediaInfoView(parent)
{
    setObjectName(QStringLiteral("mediaInfoMediaAssetsView"));
    auto* layout = new QVBoxLayout(this);
    mPopUpButton = new PopUpButton(this);
    mPopUpButton->setObjectName(QStringLiteral("popUpButton"));
    layout->addWidget(mPopUpButton, 0, Qt::AlignLeft);
    mPaneParentView = new QWidget(this);
    mPaneParentView->setObjectName(QStringLiteral("paneParentView"));
    auto* panes = new QStackedLayout(mPaneParentView);
    mGeneralPaneView = new MediaInfoMediaAssetsGeneralPaneView(mPaneParentView);
    mAudioTrackPaneView = new MediaInfoMediaAssetsAudioTrackPaneView(mPaneParentView);
    mVideoTrackPaneView = new MediaInfoMediaAssetsVideoTrackPaneView(mPaneParentView);
    mMetadataPaneView = new MediaInfoMediaAssetsMetadataPaneView(mPaneParentView);
    // The element type is spelled out because the four pointers have different types, from which a
    // plain braced list could not deduce one.
    for (QWidget* pane : std::initializer_list<QWidget*>{mGeneralPaneView, mAudioTrackPaneView, mVideoTrackPaneView,
                                                         mMetadataPaneView})
        panes->addWidget(pane);
    layout->addWidget(mPaneParentView, 1);
    mGeneralPaneView->mCommentsEditedProc = [this](const QString& text) { controlTextDidChange(text); };
    QObject::connect(mGeneralPaneView->getRevealInFinderButton(), &QPushButton::clicked, this,
                     [this]() { revealInFinder(); });
}

// The general pane's titles change at once, but the menu keeps its old family entries until the
// next currentMediaInfosUpdated.
void MediaInfoMediaAssetsView::setupWithQFMetadataRegistry(const CQFMetadataRegistry* registry,
        const TPtrArray<const SMetadataFamily*>& metadataFamilies, UInt32 options)
{
    mQFMetadataRegistry = registry;
    mMetadataFamilies = metadataFamilies;
    mGeneralPaneView->setDisplayOptions(options);
}

// Replaces the records only; menu and panes follow in currentMediaInfosUpdated. The cast is
// unchecked and the record reads its asset on construction, so an element must be neither null nor
// of another type.
void MediaInfoMediaAssetsView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    mMediaAssetInfosArray.clear();
    for (UInt32 i = 0; i < mediaInfos.getCount(); i++)
        mMediaAssetInfosArray.emplace_back(static_cast<CMediaAsset*>(mediaInfos.getItemAt(i)));
}

// Menu and key array grow together, so the key at position i belongs to the entry at position i;
// the refresh relies on this to turn a found key into a menu item. The entry's handler selects it
// first, because popUpButtonChanged reads the pop-up's selection.
void MediaInfoMediaAssetsView::addPaneItem(const QString& title, UInt64 key)
{
    NSPopUpButtonAdditions::addEnabledItemWithTitle(*mPopUpButton, title, [this](QAction& item) {
        mPopUpButton->selectItem(&item);
        popUpButtonChanged();
    }, QStringLiteral("popUpButtonChanged:"), QKeySequence(), QVariant((qulonglong) key));
    mPaneViewInfosArray.push_back(key);
}

void MediaInfoMediaAssetsView::currentMediaInfosUpdated()
{
    if (mIgnoreUpdate)
        return;
    // The key is copied out before the menu is cleared, since clearing deletes the actions that
    // the menu owns.
    QAction* selected = mPopUpButton->getSelectedItem();
    std::optional<UInt64> remembered;
    if (selected != nullptr)
        remembered = selected->data().toULongLong();

    mAudioTrackCount = 0;
    mVideoTrackCount = 0;
    // Reading each record again and keeping the highest count gives one entry per index that at
    // least one asset has: audio counts of 1, 2 and 0 make two audio entries.
    for (MediaInfoMediaAssetsViewMediaAssetInfo& info : mMediaAssetInfosArray) {
        info.reset();
        mAudioTrackCount = std::max<UInt64>(mAudioTrackCount, info.getAudioTrackCount());
        mVideoTrackCount = std::max<UInt64>(mVideoTrackCount, info.getVideoTrackCount());
    }

    // Deselecting first keeps the pop-up from holding on to an action that the clearing removes.
    mPopUpButton->selectItem(nullptr);
    mPopUpButton->getPopUpMenu().clear();
    mPaneViewInfosArray.clear();
    addPaneItem(sTitle("generalPaneTitle"), makePaneKey(kPaneGeneral, 0));
    for (UInt32 i = 0; i < mAudioTrackCount; i++)
        addPaneItem(sTitle("audioTrackPaneTitleFormat", {CString(i + 1)}), makePaneKey(kPaneAudio, i));
    for (UInt32 i = 0; i < mVideoTrackCount; i++)
        addPaneItem(sTitle("videoTrackPaneTitleFormat", {CString(i + 1)}), makePaneKey(kPaneVideo, i));
    for (UInt32 i = 0; i < mMetadataFamilies.getCount(); i++)
        addPaneItem(PaneTexts::oneLine(mMetadataFamilies[i]->mName), makePaneKey(kPaneMetadata, i));

    QList<QAction*> items = mPopUpButton->getPopUpMenu().actions();
    // No pane key is 0, as each kind is nonzero, so a missing earlier choice is simply not found.
    // Not found means position 0, the general pane: if the third audio track was chosen and the
    // new assets have two at most, the view falls back to it.
    auto found = std::find(mPaneViewInfosArray.begin(), mPaneViewInfosArray.end(), remembered.value_or(0));
    mPopUpButton->selectItem(items[(found != mPaneViewInfosArray.end()) ?
            (qsizetype) (found - mPaneViewInfosArray.begin()) : 0]);
    // Called even when the choice is unchanged, because the pane still has to be filled from the
    // records just read.
    popUpButtonChanged();
}

void MediaInfoMediaAssetsView::showPane(MediaInfoMediaAssetsPaneView* pane)
{
    // The cast holds because the constructor gives this widget a QStackedLayout.
    static_cast<QStackedLayout*>(mPaneParentView->layout())->setCurrentWidget(pane);
}

void MediaInfoMediaAssetsView::popUpButtonChanged()
{
    QAction* selected = mPopUpButton->getSelectedItem();
    if (selected == nullptr)
        return;
    // Reverses makePaneKey: for the second video track the high half is kPaneVideo and the low
    // half 1. Each case fills its pane before showing it, and the hidden panes keep their old
    // contents until they are chosen.
    UInt64 key = selected->data().toULongLong();
    auto index = (UInt32) (key & 0xFFFFFFFF);
    switch ((UInt32) (key >> 32)) {
        case kPaneGeneral:
            // Without a listener the reveal button is disabled; otherwise the listener is asked
            // each time this pane is filled.
            mGeneralPaneView->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mQFMetadataRegistry,
                    (mListener != nullptr) && mListener->mediaInfoMediaAssetsViewValidateRevealInFinder(*this));
            showPane(mGeneralPaneView);
            break;
        case kPaneAudio:
            mAudioTrackPaneView->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mQFMetadataRegistry, index);
            showPane(mAudioTrackPaneView);
            break;
        case kPaneVideo:
            mVideoTrackPaneView->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mQFMetadataRegistry, index);
            showPane(mVideoTrackPaneView);
            break;
        case kPaneMetadata:
            // The index is checked because the families may have been replaced by a shorter list
            // while the menu still has the old entries; the pane then gets a null family.
            mMetadataPaneView->updateWithMediaAssetInfosArray(mMediaAssetInfosArray, mQFMetadataRegistry,
                    (index < mMetadataFamilies.getCount()) ? mMetadataFamilies[index] : nullptr);
            showPane(mMetadataPaneView);
            break;
        default:
            break;
    }
}

void MediaInfoMediaAssetsView::revealInFinder()
{
    if (mListener != nullptr)
        mListener->mediaInfoMediaAssetsViewRevealInFinder(*this);
}

// Stores the whole text in each shown asset and then posts one update for all of them, so
// listeners hear of a keystroke once and after the last asset has its new comment.
void MediaInfoMediaAssetsView::controlTextDidChange(const QString& text)
{
    CString comment(text.toUtf8().constData());
    CMediaAssetArray assets;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : mMediaAssetInfosArray) {
        info.getMediaAsset()->setString('FlFC', comment);
        assets.add(info.getMediaAsset());
    }
    // The refresh that the update causes must not rebuild the pane under the typing user.
    mIgnoreUpdate = true;
    // The flag covers only refreshes that arrive while this call runs, so it has to be set before
    // and cleared right after.
    CMediaAssetArray::sPostMediaAssetsUpdated(assets, this);
    mIgnoreUpdate = false;
}
