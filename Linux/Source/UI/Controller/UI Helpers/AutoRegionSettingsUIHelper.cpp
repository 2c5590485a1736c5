/*
 * Lays out the controls of automatic regions, carries a CAutoRegionSettings record into them and
 * back, and imports a list of region names from a tab-separated file. The calls run in order:
 * buildControls, setOutlets, setupUIWithSettings, and later collectUIToSettings. In between,
 * changes to the wired controls end in updateUI, which works out enabling and texts afresh from
 * mEnabled, the controls and mTimeFormat. The import is a chain from chooseFile through
 * importNamesFromFile to sReadItems and sGetNamesAtField; its result waits in mRegionNamesArray
 * until the record is collected.
 */
#include "AutoRegionSettingsUIHelper.h"

#include "ARSUIHRegionNamingImportQueryWindow.h"
#include "CAutoRegionSettings.h"
#include "CFileX.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr const char* kTable = "AutoRegionSettingsUIHelper";

// Stays a CString for the file panel's request and the name-count format; sLocalized turns the
// same lookup into a QString for the widgets.
CString sLocalizedString(const char* key)
{
    return StringsTable::getLocalizedString(CString(kTable), CString(key));
}

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(sLocalizedString(key));
}

// Spans six columns from column 0, so that the title is not squeezed into the first column of the
// grid it shares with the sliders.
QCheckBox* sAddCheckBox(QWidget& parent, QGridLayout& grid, int row, const char* name, const char* titleKey)
{
    auto* checkBox = new QCheckBox(sLocalized(titleKey), &parent);
    checkBox->setObjectName(QString::fromLatin1(name));
    grid.addWidget(checkBox, row, 0, 1, 6);
    return checkBox;
}

// A part's title, its two rows and its text field, in one row of the naming grid.
AutoRegionSettingsUIHelper::SNamePartControls sBuildNamePart(QWidget& parent, QGridLayout& grid, int row,
                                                             const char* name, const char* titleKey)
{
    AutoRegionSettingsUIHelper::SNamePartControls part;
    QString prefix = QString::fromLatin1(name);
    part.mTitleTextField = new QLabel(sLocalized(titleKey), &parent);
    part.mTitleTextField->setObjectName(prefix + QStringLiteral("TitleTextField"));
    grid.addWidget(part.mTitleTextField, row, 0);
    auto* rows = new QHBoxLayout;
    // The order of the titles matters: the number is row 0 and the text row 1, the values stored
    // as the part's type and tested in sEnableNamePart. The Latin-1 name is a temporary that lives
    // only until the end of this statement.
    part.mMatrix = SettingsControls::buildMatrix(parent, *rows, (prefix + QStringLiteral("Matrix")).toLatin1().constData(),
                                                 {sLocalized("namePartNumberTitle"), sLocalized("namePartTextTitle")});
    grid.addLayout(rows, row, 1);
    part.mTextField = new QLineEdit(&parent);
    part.mTextField->setObjectName(prefix + QStringLiteral("TextField"));
    grid.addWidget(part.mTextField, row, 2);
    return part;
}

// The stored type is used directly as the row to select, so the two numberings must stay the same.
void sSetUpNamePart(const AutoRegionSettingsUIHelper::SNamePartControls& part, SInt32 type, const CString& text)
{
    SettingsControls::selectRow(part.mMatrix, type);
    SettingsControls::setText(part.mTextField, SettingsControls::toQString(text));
}

// The text field needs both the part enabled and row 1 chosen. The fallback of -1 is no row, so
// without a choice the field stays disabled.
void sEnableNamePart(const AutoRegionSettingsUIHelper::SNamePartControls& part, bool enabled)
{
    SettingsControls::setEnabled(part.mTitleTextField, enabled);
    SettingsControls::setEnabled(part.mMatrix, enabled);
    SettingsControls::setEnabled(part.mTextField,
                                 enabled && (SettingsControls::getSelectedRow(part.mMatrix, -1) == 1));
}

// The present type is handed in as the fallback, so a part without a selected row keeps it. The
// text is taken even while the number row is chosen; what the user typed is therefore kept in the
// record when the type is switched.
void sCollectNamePart(const AutoRegionSettingsUIHelper::SNamePartControls& part, SInt32& type, CString& text)
{
    type = SettingsControls::getSelectedRow(part.mMatrix, type);
    if (part.mTextField != nullptr)
        text = SettingsControls::toCString(part.mTextField->text());
}

} // namespace

// The widgets belong to their boxes and so to the parent; the outlets returned are QPointers,
// which turn null when the widgets are destroyed.
AutoRegionSettingsUIHelper::SOutlets AutoRegionSettingsUIHelper::buildControls(QWidget& parent)
{
    SOutlets outlets;
    auto* column = new QVBoxLayout(&parent);
    auto* timingBox = new QGroupBox(&parent);
    timingBox->setObjectName(QStringLiteral("autoRegionTimingBox"));
    auto* timing = new QGridLayout(timingBox);
    timing->setColumnStretch(2, 1);
    column->addWidget(timingBox);
    outlets.mCreateRegionsCheckBox = sAddCheckBox(*timingBox, *timing, 0, "createRegionsCheckBox",
                                                  "createRegionsCheckBoxTitle");
    outlets.mReplaceCurrentRegionsCheckBox = sAddCheckBox(*timingBox, *timing, 1, "replaceCurrentRegionsCheckBox",
                                                          "replaceCurrentRegionsCheckBoxTitle");
    outlets.mThreshold = SLevelSliderControls::build(*timingBox, *timing, 2, "threshold", sLocalized("thresholdTitle"));
    outlets.mMinimumSilenceDuration = STimeSliderControls::build(*timingBox, *timing, 3, "minimumSilenceDuration",
                                                                 sLocalized("minimumSilenceDurationTitle"));
    outlets.mPreRoll = STimeSliderControls::build(*timingBox, *timing, 4, "preRoll", sLocalized("preRollTitle"));
    outlets.mPostRoll = STimeSliderControls::build(*timingBox, *timing, 5, "postRoll", sLocalized("postRollTitle"));
    outlets.mFadeIn = SFadeControls::build(*timingBox, *timing, 6, "fadeIn", sLocalized("fadeInCheckBoxTitle"));
    outlets.mFadeOut = SFadeControls::build(*timingBox, *timing, 7, "fadeOut", sLocalized("fadeOutCheckBoxTitle"));

    auto* namingBox = new QGroupBox(sLocalized("regionNamingBoxTitle"), &parent);
    namingBox->setObjectName(QStringLiteral("regionNamingBox"));
    auto* naming = new QGridLayout(namingBox);
    naming->setColumnStretch(2, 1);
    column->addWidget(namingBox);
    auto* methods = new QVBoxLayout;
    // Import must come first and automatic naming second: updateUI takes id 0 for the import, and
    // the row number is stored as the naming method.
    outlets.mRegionNamingMatrix = SettingsControls::buildMatrix(
            *namingBox, *methods, "regionNamingMatrix",
            {sLocalized("regionNamingImportTitle"), sLocalized("regionNamingAutoNameTitle")});
    // The two method buttons span both grid rows, leaving row 0 beside them for the file button
    // and the name count, and row 1 for the three name parts.
    naming->addLayout(methods, 0, 0, 2, 1, Qt::AlignTop);
    outlets.mRegionNamingImportChooseFileButton = new QPushButton(sLocalized("chooseFileButtonTitle"), namingBox);
    outlets.mRegionNamingImportChooseFileButton->setObjectName(QStringLiteral("regionNamingImportChooseFileButton"));
    naming->addWidget(outlets.mRegionNamingImportChooseFileButton, 0, 1);
    outlets.mRegionNamingImportTextField = new QLabel(namingBox);
    outlets.mRegionNamingImportTextField->setObjectName(QStringLiteral("regionNamingImportTextField"));
    naming->addWidget(outlets.mRegionNamingImportTextField, 0, 2);
    // A grid of its own lines up the titles, rows and text fields of the three parts with one
    // another, without tying them to the widths of the file row above.
    auto* parts = new QGridLayout;
    outlets.mRegionNamingAutoNamePrefix =
            sBuildNamePart(*namingBox, *parts, 0, "regionNamingAutoNamePrefix", "prefixTitle");
    outlets.mRegionNamingAutoNameContent =
            sBuildNamePart(*namingBox, *parts, 1, "regionNamingAutoNameContent", "contentTitle");
    outlets.mRegionNamingAutoNameSuffix =
            sBuildNamePart(*namingBox, *parts, 2, "regionNamingAutoNameSuffix", "suffixTitle");
    naming->addLayout(parts, 1, 1, 1, 2);
    return outlets;
}

// Call this once: the button's connection below is added anew on each call, so a second call with
// the same button would start the import twice per click.
void AutoRegionSettingsUIHelper::setOutlets(const SOutlets& outlets)
{
    mOutlets = outlets;
    auto changed = [this] { updateUI(this); };
    // Returns a reference to the member, not a copy, because wiring comes before the set-up: a
    // control that asks later gets the format of the latest set-up.
    auto format = [this]() -> const STimeFormat& { return mTimeFormat; };
    SettingsControls::onToggled(mOutlets.mCreateRegionsCheckBox, *this, changed);
    SettingsControls::onToggled(mOutlets.mReplaceCurrentRegionsCheckBox, *this, changed);
    for (const STimeSliderControls* controls :
         {&mOutlets.mPreRoll, &mOutlets.mPostRoll, &mOutlets.mMinimumSilenceDuration})
        controls->wire(*this, format, changed);
    mOutlets.mFadeIn.wire(*this, format, changed);
    mOutlets.mFadeOut.wire(*this, format, changed);
    mOutlets.mThreshold.wire(*this, changed);
    SettingsControls::onRowChosen(mOutlets.mRegionNamingMatrix, *this, changed);
    // Only the rows of a part are wired, since they decide whether its text field is enabled.
    // Typing in the field changes nothing else here, and its text is read when collecting.
    for (const SNamePartControls* part : {&mOutlets.mRegionNamingAutoNamePrefix, &mOutlets.mRegionNamingAutoNameContent,
                                          &mOutlets.mRegionNamingAutoNameSuffix})
        SettingsControls::onRowChosen(part->mMatrix, *this, changed);
    if (mOutlets.mRegionNamingImportChooseFileButton != nullptr)
        connect(mOutlets.mRegionNamingImportChooseFileButton, &QPushButton::clicked, this, [this] { chooseFile(this); });
}

// Fills the controls from the record and starts a new working copy of the names, dropping names
// imported but not collected. It also enables the helper again after a setEnabled(false), and it
// changes the record itself by giving it the sample rate.
void AutoRegionSettingsUIHelper::setupUIWithSettings(CAutoRegionSettings* settings, Float32 sampleRate,
                                                     UInt32 timeInfoFlags)
{
    mEnabled = true;
    // Set before the controls are filled, as their set-up and the closing updateUI both use it.
    mTimeFormat = STimeFormat{sampleRate, timeInfoFlags};
    mRegionNamesArray = settings->mRegionNamesArray;
    settings->setSampleRate(sampleRate);
    // Filled with the check boxes' signals held, so that setting up is no change of the user's.
    const QSignalBlocker create(mOutlets.mCreateRegionsCheckBox.data());
    // A QSignalBlocker accepts a null object, so an absent check box needs no test. All four
    // blockers last until the function returns, which covers updateUI too.
    const QSignalBlocker replace(mOutlets.mReplaceCurrentRegionsCheckBox.data());
    const QSignalBlocker fadeIn(mOutlets.mFadeIn.mCheckBox.data());
    const QSignalBlocker fadeOut(mOutlets.mFadeOut.mCheckBox.data());
    SettingsControls::setOn(mOutlets.mCreateRegionsCheckBox, settings->mCreateRegions);
    SettingsControls::setOn(mOutlets.mReplaceCurrentRegionsCheckBox, settings->mReplaceRegions);
    mOutlets.mPreRoll.setUp(settings->mPreRollDur.getSecondCount(), kRollMaximum, mTimeFormat);
    mOutlets.mPostRoll.setUp(settings->mPostRollDur.getSecondCount(), kRollMaximum, mTimeFormat);
    mOutlets.mMinimumSilenceDuration.setUp(settings->mMinSilenceDur.getSecondCount(), kMinimumSilenceMaximum,
                                           mTimeFormat);
    mOutlets.mFadeIn.setUp(settings->mDoFadeIn, settings->mFadeInType, settings->mFadeInDur.getSecondCount(),
                           kFadeMaximum, true, mTimeFormat);
    mOutlets.mFadeOut.setUp(settings->mDoFadeOut, settings->mFadeOutType, settings->mFadeOutDur.getSecondCount(),
                            kFadeMaximum, false, mTimeFormat);
    mOutlets.mThreshold.setUp(settings->mThreshold);
    SettingsControls::selectRow(mOutlets.mRegionNamingMatrix, settings->mRegionNamingMethod);
    sSetUpNamePart(mOutlets.mRegionNamingAutoNamePrefix, settings->mPrefixType, settings->mPrefixString);
    sSetUpNamePart(mOutlets.mRegionNamingAutoNameContent, settings->mContentType, settings->mContentString);
    sSetUpNamePart(mOutlets.mRegionNamingAutoNameSuffix, settings->mSuffixType, settings->mSuffixString);
    // Needed because the held signals start no update: without it the enabling and the name count
    // would still show the state before the set-up.
    updateUI(this);
}

// Reads the controls back without changing them. A check box that is absent leaves its value in
// the record alone, so a partial set of controls can edit a full record.
void AutoRegionSettingsUIHelper::collectUIToSettings(CAutoRegionSettings* settings) const
{
    if (mOutlets.mCreateRegionsCheckBox != nullptr)
        settings->mCreateRegions = mOutlets.mCreateRegionsCheckBox->isChecked();
    if (mOutlets.mReplaceCurrentRegionsCheckBox != nullptr)
        settings->mReplaceRegions = mOutlets.mReplaceCurrentRegionsCheckBox->isChecked();
    mOutlets.mPreRoll.collect(settings->mPreRollDur);
    mOutlets.mPostRoll.collect(settings->mPostRollDur);
    mOutlets.mMinimumSilenceDuration.collect(settings->mMinSilenceDur);
    mOutlets.mFadeIn.collect(settings->mDoFadeIn, settings->mFadeInType, settings->mFadeInDur);
    mOutlets.mFadeOut.collect(settings->mDoFadeOut, settings->mFadeOutType, settings->mFadeOutDur);
    mOutlets.mThreshold.collect(settings->mThreshold);
    settings->mRegionNamingMethod =
            SettingsControls::getSelectedRow(mOutlets.mRegionNamingMatrix, settings->mRegionNamingMethod);
    sCollectNamePart(mOutlets.mRegionNamingAutoNamePrefix, settings->mPrefixType, settings->mPrefixString);
    sCollectNamePart(mOutlets.mRegionNamingAutoNameContent, settings->mContentType, settings->mContentString);
    sCollectNamePart(mOutlets.mRegionNamingAutoNameSuffix, settings->mSuffixType, settings->mSuffixString);
    // Written whichever naming method is chosen, so a list survives a switch to automatic names.
    // Collect only after a set-up: before it the working copy is empty and would clear the
    // record's list.
    settings->mRegionNamesArray = mRegionNamesArray;
}

// Only the flag changes; the check boxes and rows keep their state, so enabling again brings back
// the same combination of usable controls.
void AutoRegionSettingsUIHelper::setEnabled(bool enabled)
{
    mEnabled = enabled;
    updateUI(this);
}

// Derives everything from the present state, so it can be called at any time and in any number.
// The sender plays no part.
void AutoRegionSettingsUIHelper::updateUI(QObject* /*sender*/)
{
    // Naming does not depend on this. With mEnabled true, region creation off and row 1 chosen for
    // naming, timing is false and isImport false: the sliders and fades are disabled while the
    // name parts stay usable.
    bool timing = mEnabled && SettingsControls::isOn(mOutlets.mCreateRegionsCheckBox);
    // With no button checked, checkedId() is -1, so the state counts as automatic naming; an
    // absent matrix does too.
    bool isImport = (mOutlets.mRegionNamingMatrix != nullptr) && (mOutlets.mRegionNamingMatrix->checkedId() == 0);
    SettingsControls::setEnabled(mOutlets.mCreateRegionsCheckBox, mEnabled);
    SettingsControls::setEnabled(mOutlets.mReplaceCurrentRegionsCheckBox, timing);
    for (const STimeSliderControls* controls :
         {&mOutlets.mPreRoll, &mOutlets.mPostRoll, &mOutlets.mMinimumSilenceDuration})
        controls->setEnabled(timing);
    mOutlets.mThreshold.setEnabled(timing);
    mOutlets.mFadeIn.setEnabled(timing);
    mOutlets.mFadeOut.setEnabled(timing);
    SettingsControls::setEnabled(mOutlets.mRegionNamingImportChooseFileButton, mEnabled && isImport);
    SettingsControls::setEnabled(mOutlets.mRegionNamingImportTextField, mEnabled && isImport);
    for (const SNamePartControls* part : {&mOutlets.mRegionNamingAutoNamePrefix, &mOutlets.mRegionNamingAutoNameContent,
                                          &mOutlets.mRegionNamingAutoNameSuffix})
        sEnableNamePart(*part, mEnabled && !isImport);

    // The fades' durations are time sliders as well and are listed here, since their texts depend
    // on the same time format.
    for (const STimeSliderControls* controls :
         {&mOutlets.mPreRoll, &mOutlets.mPostRoll, &mOutlets.mMinimumSilenceDuration, &mOutlets.mFadeIn.mDuration,
          &mOutlets.mFadeOut.mDuration})
        controls->showText(mTimeFormat);
    mOutlets.mThreshold.showTexts();
    // Shows the size of the working copy, not of the record: after an import of 12 names it reads
    // 12 even before anything is collected.
    SettingsControls::setText(
            mOutlets.mRegionNamingImportTextField,
            SettingsControls::toQString(LocalizedFormat::format(sLocalizedString("regionNamingImportTextFieldStringFormat"),
                                                                {CString(mRegionNamesArray.getCount())})));
}

// The panel is tied to the choose-file button's window, so without that button there is no import.
// Only the first path of the answer is used; a cancelled panel or an empty list changes nothing.
void AutoRegionSettingsUIHelper::chooseFile(QObject* /*sender*/)
{
    SFilePanelRequest request;
    request.mMessage = sLocalizedString("selectFileMessage").getCString().getBytes();
    request.mPrompt = sLocalizedString("selectFilePrompt").getCString().getBytes();
    request.mCanCreateFolders = false;
    QWidget* window = (mOutlets.mRegionNamingImportChooseFileButton != nullptr) ?
            mOutlets.mRegionNamingImportChooseFileButton->window() : nullptr;
    if (window == nullptr)
        return;
    // The answer may come after the helper is destroyed; the QPointer is null by then, where a
    // captured this would dangle.
    QPointer<AutoRegionSettingsUIHelper> guardedThis(this);
    FilePanels::getCurrent().beginOpenPanel(request, window, [guardedThis](bool isOK, const std::vector<std::string>& paths) {
        if (isOK && !paths.empty() && (guardedThis != nullptr))
            guardedThis->importNamesFromFile(paths.front());
    });
}

// The working copy is replaced only at the end, so an unreadable file or a cancelled window leaves
// the earlier names in place.
void AutoRegionSettingsUIHelper::importNamesFromFile(const std::string& path)
{
    TNArray<TArray<CString>> items;
    if (!sReadItems(path, items))
        return;
    ARSUIHRegionNamingImportQueryWindow window;
    window.setupWithItemsArray(items);
    if (NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(window) != NSWindowControllerAdditions::kConfirmed)
        return;
    // Row r of the window stands for field r, so the row needs no conversion: row 2 takes the
    // third field. The new list replaces the old one rather than adding to it, even when the
    // chosen field is empty throughout and the list comes out empty.
    mRegionNamesArray = sGetNamesAtField(items, static_cast<UInt32>(SettingsControls::getSelectedRow(window.getMatrix(), 0)));
    updateUI(this);
}

// Lines gather in a local array and reach items only after the whole file is read, so a failure
// midway leaves the caller's array as it was. A file with no lines succeeds with an empty array.
bool AutoRegionSettingsUIHelper::sReadItems(const std::string& path, TNArray<TArray<CString>>& items)
{
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), path);
    if (file.open(1) != kNoError)
        return false;
    TNArray<TArray<CString>> lines;
    const CString tab("\t");
    for (;;) {
        // Reset for every line, so that the tests below judge this read alone.
        SError error = kNoError;
        CString line = file.readLine(&error);
        // Reaching the end of the data is the normal way out; any other error gives up the whole
        // file, including the lines already read.
        if (error == kEndOfDataError)
            break;
        if (error != kNoError) {
            file.close();
            return false;
        }
        // Empty fields are kept so that field numbers mean the same in every line: "a", tab, tab,
        // "c" gives three fields with "c" as field 2. Dropping the empty one would move it to
        // field 1.
        lines.add(line.components(tab, true));
    }
    file.close();
    items = lines;
    return true;
}

// The count is tested before the field is indexed, as lines may differ in length. For field 1, the
// lines "1, tab, Intro", "2" and "3, tab" give the single name Intro; a name's position therefore
// need not match its line's.
TNArray<CString> AutoRegionSettingsUIHelper::sGetNamesAtField(const TArray<TArray<CString>>& items, UInt32 field)
{
    TNArray<CString> names;
    for (const TArray<CString>& line : items) {
        if ((line.getCount() > field) && !line[field].isEmpty())
            names.add(line[field]);
    }
    return names;
}
