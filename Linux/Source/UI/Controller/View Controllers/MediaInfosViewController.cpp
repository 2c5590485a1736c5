/*
 * Switches a stacked layout between views built once in the constructor, according to the type IDs
 * of the selected media infos. A new selection first picks the view, is then handed to it, and
 * only then is the view refreshed. Later refreshes go to the current view alone, which is non-null
 * once the constructor has run. Reveal requests from the assets view pass through to the listener.
 * The registry arrives separately, and until then the track views' fields stay empty.
 */
#include "MediaInfosViewController.h"

#include "CDictionaryX.h"
#include "CLogServices.h"
#include "CMediaInfo.h"
#include "CNotificationCenter.h"
#include "CString.h"
#include "MediaInfoMediaAssetsPaneView.h"
#include "MediaInfosPreferences.h"
#include "StringsTable.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

MediaInfosViewController::MediaInfosViewController(QWidget* parent) : mView(new QWidget(parent))
{
    if (parent == nullptr)
        mOwnedView.reset(mView);
    mView->setObjectName(QStringLiteral("mediaInfosView"));
    // A short tab area scrolls the shown view rather than squeezing its rows below their height.
    auto* scrollArea = new QScrollArea(mView);
    scrollArea->setObjectName(QStringLiteral("mediaInfosScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the content fill a larger area; scroll bars appear only once the area is smaller than
    // the content's minimum size.
    scrollArea->setWidgetResizable(true);
    auto* content = new QWidget();
    // Must exist before the makeFixedView calls below, which take the parent of their views from
    // this layout.
    mLayout = new QStackedLayout(content);
    // The scroll area takes ownership of the content, which is why it was created without a
    // parent.
    scrollArea->setWidget(content);
    auto* layout = new QVBoxLayout(mView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea);
    mMediaInfoNoSelectionView = makeFixedView("noSelection", "mediaInfoNoSelectionView");
    mMediaInfoVariedSelectionView = makeFixedView("variedSelection", "mediaInfoVariedSelectionView");
    mMediaInfoAudioTracksView = new MediaInfoAudioTracksView(content);
    mMediaInfoAudioTracksView->setObjectName(QStringLiteral("mediaInfoAudioTracksView"));
    mMediaInfoVideoTracksView = new MediaInfoVideoTracksView(content);
    mMediaInfoVideoTracksView->setObjectName(QStringLiteral("mediaInfoVideoTracksView"));
    mMediaInfoMediaAssetsView = new MediaInfoMediaAssetsView(content);
    for (QWidget* view : std::initializer_list<QWidget*>{mMediaInfoNoSelectionView, mMediaInfoVariedSelectionView,
                                                         mMediaInfoAudioTracksView, mMediaInfoVideoTracksView,
                                                         mMediaInfoMediaAssetsView})
        mLayout->addWidget(view);
    mMediaInfoMediaAssetsView->setListener(this);
    // Goes through the normal selection path with an empty array, which also gives
    // mCurrentMediaInfoView its first value; currentMediaInfosUpdated uses that pointer without a
    // check.
    setMediaInfos(TPtrArray<CMediaInfo*>());
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard,
            MediaInfosPreferences::getPreferencesWereUpdatedNotificationName());
    (void) sGetMediaInfosMultipleValuesText();
}

MediaInfosViewController::~MediaInfosViewController()
{
    // Ends the constructor's registration, so that the shared center does not call a destroyed
    // controller.
    unregisterNotificationObserverForNotificationCenter(CNotificationCenter::mStandard);
}

MediaInfoView* MediaInfosViewController::makeFixedView(const char* textKey, const char* name)
{
    // The parent is the stacked layout's content widget; the constructor adds the view to the
    // stack afterwards, together with the others.
    auto* view = new MediaInfoView(mLayout->parentWidget());
    view->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(QString::fromUtf8(StringsTable::getLocalizedString(CString("MediaInfosView"),
            CString(textKey)).getCString().getBytes()), view);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return view;
}

void MediaInfosViewController::setupWithQFMetadataRegistry(const CQFMetadataRegistry* registry,
        const TPtrArray<const SMetadataFamily*>& metadataFamilies, UInt32 options)
{
    mMediaInfoAudioTracksView->setupWithQFMetadataRegistry(registry);
    mMediaInfoVideoTracksView->setupWithQFMetadataRegistry(registry);
    mMediaInfoMediaAssetsView->setupWithQFMetadataRegistry(registry, metadataFamilies, options);
}

void MediaInfosViewController::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    // An empty selection skips the block below and keeps this default.
    MediaInfoView* view = mMediaInfoNoSelectionView;
    if (mediaInfos.getCount() != 0) {
        UInt32 typeID = mediaInfos.getItemAt(0)->getTypeID();
        bool varied = false;
        // Each element is compared with the first, so a single element is never varied. With types
        // 'CAMI', 'CAMI', 'CVMI' the flag becomes true at i = 2, and the "or" would keep it true
        // for further elements.
        for (UInt32 i = 1; i < mediaInfos.getCount(); i++)
            varied = varied || (mediaInfos.getItemAt(i)->getTypeID() != typeID);
        if (varied)
            view = mMediaInfoVariedSelectionView;
        else if (typeID == 'CAMI')
            view = mMediaInfoAudioTracksView;
        else if (typeID == 'CVMI')
            view = mMediaInfoVideoTracksView;
        else if (typeID == 'MeAs')
            view = mMediaInfoMediaAssetsView;
        else {
            CLogServices::logErrorText(CString("Unknown media type ") +
                    CString(typeID, CString::EOSTypeForm::kQuoted));
            return;
        }
    }
    // Only the switch depends on a change of view. The infos are handed over below in either case,
    // because another selection of the same kind must still replace the old one.
    if (view != mCurrentMediaInfoView) {
        mCurrentMediaInfoView = view;
        mLayout->setCurrentWidget(view);
    }
    view->setMediaInfos(mediaInfos);
    // Has to follow setMediaInfos, since the track views read their values from the infos stored
    // there; for the two fixed views both calls do nothing.
    view->currentMediaInfosUpdated();
}

void MediaInfosViewController::currentMediaInfosUpdated()
{
    mCurrentMediaInfoView->currentMediaInfosUpdated();
}

CDictionaryX MediaInfosViewController::getUISettings() const
{
    return CDictionaryX();
}

void MediaInfosViewController::setUISettings(const CDictionaryX&)
{
}

void MediaInfosViewController::preferencesWereUpdated()
{
    // Reaches every observer of the shared center rather than one controller, so it needs no
    // instance.
    MediaInfosPreferences::postPreferencesWereUpdated();
}

bool MediaInfosViewController::mediaInfoMediaAssetsViewValidateRevealInFinder(MediaInfoMediaAssetsView&)
{
    // Without a listener there is nobody to carry out the command, so the answer is false.
    return (mListener != nullptr) && mListener->mediaInfosViewControllerValidateRevealInFinder(*this);
}

void MediaInfosViewController::mediaInfoMediaAssetsViewRevealInFinder(MediaInfoMediaAssetsView&)
{
    if (mListener != nullptr)
        mListener->mediaInfosViewControllerRevealInFinder(*this);
}

void MediaInfosViewController::handleNotificationWithName(const CString&, const void*, const CDictionary&)
{
}
