/*
 * Builds the sheet that compares a source's format with the destination format that was refused,
 * and lets the user choose another. The constructor creates the widgets and hands the chooser's
 * controls to mMediaFileFormatUIHelper, but leaves the ten format fields empty.
 * updateUIWithSourceAsset then fills them and sets the helper up on the caller's destination
 * object, so it has to run before the sheet is of use. The buttons end the sheet through ok and
 * skip, whose return codes tell the caller how to proceed.
 */
#include "MediaAssetProcessorFormatNotSupportedWindow.h"

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "CMultiFileMediaInfo.h"
#include "MediaFileFormatUIHelper.h"
#include "PopUpButton.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using WidgetNames::named;

namespace {

constexpr const char* kTable = "MediaAssetProcessorUI";

// The order is that of mFields, which the header's accessors read by fixed index: five source
// fields, then the five destination fields in the same sequence of properties. Moving a name here
// would give it to another field.
const char* const kFieldNames[] = {"sourceFileTypeTextField", "sourceCodecTypeTextField", "sourceBitDepthTextField",
                                   "sourceSampleRateTextField", "sourceChannelsTextField",
                                   "unsupportedFileTypeTextField", "unsupportedCodecTypeTextField",
                                   "unsupportedBitDepthTextField", "unsupportedSampleRateTextField",
                                   "unsupportedChannelsTextField"};
// One key per property, in the same sequence as the fields; the comparison and the chooser below
// it both take their row labels from here.
const char* const kRowKeys[] = {"formatNotSupportedFileTypeLabel", "formatNotSupportedCodecLabel",
                                "formatNotSupportedBitDepthLabel", "formatNotSupportedSampleRateLabel",
                                "formatNotSupportedChannelsLabel"};

QString sQString(const CString& text)
{
    // The bytes are decoded as UTF-8, so names beyond ASCII survive the conversion.
    return QString::fromUtf8(text.getCString().getBytes());
}

QString sLocalized(const char* key)
{
    return sQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

QLabel* sMakeLabel(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses whether a text is rich text; plain text shows a name with angle
    // brackets as it is.
    label->setTextFormat(Qt::PlainText);
    if (name != nullptr)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

MediaAssetProcessorFormatNotSupportedWindow::MediaAssetProcessorFormatNotSupportedWindow(QWidget* parent) :
        QFWindow(parent), mMediaFileFormatUIHelper(new MediaFileFormatUIHelper())
{
    setObjectName(QStringLiteral("formatNotSupportedWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sMakeLabel(this, sLocalized("formatNotSupportedMessage"), "messageTextField"));

    // The formats side by side, one row per property.
    auto* formats = new QGridLayout();
    // Row 0 holds the two titles and column 0 the property labels, so the fields start at cell (1,
    // 1).
    formats->addWidget(sMakeLabel(this, sLocalized("formatNotSupportedSourceTitle")), 0, 1);
    formats->addWidget(sMakeLabel(this, sLocalized("formatNotSupportedDestinationTitle")), 0, 2);
    for (int row = 0; row < 5; row++) {
        formats->addWidget(sMakeLabel(this, sLocalized(kRowKeys[row])), row + 1, 0);
        for (int column = 0; column < 2; column++) {
            // The fields are stored column by column. Column 1 and row 2 give index 7, the
            // unsupported bit depth, which lands in grid cell (3, 2).
            int index = (column * 5) + row;
            mFields[index] = sMakeLabel(this, QString(), kFieldNames[index]);
            formats->addWidget(mFields[index], row + 1, column + 1);
        }
    }
    layout->addLayout(formats);

    // The chooser's controls, bound to the destination by updateUIWithSourceAsset.
    layout->addWidget(sMakeLabel(this, sLocalized("formatNotSupportedNewFormatTitle")));
    auto* chooser = new QGridLayout();
    auto* fileType = named(new PopUpButton(this), "fileTypePopUpButton");
    // Both settings buttons share one title, so their object names are what tells them apart.
    auto* fileTypeSettings = named(new QPushButton(sLocalized("formatNotSupportedSettingsButtonTitle"), this),
                                    "fileTypeSettingsButton");
    auto* codec = named(new PopUpButton(this), "codecPopUpButton");
    auto* codecSettings = named(new QPushButton(sLocalized("formatNotSupportedSettingsButtonTitle"), this),
                                 "codecSettingsButton");
    auto* bits = named(new PopUpButton(this), "bitDepthPopUpButton");
    auto* rate = named(new PopUpButton(this), "sampleRatePopUpButton");
    auto* note = sMakeLabel(this, QString(), "sampleRateTextField");
    auto* channels = named(new PopUpButton(this), "channelsPopUpButton");
    // The rows follow kRowKeys, with the main control first and its companion second. A null marks
    // a property without a companion, and its cell stays empty. This grid has no title row, so
    // rows start at 0.
    QWidget* controls[5][2] = {{fileType, fileTypeSettings}, {codec, codecSettings}, {bits, nullptr}, {rate, note},
                               {channels, nullptr}};
    for (int row = 0; row < 5; row++) {
        chooser->addWidget(sMakeLabel(this, sLocalized(kRowKeys[row])), row, 0);
        for (int column = 0; column < 2; column++)
            if (controls[row][column] != nullptr)
                chooser->addWidget(controls[row][column], row, column + 1);
    }
    layout->addLayout(chooser);
    // The helper needs its controls before updateUIWithSourceAsset sets it up on a destination.
    mMediaFileFormatUIHelper->setFileTypePopUpButton(fileType);
    mMediaFileFormatUIHelper->setFileTypeSettingsButton(fileTypeSettings);
    mMediaFileFormatUIHelper->setCodecPopUpButton(codec);
    mMediaFileFormatUIHelper->setCodecSettingsButton(codecSettings);
    mMediaFileFormatUIHelper->setBitDepthPopUpButton(bits);
    mMediaFileFormatUIHelper->setSampleRatePopUpButton(rate);
    mMediaFileFormatUIHelper->setSampleRateTextField(note);
    mMediaFileFormatUIHelper->setChannelsPopUpButton(channels);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    mSkipButton = named(new QPushButton(sLocalized("formatNotSupportedSkipButtonTitle"), this), "skipButton");
    mOKButton = named(new QPushButton(sLocalized("formatNotSupportedOKButtonTitle"), this), "okButton");
    mOKButton->setDefault(true);
    buttons->addWidget(mSkipButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    connect(mOKButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(mSkipButton, &QPushButton::clicked, this, [this] { skip(); });
    // Comes last, when the fields, the buttons and their connections all exist.
    awakeFromNib();
}

MediaAssetProcessorFormatNotSupportedWindow::~MediaAssetProcessorFormatNotSupportedWindow()
{
    // The window owns the helper. This body runs before the QWidget base destroys the child
    // widgets, so the controls the helper was given still exist while it is deleted.
    delete mMediaFileFormatUIHelper;
}

void MediaAssetProcessorFormatNotSupportedWindow::updateUIWithSourceAsset(const CMultiFileMediaInfo& sourceAsset,
                                                                          CFileMediaInfo& destFileMediaInfo)
{
    // Strings that are not assigned below stay empty, so a missing file or track gives blank
    // fields instead of the texts of an earlier call.
    QString source[5];
    if (const CFileMediaInfo* file = sourceAsset.getFileMediaInfoAtIndex(0)) {
        // The first file stands for the whole asset. The track count is checked first because the
        // track pointer is used at once, without a null test.
        source[0] = sQString(CMediaFileRegistry::getFileTypeNameForID(file->getFileTypeID()));
        if (file->getAudioTrackMediaInfoCount() > 0)
            source[1] = sQString(CAudioCodecRegistry::getEncoderNameForID(
                    file->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()));
    }
    // These three come from the asset as a whole, so they are asked for even when it has no first
    // file.
    source[2] = sQString(sourceAsset.getAudioBitDepthAsString(0));
    source[3] = sQString(sourceAsset.getAudioSampleRateAsString(0));
    source[4] = sQString(sourceAsset.getAudioChannelsAsString(0));
    QString destination[5];
    destination[0] = sQString(CMediaFileRegistry::getFileTypeNameForID(destFileMediaInfo.getFileTypeID()));
    // Here the pointer itself is tested; a destination without an audio track shows just its file
    // type.
    if (const CAudioTrackMediaInfo* track = destFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)) {
        destination[1] = sQString(CAudioCodecRegistry::getEncoderNameForID(track->getCodecTypeID()));
        destination[2] = sQString(track->getBitDepthAsString(false));
        destination[3] = sQString(track->getSampleRateAsString(true));
        destination[4] = sQString(track->getChannelsAsString(true));
    }
    // Sets all ten fields on each call. Row 1, for example, writes the source codec to field 1 and
    // the destination codec to field 6.
    for (int row = 0; row < 5; row++) {
        mFields[row]->setText(source[row]);
        mFields[row + 5]->setText(destination[row]);
    }
    // The chooser edits one track; the processor's output formats have exactly one.
    if (destFileMediaInfo.getAudioTrackMediaInfoCount() == 1)
        mMediaFileFormatUIHelper->setupWithFileMediaInfo(&destFileMediaInfo, false, false, true, false);
}
