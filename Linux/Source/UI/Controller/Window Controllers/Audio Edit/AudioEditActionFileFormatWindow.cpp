/*
 * Lays out the controls for choosing an output format and hands them to a MediaFileFormatUIHelper,
 * which is then given the caller's file description to work on. The constructor has to go in
 * order: create the controls, register them with the helper, then call awakeFromNib(). Setup comes
 * after that and also decides whether the file type may be changed. The window holds no copy of
 * the chosen format itself.
 */
#include "AudioEditActionFileFormatWindow.h"

#include "CString.h"
#include "MediaFileFormatUIHelper.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using WidgetNames::named;

namespace {

constexpr const char* kTable = "AudioEditActionUI";

// This window derives directly from QFWindow, not from the properties sheets, and so brings its
// own lookup of texts by key in kTable.
QString sLocalized(const char* key)
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

} // namespace

AudioEditActionFileFormatWindow::AudioEditActionFileFormatWindow(QWidget* parent) :
        QFWindow(parent), mMediaFileFormatUIHelper(new MediaFileFormatUIHelper())
{
    setObjectName(QStringLiteral("audioEditActionFileFormatWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(sLocalized("fileFormatSheetMessage"), this), "messageTextField"));

    auto* fileType = named(new PopUpButton(this), "fileTypePopUpButton");
    auto* fileTypeSettings =
            named(new QPushButton(sLocalized("fileFormatSettingsButtonTitle"), this), "fileTypeSettingsButton");
    auto* codec = named(new PopUpButton(this), "codecPopUpButton");
    auto* codecSettings =
            named(new QPushButton(sLocalized("fileFormatSettingsButtonTitle"), this), "codecSettingsButton");
    auto* bits = named(new PopUpButton(this), "bitDepthPopUpButton");
    auto* rate = named(new PopUpButton(this), "sampleRatePopUpButton");
    auto* note = named(new QLabel(this), "sampleRateTextField");
    auto* channels = named(new PopUpButton(this), "channelsPopUpButton");
    // Entry n here labels row n of the controls below, so both arrays must keep the same order and
    // the length of 5 that the loop runs to.
    const char* const labels[] = {"fileFormatFileTypeLabel", "fileFormatCodecLabel", "fileFormatBitDepthLabel",
                                  "fileFormatSampleRateLabel", "fileFormatChannelsLabel"};
    // A nullptr marks a row without a second control; the loop leaves that cell of the grid empty.
    QWidget* controls[5][2] = {{fileType, fileTypeSettings}, {codec, codecSettings}, {bits, nullptr}, {rate, note},
                               {channels, nullptr}};
    auto* grid = new QGridLayout();
    for (int row = 0; row < 5; row++) {
        grid->addWidget(new QLabel(sLocalized(labels[row]), this), row, 0, Qt::AlignRight);
        // Grid column 0 holds the label, so controls move one to the right: the note beside the
        // sample rate, controls[3][1], lands in row 3, column 2.
        for (int column = 0; column < 2; column++)
            if (controls[row][column] != nullptr)
                grid->addWidget(controls[row][column], row, column + 1);
    }
    layout->addLayout(grid);
    // The helper gets plain pointers to the controls, which stay children of this window and are
    // deleted with it by Qt.
    MediaFileFormatUIHelper& helper = *mMediaFileFormatUIHelper;
    helper.setFileTypePopUpButton(fileType);
    helper.setFileTypeSettingsButton(fileTypeSettings);
    helper.setCodecPopUpButton(codec);
    helper.setCodecSettingsButton(codecSettings);
    helper.setBitDepthPopUpButton(bits);
    helper.setSampleRatePopUpButton(rate);
    helper.setSampleRateTextField(note);
    helper.setChannelsPopUpButton(channels);

    auto* buttons = new QHBoxLayout();
    // The stretch takes up the free width and pushes both buttons to the far end of the row.
    buttons->addStretch();
    mCancelButton = named(new QPushButton(sLocalized("fileFormatCancelButtonTitle"), this), "cancelButton");
    mOKButton = named(new QPushButton(sLocalized("fileFormatOKButtonTitle"), this), "okButton");
    mOKButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    awakeFromNib();
}

AudioEditActionFileFormatWindow::~AudioEditActionFileFormatWindow()
{
    // This runs before the QWidget base deletes the child controls, so the helper never outlives
    // the controls it was given.
    delete mMediaFileFormatUIHelper;
}

// The file type pop-up is switched on or off on every call, so a window set up first with a fixed
// type and then with a free one offers the types again.
void AudioEditActionFileFormatWindow::setupWithFileMediaInfo(CFileMediaInfo& fileMediaInfo, bool fileTypeFixed)
{
    mMediaFileFormatUIHelper->setupWithFileMediaInfo(&fileMediaInfo, false, false, true, false);
    // A commit writes each file under its old name: another type would put foreign data behind its extension.
    mMediaFileFormatUIHelper->getFileTypePopUpButton()->setEnabled(!fileTypeFixed);
}
