/*
 * Builds a grid of title and value labels and refills the values for the asset being imported. The
 * constructor makes the rows once through addRow(), which hands back each value label; after that
 * update() only changes texts. A null asset, an asset without files and an asset outside a library
 * each have their own texts. applyImporterPreferences() changes only which rows can be seen, not
 * what update() writes to them.
 */
#include "ImportAssetFields.h"

#include "CAudioDisplaySettings.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileRegistry.h"
#include "CPreferences.h"
#include "CTimeInfo.h"
#include "ImportedAssetTexts.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr const char* kStringsTable = "ImportUpdateFoldersFilesToDatabaseUI";
constexpr int kValueWidth = 360;
constexpr int kRowPadding = 4;

void sSet(QLabel* field, const CString& text)
{
    field->setText(PaneTexts::toQString(text));
}

QLabel* sLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Names from disk may hold markup-like text or line breaks: shown as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Null both for a missing asset and for one with no files; update() tells the two apart by testing
// the asset itself.
CFileMediaInfo* sFirstFile(CMediaAsset* asset)
{
    return ((asset != nullptr) && (asset->getFileMediaInfoCount() > 0)) ? asset->getFileMediaInfoAtIndex(0)
                                                                        : nullptr;
}

} // namespace

ImportAssetFields::ImportAssetFields(QWidget* parent) :
        QWidget(parent)
{
    setObjectName("importAssetFields");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of these calls is the order on screen, as addRow() puts each row below the last.
    mFileFilenameTextField = addRow("fileFilenameTitle");
    mFileFileTypeTextField = addRow("fileFileTypeTitle");
    mFileDurationTextField = addRow("fileDurationTitle");
    mAudioCodecTypeTextField = addRow("audioCodecTypeTitle");
    mAudioBitDepthTextField = addRow("audioBitDepthTitle");
    mAudioSampleRateTextField = addRow("audioSampleRateTitle");
    mAudioChannelsTextField = addRow("audioChannelsTitle");
    mVideoCodecTypeTextField = addRow("videoCodecTypeTitle");
    mVideoFrameSizeTextField = addRow("videoFrameSizeTitle");
    mVideoFramerateTextField = addRow("videoFramerateTitle");
    mDatabaseLibraryTextField = addRow("databaseLibraryTitle");
    // Only the two rows that can be hidden keep their title label too; hiding the value alone
    // would leave the title standing.
    mDatabaseDiscTrackIndexTextField = addRow("databaseDiscTrackIndexTitle", &mDatabaseDiscTrackIndexTitleTextField);
    mDatabaseSpotlightCommentsTextField =
            addRow("databaseSpotlightCommentsTitle", &mDatabaseSpotlightCommentsTitleTextField);
}

// Each key must end in the five letters "Title", because the object names are cut from it:
// "fileFilenameTitle" gives the value label "fileFilenameTextField" and the title label
// "fileFilenameTitleTextField". Both labels belong to this widget as their parent. The title label
// goes out only when a pointer is given.
QLabel* ImportAssetFields::addRow(const char* titleKey, QLabel** title)
{
    auto* layout = static_cast<QGridLayout*>(this->layout());
    // QGridLayout counts one row even when empty, so the first pair lands in row 1 and each later
    // one a row further down.
    int row = layout->rowCount();
    QLabel* titleLabel = sLabel(PaneTexts::toQString(StringsTable::getLocalizedString(CString(kStringsTable),
                                                                                       CString(titleKey))),
                                this);
    titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* value = sLabel(QString(), this);
    // A fixed size keeps each new text from laying the window out again: thousands come in a second.
    value->setFixedSize(kValueWidth, value->fontMetrics().height() + kRowPadding);
    std::string name(titleKey);
    value->setObjectName(QString::fromStdString(name.substr(0, name.size() - 5) + "TextField"));
    titleLabel->setObjectName(QString::fromStdString(name + "TextField"));
    layout->addWidget(titleLabel, row, 0);
    layout->addWidget(value, row, 1);
    if (title != nullptr)
        *title = titleLabel;
    return value;
}

// A stored value of exactly 1 shows a row; any other value hides it, title and value together. The
// preferences are read only here, so a later change needs another call.
void ImportAssetFields::applyImporterPreferences()
{
    bool decodesFilenames = CPreferences::getUInt32(kImporterDecodeFilenameFlagPref, CString::mEmpty) == 1;
    bool readsComments = CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1;
    mDatabaseDiscTrackIndexTitleTextField->setVisible(decodesFilenames);
    mDatabaseDiscTrackIndexTextField->setVisible(decodesFilenames);
    mDatabaseSpotlightCommentsTitleTextField->setVisible(readsComments);
    mDatabaseSpotlightCommentsTextField->setVisible(readsComments);
}

void ImportAssetFields::update(CMediaAsset* asset, const CString& textWithoutAsset)
{
    CFileMediaInfo* file = sFirstFile(asset);
    if (asset == nullptr) {
        sSet(mFileFilenameTextField, textWithoutAsset);
        mFileDurationTextField->clear();
        mFileFileTypeTextField->clear();
    } else {
        // An asset without a file still shows its duration, but a fixed notice takes the place of
        // its name and the type stays empty. With several files, the type comes from the first one
        // alone.
        sSet(mFileFilenameTextField, (file != nullptr) ? asset->getFilenamesAsString()
                                                       : CString("**needs to be ripped from CD**"));
        UInt32 timeFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(),
                                                                            0);
        sSet(mFileDurationTextField, asset->getDuration().getTimeString(timeFlags));
        sSet(mFileFileTypeTextField, (file != nullptr) ? CMediaFileRegistry::getFileTypeNameForID(file->getFileTypeID())
                                                       : CString::mEmpty);
    }
    // Called for a null asset too, so that the texts of the asset before do not stay on screen.
    updateTrackFields(asset);
    CMediaAssetLibrary* library = (asset != nullptr) ? asset->getMediaAssetLibrary() : nullptr;
    sSet(mDatabaseLibraryTextField,
         (library != nullptr) ? library->getTreePath(nullptr, false, CString::mEmpty) : CString::mEmpty);
    sSet(mDatabaseDiscTrackIndexTextField, (asset != nullptr) ? asset->getString('DBdt') : CString::mEmpty);
    sSet(mDatabaseSpotlightCommentsTextField, (asset != nullptr) ? asset->getString('FlFC') : CString::mEmpty);
}

void ImportAssetFields::updateTrackFields(CMediaAsset* asset)
{
    SImportedAssetTrackTexts texts(asset);
    sSet(mAudioCodecTypeTextField, texts.mAudioCodec);
    sSet(mAudioBitDepthTextField, texts.mAudioBitDepth);
    sSet(mAudioSampleRateTextField, texts.mAudioSampleRate);
    sSet(mAudioChannelsTextField, texts.mAudioChannels);
    sSet(mVideoCodecTypeTextField, texts.mVideoCodec);
    sSet(mVideoFrameSizeTextField, texts.mVideoFrameSize);
    sSet(mVideoFramerateTextField, texts.mVideoFrameRate);
}
