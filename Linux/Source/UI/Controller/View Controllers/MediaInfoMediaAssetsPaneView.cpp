/*
 * Builds the forms of the general and track panes and fills their labels with the text the shown
 * assets or tracks have in common. Each update turns the records into a list of value providers,
 * the assets themselves or the tracks at one index, and hands it with the registry to the pane's
 * fields. The library rows and the comments field are filled separately, as they need rules for
 * differing values. Typed comments leave through a callback, so nothing here writes to an asset.
 */
#include "MediaInfoMediaAssetsPaneView.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CString.h"
#include "CVideoTrackMediaInfo.h"
#include "LayoutViews.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const CString kTable("MediaInfosView");

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

QString sLocalized(const char* key)
{
    return sQString(StringsTable::getLocalizedString(kTable, CString(key)));
}

// Adds one row and returns its value label; the title label is handed back through the reference
// with no text, so the caller has to set it. Plain text format keeps a value holding markup
// characters from being rendered as rich text.
QLabel* sAddTextField(QWidget* parent, QFormLayout* layout, QLabel*& title, const char* name)
{
    title = new QLabel(parent);
    auto* field = new QLabel(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setTextFormat(Qt::PlainText);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(title, field);
    return field;
}

// The tracks at the index of the records' first files; someLack tells whether a record has no such track.
template <typename FCount, typename FTrack>
TPtrArray<const CMetadataValueProvider*> sCollectTracks(const MediaInfoMediaAssetInfos& infos, UInt32 index,
                                                        FCount count, FTrack track, bool& someLack)
{
    // A count is 0 when the record has no file, so the comparison with the index also guards the
    // dereference of the file pointer. With index 1 and counts 2, 1 and 0, one track is collected
    // and someLack becomes true; without records the list is empty and someLack stays false.
    TPtrArray<const CMetadataValueProvider*> tracks;
    someLack = false;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos) {
        if (count(info) > index)
            tracks.add(track(*info.getRepresentativeFileMediaInfo(), index));
        else
            someLack = true;
    }
    return tracks;
}

} // namespace

// The text is looked up at the first call, not during static initialisation, and the returned
// reference stays valid afterwards.
const CString& sGetMediaInfosMultipleValuesText()
{
    static const CString text = StringsTable::getLocalizedString(kTable, CString("multipleValues"));
    return text;
}

MediaInfoMediaAssetsPaneView::MediaInfoMediaAssetsPaneView(QWidget* parent) : QWidget(parent)
{
}

// General pane

MediaInfoMediaAssetsGeneralPaneView::MediaInfoMediaAssetsGeneralPaneView(QWidget* parent) :
        MediaInfoMediaAssetsPaneView(parent)
{
    setObjectName(QStringLiteral("mediaInfoMediaAssetsGeneralPaneView"));
    auto* layout = new QFormLayout(this);
    mLibraryTextField = sAddTextField(this, layout, mLibraryTitleTextField, "libraryTextField");
    mLibraryTitleTextField->setObjectName(QStringLiteral("libraryTitleTextField"));
    mLibraryPathTitleTextField = new QLabel(this);
    mLibraryPathTitleTextField->setObjectName(QStringLiteral("libraryPathTitleTextField"));
    // The path control and the plain path label share one form cell with equal stretch;
    // updateLibrary shows one and hides the other, so the visible one takes the free width beside
    // the button.
    auto* pathRow = new QWidget(this);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    mLibraryPathControl = new QFPathControl(pathRow);
    mLibraryPathControl->setObjectName(QStringLiteral("libraryPathControl"));
    mLibraryPathTextField = new QLabel(pathRow);
    mLibraryPathTextField->setObjectName(QStringLiteral("libraryPathTextField"));
    mLibraryPathTextField->setTextFormat(Qt::PlainText);
    mRevealInFinderButton = new QPushButton(sLocalized("revealInFinderButtonTitle"), pathRow);
    mRevealInFinderButton->setObjectName(QStringLiteral("revealInFinderButton"));
    pathLayout->addWidget(mLibraryPathControl, 1);
    pathLayout->addWidget(mLibraryPathTextField, 1);
    pathLayout->addWidget(mRevealInFinderButton);
    layout->addRow(mLibraryPathTitleTextField, pathRow);
    mFields.addFields(this, layout, {{'FlNm', "filenamesTextField"}, {'FlTy', "fileTypeTextField"},
                                     {'Dura', "durationTextField"}, {'BtRt', "bitrateTextField"},
                                     {'FIda', "dataForkSizeTextField"}, {'FIrs', "resourceForkSizeTextField"},
                                     {'FlCD', "creationDateTextField"}, {'FlMD', "modificationDateTextField"}});
    mSpotlightCommentsTextField = new QLineEdit(this);
    mSpotlightCommentsTextField->setObjectName(QStringLiteral("spotlightCommentsTextField"));
    // The field's events pass through eventFilter first, which is how the focus change is seen
    // before the user can type.
    mSpotlightCommentsTextField->installEventFilter(this);
    layout->addRow(sLocalized("spotlightCommentsTitle"), mSpotlightCommentsTextField);
    // textEdited fires for user edits only, not for setText, so filling the field during an update
    // or swapping its text on focus does not write comments back into the assets.
    QObject::connect(mSpotlightCommentsTextField, &QLineEdit::textEdited, this,
                     [this](const QString& text) { mCommentsEditedProc(text); });
    // Runs last because it sets the texts of the two title labels created above, which are empty
    // until then.
    setDisplayOptions(0);
}

// Options 0 and 2 leave bit 0 clear and choose the library titles, option 1 the folder titles.
// Only the titles change at once; the library's name follows the new mode at the next
// updateLibrary.
void MediaInfoMediaAssetsGeneralPaneView::setDisplayOptions(UInt32 options)
{
    mShowMediaAssetLibrary = (options & 1) == 0;
    mLibraryTitleTextField->setText(sLocalized(mShowMediaAssetLibrary ? "showMediaAssetLibraryLibraryTitle" :
            "showMediaAssetFolderLibraryTitle"));
    mLibraryPathTitleTextField->setText(sLocalized(mShowMediaAssetLibrary ? "showMediaAssetLibraryLibraryPathTitle" :
            "showMediaAssetFolderLibraryPathTitle"));
}

void MediaInfoMediaAssetsGeneralPaneView::updateLibrary(const MediaInfoMediaAssetInfos& infos)
{
    // The first asset's library is the reference the others are compared with. An empty list gives
    // null and counts as one library, so the fields are cleared; a mix of assets with and without
    // a library counts as differing.
    CMediaAssetLibrary* library = infos.empty() ? nullptr : infos.front().getMediaAsset()->getMediaAssetLibrary();
    bool oneLibrary = true;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos)
        oneLibrary = oneLibrary && (info.getMediaAsset()->getMediaAssetLibrary() == library);
    if (!oneLibrary) {
        QString multiple = sQString(sGetMediaInfosMultipleValuesText());
        mLibraryTextField->setText(multiple);
        mLibraryPathTextField->setText(multiple);
        // A path control can only show a path, so the multiple-values text goes into the label
        // that takes its place.
        mLibraryPathControl->setVisible(false);
        mLibraryPathTextField->setVisible(true);
        return;
    }
    if (library == nullptr) {
        mLibraryTextField->clear();
        mLibraryPathControl->setPath(std::string());
    } else {
        mLibraryTextField->setText(sQString(mShowMediaAssetLibrary ?
                library->getTreePath(nullptr, true, CString("/")) : library->getFolderName()));
        mLibraryPathControl->setPath(std::string(library->getFolderPath().getCString().getBytes()));
    }
    // Undoes the swap that an earlier update with several libraries may have left.
    mLibraryPathControl->setVisible(true);
    mLibraryPathTextField->setVisible(false);
}

void MediaInfoMediaAssetsGeneralPaneView::updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
        const CMetadataRegistry* registry, bool enableRevealInFinder)
{
    updateLibrary(infos);
    TPtrArray<const CMetadataValueProvider*> assets;
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos)
        assets.add(info.getMediaAsset());
    mFields.fill(registry, assets);
    // Without a registry or without this item there is nothing to show, so the field is emptied
    // and the swap on focus is switched off.
    const CMetadataItem* comments = (registry != nullptr) ? registry->getItem('FlFC') : nullptr;
    if (comments != nullptr) {
        // The same item is asked for twice: once for the text to show, once for the first asset's
        // own comment. For the comments "a" and "b" the first call gives the multiple-values text
        // and the second "a", so they count as differing; for "a" and "a" both give "a" and they
        // do not. A single asset never counts as differing.
        QString common = sQString(registry->getCommonValueAsString(*comments, assets, false));
        mFirstComment = sQString(registry->getCommonValueAsString(*comments, assets, true));
        mCommentsDiffer = (assets.getCount() > 1) && (common != mFirstComment);
        mSpotlightCommentsTextField->setText(common);
    } else {
        mCommentsDiffer = false;
        mSpotlightCommentsTextField->clear();
    }
    mRevealInFinderButton->setEnabled(enableRevealInFinder);
}

bool MediaInfoMediaAssetsGeneralPaneView::eventFilter(QObject* watched, QEvent* event)
{
    // Editing a field that shows the multiple-values text starts from the first asset's comment, so that the text
    // is never stored as a comment.
    if ((watched == mSpotlightCommentsTextField) && (event->type() == QEvent::FocusIn) && mCommentsDiffer) {
        // Cleared before the swap so that it happens once per update; otherwise leaving the field
        // and coming back would replace what the user had typed with the first comment again.
        mCommentsDiffer = false;
        mSpotlightCommentsTextField->setText(mFirstComment);
    }
    // The event is passed on, not consumed, so the field still takes the focus in the normal way.
    return MediaInfoMediaAssetsPaneView::eventFilter(watched, event);
}

// Track panes

MediaInfoMediaAssetsTrackPaneView::MediaInfoMediaAssetsTrackPaneView(QWidget* parent,
        const std::vector<MediaInfoFields::SField>& fields, const char* messageFormatKey) :
        MediaInfoMediaAssetsPaneView(parent), mMessageFormatKey(messageFormatKey)
{
    auto* layout = new QFormLayout(this);
    mFields.addFields(this, layout, fields);
    mMessageTextField = new QLabel(this);
    mMessageTextField->setObjectName(QStringLiteral("messageTextField"));
    mMessageTextField->setTextFormat(Qt::PlainText);
    // Added without a title, the message spans both columns below the fields.
    layout->addRow(mMessageTextField);
}

// Fills the fields from the tracks that exist and shows the message when at least one record lacks
// the track. The index counts from 0 but the message from 1, so index 0 is named as track 1. The
// text is set even while hidden, so it matches the current index whenever it appears.
void MediaInfoMediaAssetsTrackPaneView::updateWithTracks(const TPtrArray<const CMetadataValueProvider*>& tracks,
                                                         bool someLack, UInt32 index,
                                                         const CMetadataRegistry* registry)
{
    mFields.fill(registry, tracks);
    mMessageTextField->setVisible(someLack);
    mMessageTextField->setText(sQString(LocalizedFormat::format(
            StringsTable::getLocalizedString(kTable, CString(mMessageFormatKey)), {CString(index + 1)})));
}

MediaInfoMediaAssetsAudioTrackPaneView::MediaInfoMediaAssetsAudioTrackPaneView(QWidget* parent) :
        MediaInfoMediaAssetsTrackPaneView(parent,
                {{'ACdc', "codecTypeTextField"}, {'ABts', "bitDepthTextField"}, {'ARte', "sampleRateTextField"},
                 {'AChn', "channelsTextField"}, {'BtRt', "bitrateTextField"}, {'Dura', "durationTextField"},
                 {'APek', "peakValueTextField"}, {'ARMS', "rmsValueTextField"}},
                "audioTracksMessageFormat")
{
    setObjectName(QStringLiteral("mediaInfoMediaAssetsAudioTrackPaneView"));
}

// The two lambdas are all that ties the shared collection to audio: one gives the count that
// bounds the index, the other fetches the track from the first file. An index beyond each record's
// count leaves no tracks and shows the message.
void MediaInfoMediaAssetsAudioTrackPaneView::updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
        const CMetadataRegistry* registry, UInt32 audioTrackIndex)
{
    bool someLack = false;
    TPtrArray<const CMetadataValueProvider*> tracks = sCollectTracks(infos, audioTrackIndex,
            [](const MediaInfoMediaAssetsViewMediaAssetInfo& info) { return info.getAudioTrackCount(); },
            [](const CFileMediaInfo& file, UInt32 index) { return file.getAudioTrackMediaInfoAtIndex(index); },
            someLack);
    updateWithTracks(tracks, someLack, audioTrackIndex, registry);
}

MediaInfoMediaAssetsVideoTrackPaneView::MediaInfoMediaAssetsVideoTrackPaneView(QWidget* parent) :
        MediaInfoMediaAssetsTrackPaneView(parent,
                {{'VCdc', "codecTypeTextField"}, {'VRte', "framerateTextField"}, {'VSze', "sizeTextField"},
                 {'BtRt', "bitrateTextField"}, {'Dura', "durationTextField"}},
                "videoTracksMessageFormat")
{
    setObjectName(QStringLiteral("mediaInfoMediaAssetsVideoTrackPaneView"));
}

// Works as the audio version does, with the video count and the video track getter; the two must
// be taken from the same kind, since the count is what makes the index valid for the getter.
void MediaInfoMediaAssetsVideoTrackPaneView::updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
        const CMetadataRegistry* registry, UInt32 videoTrackIndex)
{
    bool someLack = false;
    TPtrArray<const CMetadataValueProvider*> tracks = sCollectTracks(infos, videoTrackIndex,
            [](const MediaInfoMediaAssetsViewMediaAssetInfo& info) { return info.getVideoTrackCount(); },
            [](const CFileMediaInfo& file, UInt32 index) { return file.getVideoTrackMediaInfoAtIndex(index); },
            someLack);
    updateWithTracks(tracks, someLack, videoTrackIndex, registry);
}
