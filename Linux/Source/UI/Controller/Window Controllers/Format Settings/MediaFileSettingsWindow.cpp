/*
 * Fills the file types' settings windows from a settings record and writes the choices back. The
 * shared body builds the extension rows, whose button ids equal their row numbers, with the custom
 * row last; derived constructors then append their own controls below. Each fill sets the controls
 * first and then calls the change handlers itself, because setting a control from code does not
 * emit the click signals those handlers are connected to. Each readBack only reads the controls
 * and overwrites the record's fields.
 */
#include "MediaFileSettingsWindow.h"

#include "CAIFFMediaFileSettings.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "CWAVEMediaFileSettings.h"
#include "StringsTable.h"

#include <QFocusEvent>
#include <QHBoxLayout>

#include <algorithm>

namespace {

const char* const kStringsTable = "MediaFileSettingsUI";

QString sLocalized(const char* key)
{
    return QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(key)));
}

// UTF-8 in both directions, here and in sCString, so that an extension typed with non-ASCII
// letters is decoded the way it was encoded.
QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

CString sCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

// The order is part of the record format: item 0 or 1 is stored as the version index, so
// reordering would change what existing records mean. A third item would also need a higher limit
// in sSelectID3v2Version.
std::vector<QString> sID3v2Versions()
{
    return {sLocalized("id3v22ItemTitle"), sLocalized("id3v23ItemTitle")};
}

// Any index past the list writes what the last item does.
void sSelectID3v2Version(PopUpButton& button, UInt32 index)
{
    NSPopUpButtonAdditions::selectItemAtIndex(button, static_cast<int>(std::min<UInt32>(index, 1)));
}

// A negative index, as for no selection, is raised to 0; cast directly to UInt32, -1 would be
// stored as 4294967295.
UInt32 sSelectedIndex(const PopUpButton& button)
{
    return static_cast<UInt32>(std::max(NSPopUpButtonAdditions::indexOfSelectedItem(button), 0));
}

// The codes are compared whole, including the trailing space in 'MP4 ' and 'OGG '. Any code
// without a case gets "sd2", which is how 'Sd2f' is served, so a new file type needs a case of its
// own.
QString sSingleExtension(UInt32 fileTypeID)
{
    switch (fileTypeID) {
        case 'MP4 ': return QStringLiteral("m4a");
        case 'FLAC': return QStringLiteral("flac");
        case '.snd': return QStringLiteral("au");
        case 'OGG ': return QStringLiteral("ogg");
        default: return QStringLiteral("sd2");
    }
}

} // namespace

// The shared body

MediaFileSettingsWindow::MediaFileSettingsWindow(const QString& title, const std::vector<QString>& extensionTitles) :
        FormatSettingsWindow(title, sLocalized("okButtonTitle"), sLocalized("cancelButtonTitle")),
        mCustomRow(static_cast<int>(extensionTitles.size()))
{
    setObjectName(QStringLiteral("mediaFileSettingsWindow"));
    auto* matrix = new QWidget(this);
    matrix->setObjectName(QStringLiteral("fileExtensionMatrix"));
    auto* rows = new QVBoxLayout(matrix);
    rows->setContentsMargins(0, 0, 0, 0);
    getRowsLayout().addWidget(new QLabel(sLocalized("fileExtensionTitle"), this));
    // Runs one past the titles: with "wav" and "wave" mCustomRow is 2, so rows 0 and 1 are
    // standard and row 2 is custom. The conditional on isCustom keeps extensionTitles[2] from
    // being read.
    for (int row = 0; row <= mCustomRow; row++) {
        bool isCustom = row == mCustomRow;
        auto* cell = new QRadioButton(isCustom ? sLocalized("customExtensionRowTitle") : extensionTitles[row], matrix);
        cell->setObjectName(QStringLiteral("fileExtensionRow%1").arg(row));
        // The id is the row number, which makes checkedId() the selected row and lets button(row)
        // find the cell. The group is exclusive, so checking one cell unchecks the previous one.
        mFileExtensionMatrix.addButton(cell, row);
        if (!isCustom) {
            rows->addWidget(cell);
            continue;
        }
        auto* customRow = new QHBoxLayout;
        customRow->addWidget(cell);
        mFileExtensionTextField = new QLineEdit(matrix);
        mFileExtensionTextField->setObjectName(QStringLiteral("fileExtensionTextField"));
        mFileExtensionTextField->installEventFilter(this);
        customRow->addWidget(mFileExtensionTextField, 1);
        rows->addLayout(customRow);
    }
    // Gives the group a checked button from the start; until then checkedId() is -1, which a
    // readBack would cast and store.
    selectRow(0);
    getRowsLayout().addWidget(matrix);
    // idClicked comes from clicks, not from setChecked, so selectRow alone does not run this
    // handler.
    QObject::connect(&mFileExtensionMatrix, &QButtonGroup::idClicked, this, [this] { fileExtensionSelectionChanged(); });
}

// A row without a button changes nothing, and the earlier selection stays. Neither the focus nor
// updateUI is touched here.
void MediaFileSettingsWindow::selectRow(int row)
{
    if (QAbstractButton* cell = mFileExtensionMatrix.button(row))
        cell->setChecked(true);
}

// The row must be checked before the call, since the focus follows the checked button.
// OtherFocusReason keeps eventFilter from taking this focus change for the user entering the
// field.
void MediaFileSettingsWindow::fileExtensionSelectionChanged()
{
    if (getSelectedRow() == mCustomRow)
        mFileExtensionTextField->setFocus(Qt::OtherFocusReason);
    else if (QAbstractButton* cell = mFileExtensionMatrix.checkedButton())
        cell->setFocus(Qt::OtherFocusReason);
    // Reaches the derived window's override; the WAVE window needs it because its Wave64 note
    // depends on the row as well as on the pop-up.
    updateUI();
}

// The user entering the field chooses the custom extension; focus given while the window is being set up, or by
// the window itself, does not.
bool MediaFileSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == mFileExtensionTextField) && (event->type() == QEvent::FocusIn) && isVisible()) {
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::MouseFocusReason) || (reason == Qt::TabFocusReason) ||
            (reason == Qt::BacktabFocusReason) || (reason == Qt::ShortcutFocusReason))
            selectRow(mCustomRow);
    }
    // The filter does not swallow the focus event itself, so the field can still take the focus in
    // the normal way.
    return QFWindow::eventFilter(watched, event);
}

// The window already counts as visible here, so the isVisible() test in eventFilter would not rule
// this focus change out; OtherFocusReason does.
void MediaFileSettingsWindow::showEvent(QShowEvent* event)
{
    QFWindow::showEvent(event);
    if (getSelectedRow() == mCustomRow)
        mFileExtensionTextField->setFocus(Qt::OtherFocusReason);
    else if (QAbstractButton* cell = mFileExtensionMatrix.checkedButton())
        cell->setFocus(Qt::OtherFocusReason);
}

// WAVE and Broadcast WAVE

WAVEMediaFileSettingsWindow::WAVEMediaFileSettingsWindow(bool isBroadcast) :
        MediaFileSettingsWindow(sLocalized(isBroadcast ? "broadcastWAVEWindowTitle" : "waveWindowTitle"),
                                isBroadcast ? std::vector<QString>{"wav", "wave", "bwf", "bwave"}
                                            : std::vector<QString>{"wav", "wave"}),
        mIsBroadcast(isBroadcast)
{
    mID3v2TagsVersionPopUpButton = addPopUpButton("id3v2TagsVersionPopUpButton", sLocalized("id3v2VersionTitle"),
                                                  sID3v2Versions());
    // The item order matters: fill and readBack pair 0 with 'RF64' and 1 with 'WV64', and updateUI
    // tests for 1.
    mLargeFileTypePopUpButton = addPopUpButton("largeFileTypePopUpButton", sLocalized("largeFileTitle"),
                                               {sLocalized("largeFileRF64ItemTitle"), sLocalized("largeFileWave64ItemTitle")});
    mLargeFileWAVE64MessageTextField = new QLabel(sLocalized("largeFileWave64Message"), this);
    mLargeFileWAVE64MessageTextField->setObjectName(QStringLiteral("largeFileWAVE64MessageTextField"));
    mLargeFileWAVE64MessageTextField->setWordWrap(true);
    getRowsLayout().addWidget(mLargeFileWAVE64MessageTextField);
    mIncludeChannelMaskCheckBox = addCheckBox("includeChannelMaskCheckBox", sLocalized("includeChannelMaskTitle"));
    QObject::connect(&mLargeFileTypePopUpButton->getPopUpMenu(), &QMenu::triggered, this,
                     [this] { largeFileTypeChanged(); });
    // The label exists by now, so its state can be set: with row 0 and item 0 selected the note
    // starts hidden, even before any fill.
    updateUI();
}

void WAVEMediaFileSettingsWindow::fill(const CWAVEMediaFileSettings& settings)
{
    UInt32 index = settings.mExtensionIndex;
    // Broadcast WAVE uses the index as the row and caps larger values at the custom row, so 9
    // gives 4. WAVE has three rows: 1 gives row 1, 4 gives row 2 and any other value row 0, so a
    // record holding 3 is read back as 0.
    if (mIsBroadcast)
        selectRow(static_cast<int>(std::min<UInt32>(index, CWAVEMediaFileSettings::kExtensionCustom)));
    else
        selectRow((index == CWAVEMediaFileSettings::kExtensionWave) ? 1
                                                                    : (index == CWAVEMediaFileSettings::kExtensionCustom) ? 2 : 0);
    getFileExtensionTextField()->setText(sQString(settings.mCustomExtension));
    sSelectID3v2Version(*mID3v2TagsVersionPopUpButton, settings.mID3TagVersionIndex);
    // Any other code leaves the pop-up as it was, and readBack then stores the code of the item
    // that happens to be selected.
    if (settings.mLargeFileFormat == 'RF64')
        NSPopUpButtonAdditions::selectItemAtIndex(*mLargeFileTypePopUpButton, 0);
    else if (settings.mLargeFileFormat == 'WV64')
        NSPopUpButtonAdditions::selectItemAtIndex(*mLargeFileTypePopUpButton, 1);
    mIncludeChannelMaskCheckBox->setChecked(settings.mIsExtensible);
    // Both handlers come after the row and the pop-up are set, because updateUI reads the two
    // together.
    fileExtensionSelectionChanged();
    largeFileTypeChanged();
}

void WAVEMediaFileSettingsWindow::readBack(CWAVEMediaFileSettings& settings) const
{
    // Row 2 is the custom row in WAVE but "bwf" in Broadcast WAVE, so only WAVE translates it: 2
    // is stored as 4, while 0 and 1 stay as they are.
    auto row = static_cast<UInt32>(getSelectedRow());
    if (mIsBroadcast)
        settings.mExtensionIndex = row;
    else
        settings.mExtensionIndex = (row == 2) ? CWAVEMediaFileSettings::kExtensionCustom : row;
    // Stored even when a standard row is selected, so the typed text is still there at the next
    // fill.
    settings.mCustomExtension = sCString(getFileExtensionTextField()->text());
    settings.mID3TagVersionIndex = sSelectedIndex(*mID3v2TagsVersionPopUpButton);
    settings.mLargeFileFormat = (sSelectedIndex(*mLargeFileTypePopUpButton) == 1) ? 'WV64' : 'RF64';
    settings.mIsExtensible = mIncludeChannelMaskCheckBox->isChecked();
}

void WAVEMediaFileSettingsWindow::updateUI()
{
    if (mLargeFileWAVE64MessageTextField == nullptr)
        return;
    // With Wave64 chosen, plain WAVE shows the note for rows 0 and 1 and hides it for row 2, the
    // custom one.
    bool isWave64 = NSPopUpButtonAdditions::indexOfSelectedItem(*mLargeFileTypePopUpButton) == 1;
    mLargeFileWAVE64MessageTextField->setVisible((getSelectedRow() != getCustomRow()) && isWave64);
}

// AIFF

AIFFMediaFileSettingsWindow::AIFFMediaFileSettingsWindow() :
        MediaFileSettingsWindow(sLocalized("aiffWindowTitle"), {"aif", "aiff"})
{
    mID3v2TagsVersionPopUpButton = addPopUpButton("id3v2TagsVersionPopUpButton", sLocalized("id3v2VersionTitle"),
                                                  sID3v2Versions());
}

void AIFFMediaFileSettingsWindow::fill(const CAIFFMediaFileSettings& settings)
{
    // Row and stored choice are the same number here: 0 "aif", 1 "aiff", 2 custom. Larger values
    // select the custom row, so 5 is read back as 2.
    selectRow(static_cast<int>(std::min<UInt32>(settings.mExtensionChoice, 2)));
    getFileExtensionTextField()->setText(sQString(settings.mCustomExtension));
    sSelectID3v2Version(*mID3v2TagsVersionPopUpButton, settings.mTagVersion);
    fileExtensionSelectionChanged();
}

void AIFFMediaFileSettingsWindow::readBack(CAIFFMediaFileSettings& settings) const
{
    settings.mExtensionChoice = static_cast<UInt32>(getSelectedRow());
    settings.mCustomExtension = sCString(getFileExtensionTextField()->text());
    settings.mTagVersion = sSelectedIndex(*mID3v2TagsVersionPopUpButton);
}

// MP3

MP3MediaFileSettingsWindow::MP3MediaFileSettingsWindow() :
        MediaFileSettingsWindow(sLocalized("mp3WindowTitle"), {"mp3"})
{
    mExportID3TagsV11CheckBox = addCheckBox("exportID3TagsV11CheckBox", sLocalized("exportID3v11Title"));
    mExportID3TagsV2CheckBox = addCheckBox("exportID3TagsV2CheckBox", sLocalized("exportID3v2Title"));
    mID3v2TagsVersionPopUpButton = addPopUpButton("id3v2TagsVersionPopUpButton", sLocalized("id3v2VersionTitle"),
                                                  sID3v2Versions());
    QObject::connect(mExportID3TagsV2CheckBox, &QCheckBox::clicked, this, [this] { exportID3TagsV2Changed(); });
}

void MP3MediaFileSettingsWindow::fill(const CMP3MediaFileSettings& settings)
{
    // There is one standard row, so 1 is already the custom row and every larger choice is capped
    // to it.
    selectRow(static_cast<int>(std::min<UInt32>(settings.mExtensionChoice, 1)));
    getFileExtensionTextField()->setText(sQString(settings.mCustomExtension));
    mExportID3TagsV11CheckBox->setChecked(settings.mWriteID3v1Tag);
    mExportID3TagsV2CheckBox->setChecked(settings.mWriteID3v2Tag);
    sSelectID3v2Version(*mID3v2TagsVersionPopUpButton, settings.mID3v2VersionIndex);
    fileExtensionSelectionChanged();
    // Has to follow the setChecked calls, as it enables or disables the version pop-up from the
    // box's new state.
    exportID3TagsV2Changed();
}

void MP3MediaFileSettingsWindow::readBack(CMP3MediaFileSettings& settings) const
{
    settings.mExtensionChoice = static_cast<UInt32>(getSelectedRow());
    settings.mCustomExtension = sCString(getFileExtensionTextField()->text());
    settings.mWriteID3v1Tag = mExportID3TagsV11CheckBox->isChecked();
    settings.mWriteID3v2Tag = mExportID3TagsV2CheckBox->isChecked();
    // Stored even with ID3v2 tags switched off: a disabled pop-up keeps its selection, so the
    // version returns when the tags are switched on again.
    settings.mID3v2VersionIndex = sSelectedIndex(*mID3v2TagsVersionPopUpButton);
}

void MP3MediaFileSettingsWindow::exportID3TagsV2Changed()
{
    mID3v2TagsVersionPopUpButton->setEnabled(mExportID3TagsV2CheckBox->isChecked());
}

// MPEG 4 Audio, FLAC, AU, Ogg and Sound Designer II

SingleExtensionMediaFileSettingsWindow::SingleExtensionMediaFileSettingsWindow(UInt32 fileTypeID) :
        MediaFileSettingsWindow(sLocalized("singleExtensionWindowTitle"), {sSingleExtension(fileTypeID)})
{
}

// One record type serves all the file types of this window. Choice 0 is the type's own extension
// and any other value means custom, so 3 selects row 1.
void SingleExtensionMediaFileSettingsWindow::fill(const CMP4MediaFileSettings& settings)
{
    selectRow((settings.mExtensionChoice == 0) ? 0 : 1);
    getFileExtensionTextField()->setText(sQString(settings.mCustomExtension));
    fileExtensionSelectionChanged();
}

// The rows are 0 and 1, so a record filled with choice 3 comes back as 1, which still means
// custom.
void SingleExtensionMediaFileSettingsWindow::readBack(CMP4MediaFileSettings& settings) const
{
    settings.mExtensionChoice = static_cast<UInt32>(getSelectedRow());
    settings.mCustomExtension = sCString(getFileExtensionTextField()->text());
}
