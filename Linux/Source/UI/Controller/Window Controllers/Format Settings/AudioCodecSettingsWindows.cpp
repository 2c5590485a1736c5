/*
 * Builds the settings windows for four audio codecs, AAC, FLAC, Vorbis and MP3, and moves values
 * between their controls and the codec settings. A constructor adds the rows and connects the
 * signals; then setup (AAC) or fill (the others) loads the controls, and retrieveSettingsFromUI or
 * readBack stores them. AAC keeps pointers to the settings and the track and asks for its list of
 * rates anew whenever it needs it. Vorbis and MP3 instead keep mBitRateList, built by fill, whose
 * order matches the entries of their three bit-rate pop-ups, so an index turns back into a rate.
 * Those two windows therefore need fill before readBack.
 */
#include "AudioCodecSettingsWindows.h"

#include "CAudioTrackMediaInfo.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

const char* const kStringsTable = "AudioCodecSettingsUI";

QString sLocalized(const char* key)
{
    return QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(key)));
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// Keeps the order of the keys. That order matters, because callers store the index of the chosen
// title directly as a mode, method or stereo value.
std::vector<QString> sLocalizedList(const std::vector<const char*>& keys)
{
    std::vector<QString> titles;
    for (const char* key : keys)
        titles.push_back(sLocalized(key));
    return titles;
}

// Callers treat a negative index as "nothing selected" and either clamp it to 0 or test for it
// before indexing a list.
int sIndex(const PopUpButton& button)
{
    return NSPopUpButtonAdditions::indexOfSelectedItem(button);
}

void sSelect(PopUpButton& button, int index)
{
    NSPopUpButtonAdditions::selectItemAtIndex(button, index);
}

// The three pop-ups emptied and given the names; each selects its value's entry (the first when none has it).
void sFillTriple(const SBitRateTriple& triple, const std::vector<QString>& names, const std::vector<int>& selections)
{
    // The selections are read in this same order: middle, minimum, maximum.
    PopUpButton* buttons[] = {triple.mMiddle, triple.mMinimum, triple.mMaximum};
    for (int index = 0; index < 3; index++) {
        // Deselect before clearing: QMenu::clear deletes the actions the menu owns, and the button
        // must not be left with one of them as its selected item.
        buttons[index]->selectItem(nullptr);
        buttons[index]->getPopUpMenu().clear();
        NSPopUpButtonAdditions::addItemsWithTitles(*buttons[index], names);
        // A -1 from sExactIndex becomes 0 here, which is how a rate missing from the list ends up
        // on the first entry.
        sSelect(*buttons[index], std::max(selections[index], 0));
    }
}

// The index of the entry nearest the rate, the lower one on a tie.
int sNearestIndex(const std::vector<UInt32>& rates, UInt32 rate)
{
    // The strict comparison below keeps the earlier entry on a tie: for 64, 96, 128 and a rate of
    // 112 the distances are 48, 16 and 16, so index 1 (96) stays. An empty list gives 0 without
    // being read, so a caller must check for that before using the index.
    int nearest = 0;
    for (int index = 1; index < static_cast<int>(rates.size()); index++) {
        // Subtracts the smaller from the larger, because the rates are unsigned and 96 - 112 would
        // wrap to a huge distance.
        auto distance = [rate](UInt32 entry) { return (entry > rate) ? entry - rate : rate - entry; };
        if (distance(rates[index]) < distance(rates[nearest]))
            nearest = index;
    }
    return nearest;
}

// Unlike sNearestIndex, reports a missing rate as -1 and leaves the fallback to the caller.
int sExactIndex(const std::vector<UInt32>& rates, UInt32 rate)
{
    auto found = std::find(rates.begin(), rates.end(), rate);
    return (found != rates.end()) ? static_cast<int>(found - rates.begin()) : -1;
}

} // namespace

// Bit-rate triples

void SBitRateTriple::middleChanged() const
{
    // Keeps minimum <= middle <= maximum by comparing positions, not rates, so it relies on the
    // three pop-ups having the same entries in ascending order. The pop-up the user changed wins
    // and the others follow only as far as needed: with minimum 2, middle 5 and maximum 7, moving
    // the middle to 1 pulls the minimum to 1 and leaves the maximum at 7.
    int middle = sIndex(*mMiddle);
    if (sIndex(*mMinimum) > middle)
        sSelect(*mMinimum, middle);
    if (sIndex(*mMaximum) < middle)
        sSelect(*mMaximum, middle);
}

// The same rule with the minimum as the fixed point; it can only push the others up. From 2, 5, 7
// a minimum of 6 moves the middle to 6 and leaves the maximum; a minimum of 8 moves both to 8.
void SBitRateTriple::minimumChanged() const
{
    int minimum = sIndex(*mMinimum);
    if (sIndex(*mMiddle) < minimum)
        sSelect(*mMiddle, minimum);
    if (sIndex(*mMaximum) < minimum)
        sSelect(*mMaximum, minimum);
}

// The mirror case, which can only pull the others down: from 2, 5, 7 a maximum of 3 moves the
// middle to 3 and leaves the minimum at 2.
void SBitRateTriple::maximumChanged() const
{
    int maximum = sIndex(*mMaximum);
    if (sIndex(*mMiddle) > maximum)
        sSelect(*mMiddle, maximum);
    if (sIndex(*mMinimum) > maximum)
        sSelect(*mMinimum, maximum);
}

// AAC

AACAudioCodecSettingsWindow::AACAudioCodecSettingsWindow(bool isLowDelay) :
        FormatSettingsWindow(sLocalized(isLowDelay ? "aacLDWindowTitle" : "aacLCWindowTitle"),
                             sLocalized("okButtonTitle"), sLocalized("cancelButtonTitle")),
        mIsLowDelay(isLowDelay)
{
    setObjectName(QStringLiteral("aacAudioCodecSettingsWindow"));
    // The order of the entries is the encoding of mBitRateControlMode: 0 constant, 1 average, 2
    // constrained variable, 3 variable. setup and retrieveSettingsFromUI pass the index through
    // unchanged, so reordering the titles would change what is stored.
    mBitrateControlModePopUpButton = addPopUpButton("bitrateControlModePopUpButton", sLocalized("aacModeTitle"),
            sLocalizedList({"aacModeConstant", "aacModeAverage", "aacModeVariableConstrained", "aacModeVariable"}));
    // This row is put together by hand because updateUI changes the label's text with the mode, so
    // the label has to be kept in a member.
    mBitrateTitleTextField = new QLabel(QStringLiteral("Target Bit Rate:"));
    mBitratePopUpButton = new PopUpButton;
    auto* row = new QHBoxLayout;
    row->addWidget(mBitrateTitleTextField);
    row->addWidget(mBitratePopUpButton, 1);
    mBitrateTitleTextField->setObjectName(QStringLiteral("bitrateTitleTextField"));
    mBitratePopUpButton->setObjectName(QStringLiteral("bitratePopUpButton"));
    getRowsLayout().addLayout(row);
    mQualitySlider = addSlider("qualitySlider", sLocalized("aacQualityTitle"), 0, 127);
    // The connection is to the menu, not to its actions. setup does not depend on it: it calls
    // updateUI itself after selecting the mode.
    QObject::connect(&mBitrateControlModePopUpButton->getPopUpMenu(), &QMenu::triggered, this,
                     [this] { bitrateControlModeChanged(); });
}

// Keeps both pointers without copying, so the settings and the track must outlive the later calls
// to updateUI and retrieveSettingsFromUI. Neither may be null. The pointers and the mode have to
// be set before updateUI, which reads all of them to build the rate list.
void AACAudioCodecSettingsWindow::setup(CAACLCAudioCodecEncodingSettings* settings, const CAudioTrackMediaInfo* track)
{
    mAACAudioCodecEncodingSettings = settings;
    mAudioTrackMediaInfo = track;
    sSelect(*mBitrateControlModePopUpButton, settings->mBitRateControlMode);
    mQualitySlider->setValue(static_cast<int>(settings->mQuality));
    updateUI();
}

// The list depends on the mode now selected in the pop-up, not on the stored one. updateUI and
// retrieveSettingsFromUI both call this, so an index in the rate pop-up means the same entry in
// both as long as the pop-up was rebuilt after the last mode change.
TPtrArray<CMediaInfoBitrateInfo*> AACAudioCodecSettingsWindow::getBitrateInfos() const
{
    TPtrArray<CMediaInfoBitrateInfo*> infos;
    auto mode = static_cast<UInt32>(std::max(sIndex(*mBitrateControlModePopUpButton), 0));
    if (mIsLowDelay)
        sGetAACLDBitrateInfos(infos, *mAudioTrackMediaInfo, mode);
    else
        sGetAACLCBitrateInfos(infos, *mAudioTrackMediaInfo, mode);
    return infos;
}

// Rebuilds the rate pop-up for the current mode. The entry to select comes from the stored
// settings, not from the pop-up's previous selection, so a rate picked but not yet retrieved is
// not carried over to another mode.
void AACAudioCodecSettingsWindow::updateUI()
{
    int mode = sIndex(*mBitrateControlModePopUpButton);
    if ((mode == 0) || (mode == 1) || (mode == 3))
        mBitrateTitleTextField->setText(QStringLiteral("Target Bit Rate:"));
    else if (mode == 2)
        mBitrateTitleTextField->setText(QStringLiteral("Target Bit Rate Range:"));
    TPtrArray<CMediaInfoBitrateInfo*> infos = getBitrateInfos();
    mBitratePopUpButton->selectItem(nullptr);
    mBitratePopUpButton->getPopUpMenu().clear();
    // The first entry is the fallback when the new list lacks the stored rate. The loop does not
    // stop at a match, so among equal rates the last one is selected.
    int selected = 0;
    for (UInt32 index = 0; index < infos.getCount(); index++) {
        mBitratePopUpButton->getPopUpMenu().addAction(sQString(infos[index]->mName));
        if (static_cast<SInt32>(infos[index]->mBitRate) == mAACAudioCodecEncodingSettings->mBitRate)
            selected = static_cast<int>(index);
    }
    sSelect(*mBitratePopUpButton, selected);
}

void AACAudioCodecSettingsWindow::retrieveSettingsFromUI()
{
    mAACAudioCodecEncodingSettings->mBitRateControlMode = sIndex(*mBitrateControlModePopUpButton);
    TPtrArray<CMediaInfoBitrateInfo*> infos = getBitrateInfos();
    int index = sIndex(*mBitratePopUpButton);
    // With no selection, or an empty list, the stored bit rate is left as it was.
    if ((index >= 0) && (static_cast<UInt32>(index) < infos.getCount()))
        mAACAudioCodecEncodingSettings->mBitRate = static_cast<SInt32>(infos[static_cast<UInt32>(index)]->mBitRate);
    mAACAudioCodecEncodingSettings->mQuality = static_cast<UInt32>(mQualitySlider->value());
}

// FLAC

FLACAudioCodecSettingsWindow::FLACAudioCodecSettingsWindow() :
        FormatSettingsWindow(sLocalized("flacWindowTitle"), sLocalized("okButtonTitle"), sLocalized("cancelButtonTitle"))
{
    setObjectName(QStringLiteral("flacAudioCodecSettingsWindow"));
    mPresetSlider = addSlider("presetSlider", sLocalized("flacPresetTitle"), 0, 8);
    mBlockSizePopUpButton = addPopUpButton("blockSizePopUpButton", sLocalized("flacBlockSizeTitle"), {});
    // The block size travels as the entry's tag, so filling and reading back do not depend on the
    // entry's position or its text.
    for (int blockSize : {192, 256, 512, 576, 1024, 1152, 2048, 2304, 4096, 4608})
        NSMenuItemAdditions::setTag(*mBlockSizePopUpButton->getPopUpMenu().addAction(QString::number(blockSize)),
                                    blockSize);
    mLinearPredictionConstantOrderSlider = addSlider("linearPredictionConstantOrderSlider",
                                                     sLocalized("flacLPCOrderTitle"), 0, 12);
    mDoAdaptiveMidSideCheckBox = addCheckBox("doAdaptiveMidSideCheckBox", sLocalized("flacAdaptiveMidSideTitle"));
    mDoMidSideCheckBox = addCheckBox("doMidSideCheckBox", sLocalized("flacMidSideTitle"));
    mDoExhaustiveModelSearchCheckBox = addCheckBox("doExhaustiveModelSearchCheckBox",
                                                   sLocalized("flacExhaustiveModelSearchTitle"));
    mMinimumResidualPartionOrderSlider = addSlider("minimumResidualPartionOrderSlider",
                                                   sLocalized("flacMinimumPartitionOrderTitle"), 0, 8);
    mMaximumResidualPartionOrderSlider = addSlider("maximumResidualPartionOrderSlider",
                                                   sLocalized("flacMaximumPartitionOrderTitle"), 0, 8);
    // QSlider::valueChanged also fires when code calls setValue, not just when the user drags.
    // That is why fill and setupUIWithSettings block signals around some of their changes.
    QObject::connect(mPresetSlider, &QSlider::valueChanged, this, [this] { presetChanged(); });
    QObject::connect(mMinimumResidualPartionOrderSlider, &QSlider::valueChanged, this,
                     [this] { minimumResidualPartitionOrderChanged(); });
    QObject::connect(mMaximumResidualPartionOrderSlider, &QSlider::valueChanged, this,
                     [this] { maximumResidualPartitionOrderChanged(); });
}

void FLACAudioCodecSettingsWindow::fill(const CFLACAudioCodecEncodingSettings& settings)
{
    {
        // Blocked so that loading the level does not run presetChanged, which would fill the other
        // controls with the preset's values instead of the given settings. The inner scope ends
        // the block as soon as the value is set.
        QSignalBlocker blocker(mPresetSlider);
        mPresetSlider->setValue(settings.mCompressionLevel);
    }
    setupUIWithSettings(settings);
}

void FLACAudioCodecSettingsWindow::readBack(CFLACAudioCodecEncodingSettings& settings) const
{
    settings.mCompressionLevel = mPresetSlider->value();
    settings.mMaxLPCOrder = static_cast<UInt32>(mLinearPredictionConstantOrderSlider->value());
    // Without a selected entry the block size in the settings keeps its value.
    if (QAction* selected = mBlockSizePopUpButton->getSelectedItem())
        settings.mBlockSize = static_cast<UInt32>(NSMenuItemAdditions::getTag(*selected));
    settings.mLooseMidSideStereo = mDoAdaptiveMidSideCheckBox->isChecked();
    settings.mMidSideStereo = mDoMidSideCheckBox->isChecked();
    settings.mExhaustiveModelSearch = mDoExhaustiveModelSearchCheckBox->isChecked();
    settings.mMinResidualPartitionOrder = static_cast<UInt32>(mMinimumResidualPartionOrderSlider->value());
    settings.mMaxResidualPartitionOrder = static_cast<UInt32>(mMaximumResidualPartionOrderSlider->value());
}

void FLACAudioCodecSettingsWindow::presetChanged()
{
    // A scratch object receives the preset's values, and only the controls change; the caller's
    // settings stay untouched until readBack. Moving the preset slider thus overwrites manual
    // changes in the other controls, while changing those does not move the preset.
    CFLACAudioCodecEncodingSettings settings;
    settings.mCompressionLevel = mPresetSlider->value();
    settings.applyCompressionLevel(settings.mCompressionLevel);
    setupUIWithSettings(settings);
}

// The two partition orders are set as given, without dragging each other.
void FLACAudioCodecSettingsWindow::setupUIWithSettings(const CFLACAudioCodecEncodingSettings& settings)
{
    mLinearPredictionConstantOrderSlider->setValue(static_cast<int>(settings.mMaxLPCOrder));
    // Cleared first so that the entry for a previous block size does not stay selected if the new
    // one is not found.
    mBlockSizePopUpButton->selectItem(nullptr);
    NSPopUpButtonAdditions::selectItemDeepWithTag(*mBlockSizePopUpButton, static_cast<int>(settings.mBlockSize));
    mDoAdaptiveMidSideCheckBox->setChecked(settings.mLooseMidSideStereo);
    mDoMidSideCheckBox->setChecked(settings.mMidSideStereo);
    mDoExhaustiveModelSearchCheckBox->setChecked(settings.mExhaustiveModelSearch);
    // Both blockers last until the method returns. Without them a stored pair of minimum 4 and
    // maximum 2 would be altered just by showing it: setting 4 would raise the maximum to at least
    // 4, then setting 2 would drag the minimum down to 2.
    QSignalBlocker minimumBlocker(mMinimumResidualPartionOrderSlider);
    QSignalBlocker maximumBlocker(mMaximumResidualPartionOrderSlider);
    mMinimumResidualPartionOrderSlider->setValue(static_cast<int>(settings.mMinResidualPartitionOrder));
    mMaximumResidualPartionOrderSlider->setValue(static_cast<int>(settings.mMaxResidualPartitionOrder));
}

void FLACAudioCodecSettingsWindow::minimumResidualPartitionOrderChanged()
{
    // Raises the maximum to meet the minimum: a minimum of 6 against a maximum of 4 gives 6 and 6.
    // The setValue call triggers the maximum's handler in turn, which finds the two equal and does
    // nothing, so the handlers cannot loop.
    if (mMinimumResidualPartionOrderSlider->value() > mMaximumResidualPartionOrderSlider->value())
        mMaximumResidualPartionOrderSlider->setValue(mMinimumResidualPartionOrderSlider->value());
}

void FLACAudioCodecSettingsWindow::maximumResidualPartitionOrderChanged()
{
    // The opposite direction: a maximum of 2 against a minimum of 5 lowers the minimum to 2.
    if (mMinimumResidualPartionOrderSlider->value() > mMaximumResidualPartionOrderSlider->value())
        mMinimumResidualPartionOrderSlider->setValue(mMaximumResidualPartionOrderSlider->value());
}

// Vorbis

VorbisAudioCodecSettingsWindow::VorbisAudioCodecSettingsWindow() :
        FormatSettingsWindow(sLocalized("vorbisWindowTitle"), sLocalized("okButtonTitle"),
                             sLocalized("cancelButtonTitle"))
{
    setObjectName(QStringLiteral("vorbisAudioCodecSettingsWindow"));
    auto* matrix = new QWidget(this);
    matrix->setObjectName(QStringLiteral("encodeBasedOnMatrix"));
    auto* matrixLayout = new QHBoxLayout(matrix);
    matrixLayout->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < 2; row++) {
        auto* cell = new QRadioButton(sLocalized((row == 0) ? "vorbisAverageRowTitle" : "vorbisQualityRowTitle"), matrix);
        cell->setObjectName(QStringLiteral("encodeBasedOnRow%1").arg(row));
        // The row number becomes the button's id, so checkedId gives 0 for average bit rate and 1
        // for quality.
        mEncodeBasedOnMatrix.addButton(cell, row);
        matrixLayout->addWidget(cell);
    }
    getRowsLayout().addWidget(matrix);
    // idClicked comes from clicks and not from setChecked, so fill has to call
    // encodeBasedOnChanged itself.
    QObject::connect(&mEncodeBasedOnMatrix, &QButtonGroup::idClicked, this, [this] { encodeBasedOnChanged(); });

    mBitRates.mMiddle = addPopUpButton("averageBitratePopUpButton", sLocalized("vorbisAverageTitle"), {});
    // This row and the box below it exclude each other: fill shows the message when the track
    // offers no bit rates and the box when it does.
    mAverageBitrateNotAvailableView = addRow("averageBitrateNotAvailableView", QString(),
                                             new QLabel(sLocalized("vorbisNotAvailableMessage")));
    mAverageBitrateMinMaxView = addBox("averageBitrateMinMaxView", QString());
    mAverageBitrateMinimumEnabledCheckBox = addCheckBox("averageBitrateMinimumEnabledCheckBox",
                                                        sLocalized("vorbisMinimumTitle"), mAverageBitrateMinMaxView);
    mBitRates.mMinimum = addPopUpButton("averageBitrateMinimumPopUpButton", QString(), {}, mAverageBitrateMinMaxView);
    mAverageBitrateMaximumEnabledCheckBox = addCheckBox("averageBitrateMaximumEnabledCheckBox",
                                                        sLocalized("vorbisMaximumTitle"), mAverageBitrateMinMaxView);
    mBitRates.mMaximum = addPopUpButton("averageBitrateMaximumPopUpButton", QString(), {}, mAverageBitrateMinMaxView);

    mQualitySlider = addSlider("qualitySlider", sLocalized("vorbisQualityTitle"), -10, 100);
    auto* labels = new QHBoxLayout;
    mQualitySliderLowestTextField = new QLabel(sLocalized("vorbisLowestTitle"), this);
    mQualitySliderLowestTextField->setObjectName(QStringLiteral("qualitySliderLowestTextField"));
    mQualitySliderHighestTextField = new QLabel(sLocalized("vorbisHighestTitle"), this);
    mQualitySliderHighestTextField->setObjectName(QStringLiteral("qualitySliderHighestTextField"));
    labels->addWidget(mQualitySliderLowestTextField);
    labels->addStretch();
    labels->addWidget(mQualitySliderHighestTextField);
    getRowsLayout().addLayout(labels);

    // QCheckBox::clicked, unlike toggled, is not emitted by setChecked, so loading settings does
    // not run these handlers by signal.
    QObject::connect(mAverageBitrateMinimumEnabledCheckBox, &QCheckBox::clicked, this,
                     [this] { averageBitrateMinimumEnabledChanged(); });
    QObject::connect(mAverageBitrateMaximumEnabledCheckBox, &QCheckBox::clicked, this,
                     [this] { averageBitrateMaximumEnabledChanged(); });
    // Connecting to the menus keeps these connections valid when sFillTriple clears and refills
    // the entries.
    QObject::connect(&mBitRates.mMiddle->getPopUpMenu(), &QMenu::triggered, this, [this] { averageBitrateChanged(); });
    QObject::connect(&mBitRates.mMinimum->getPopUpMenu(), &QMenu::triggered, this,
                     [this] { averageBitrateMinimumChanged(); });
    QObject::connect(&mBitRates.mMaximum->getPopUpMenu(), &QMenu::triggered, this,
                     [this] { averageBitrateMaximumChanged(); });
}

void VorbisAudioCodecSettingsWindow::fill(const SVorbisAudioCodecSettings& settings, const CAudioTrackMediaInfo& track)
{
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> items = CVorbisAudioCodec::sGetBitRateMenuItems(track);
    mBitRateList.clear();
    std::vector<QString> names;
    for (UInt32 index = 0; index < items.getCount(); index++) {
        mBitRateList.push_back(items[index]->mBitRate);
        names.push_back(sQString(items[index]->mName));
    }
    bool hasList = !mBitRateList.empty();
    // Quality is chosen whenever the track has no bit rates, whatever the settings say, and the
    // average row is then disabled so that it cannot be picked. The button is checked before
    // encodeBasedOnChanged runs, since that reads checkedId.
    mEncodeBasedOnMatrix.button((hasList && !settings.mEncodeBasedOnQuality) ? 0 : 1)->setChecked(true);
    mEncodeBasedOnMatrix.button(0)->setEnabled(hasList);
    if (hasList) {
        // Clamped into the list, then the nearest entry, so that OK never reads a rate outside it.
        auto select = [this](UInt32 rate) {
            // std::clamp needs its lower bound not to exceed the upper, so the list must be
            // ascending. For 64, 96, 128 a rate of 200 becomes 128 (index 2), and a rate of 0
            // becomes 64 (index 0).
            return sNearestIndex(mBitRateList, std::clamp(rate, mBitRateList.front(), mBitRateList.back()));
        };
        sFillTriple(mBitRates, names,
                    {select(settings.mAverageBitrate), select(settings.mAverageBitrateMinimum),
                     select(settings.mAverageBitrateMaximum)});
    } else {
        sFillTriple(mBitRates, {}, {0, 0, 0});
    }
    mAverageBitrateNotAvailableView->setVisible(!hasList);
    mAverageBitrateMinMaxView->setVisible(hasList);
    mAverageBitrateMinimumEnabledCheckBox->setChecked(settings.mAverageBitrateMinimumEnabled);
    mAverageBitrateMaximumEnabledCheckBox->setChecked(settings.mAverageBitrateMaximumEnabled);
    // Rounded, not truncated, so that a floating-point product just below a whole step does not
    // land one step too low.
    mQualitySlider->setValue(static_cast<int>(std::lround(settings.mQuality * 10.0F * kQualitySliderScale)));
    encodeBasedOnChanged();
    averageBitrateMinimumEnabledChanged();
    averageBitrateMaximumEnabledChanged();
}

void VorbisAudioCodecSettingsWindow::readBack(SVorbisAudioCodecSettings& settings) const
{
    // With no button checked, checkedId is -1, which counts as quality here.
    settings.mEncodeBasedOnQuality = mEncodeBasedOnMatrix.checkedId() != 0;
    // Without a list there is nothing to index, and the average-rate fields keep their earlier
    // values, so opening the window for such a track does not erase them.
    if (!mBitRateList.empty()) {
        settings.mAverageBitrateMinimumEnabled = mAverageBitrateMinimumEnabledCheckBox->isChecked();
        settings.mAverageBitrateMaximumEnabled = mAverageBitrateMaximumEnabledCheckBox->isChecked();
        // Only the lower end is guarded. The upper end holds because fill gives each pop-up
        // exactly as many entries as mBitRateList has. The two limits are stored even when their
        // checkboxes are off; the enabled flags carry that state.
        auto rateAt = [this](const PopUpButton& button) { return mBitRateList[static_cast<size_t>(std::max(sIndex(button), 0))]; };
        settings.mAverageBitrate = rateAt(*mBitRates.mMiddle);
        settings.mAverageBitrateMinimum = rateAt(*mBitRates.mMinimum);
        settings.mAverageBitrateMaximum = rateAt(*mBitRates.mMaximum);
    }
    // The inverse of the conversion in fill. A quality that lies between two slider steps comes
    // back as the nearer step even if the user changed nothing.
    settings.mQuality = static_cast<Float32>(mQualitySlider->value()) / (10.0F * kQualitySliderScale);
}

void VorbisAudioCodecSettingsWindow::encodeBasedOnChanged()
{
    // Average mode enables the rate controls and quality mode the slider with its two labels. Each
    // limit's pop-up additionally needs its own checkbox to be checked.
    bool isAverage = mEncodeBasedOnMatrix.checkedId() == 0;
    mBitRates.mMiddle->setEnabled(isAverage);
    mAverageBitrateMinimumEnabledCheckBox->setEnabled(isAverage);
    mAverageBitrateMaximumEnabledCheckBox->setEnabled(isAverage);
    mBitRates.mMinimum->setEnabled(isAverage && mAverageBitrateMinimumEnabledCheckBox->isChecked());
    mBitRates.mMaximum->setEnabled(isAverage && mAverageBitrateMaximumEnabledCheckBox->isChecked());
    mQualitySlider->setEnabled(!isAverage);
    mQualitySliderLowestTextField->setEnabled(!isAverage);
    mQualitySliderHighestTextField->setEnabled(!isAverage);
}

void VorbisAudioCodecSettingsWindow::averageBitrateMinimumEnabledChanged()
{
    mBitRates.mMinimum->setEnabled(mAverageBitrateMinimumEnabledCheckBox->isChecked());
}

void VorbisAudioCodecSettingsWindow::averageBitrateMaximumEnabledChanged()
{
    mBitRates.mMaximum->setEnabled(mAverageBitrateMaximumEnabledCheckBox->isChecked());
}

// MP3

LAMEAudioCodecSettingsWindow::LAMEAudioCodecSettingsWindow() :
        FormatSettingsWindow(sLocalized("lameWindowTitle"), sLocalized("okButtonTitle"), sLocalized("cancelButtonTitle"))
{
    setObjectName(QStringLiteral("lameAudioCodecSettingsWindow"));
    // The index is stored as mMethod and compared with the kMethod constants, so the titles must
    // stay in the order of those values.
    mMethodPopUpButton = addPopUpButton("methodPopUpButton", sLocalized("lameMethodTitle"),
                                        sLocalizedList({"lameMethodConstant", "lameMethodAverage", "lameMethodVariable"}));
    // The rate controls and the quality slider sit in separate boxes so that methodChanged can
    // switch each group as a whole.
    mBitrateBox = addBox("bitrateBox", sLocalized("lameBitrateBoxTitle"));
    mBitRates.mMiddle = addPopUpButton("bitratePopUpButton", sLocalized("lameBitrateTitle"), {}, mBitrateBox);
    mBitrateAllowSampleRateAdjustmentCheckBox = addCheckBox("bitrateAllowSampleRateAdjustmentCheckBox",
                                                            sLocalized("lameAllowAdjustmentTitle"), mBitrateBox);
    mBitrateMinimumEnabledCheckBox = addCheckBox("bitrateMinimumEnabledCheckBox", sLocalized("lameMinimumTitle"),
                                                 mBitrateBox);
    mBitRates.mMinimum = addPopUpButton("bitrateMinimumPopUpButton", QString(), {}, mBitrateBox);
    mBitrateMinimumStrictlyEnforcedCheckBox = addCheckBox("bitrateMinimumStrictlyEnforcedCheckBox",
                                                          sLocalized("lameStrictlyEnforcedTitle"), mBitrateBox);
    mBitrateMaximumEnabledCheckBox = addCheckBox("bitrateMaximumEnabledCheckBox", sLocalized("lameMaximumTitle"),
                                                 mBitrateBox);
    mBitRates.mMaximum = addPopUpButton("bitrateMaximumPopUpButton", QString(), {}, mBitrateBox);
    mQualityBox = addBox("qualityBox", sLocalized("lameQualityBoxTitle"));
    mQualitySlider = addSlider("qualitySlider", sLocalized("lameQualityTitle"), 0, 9, mQualityBox);
    // As with the method, the index is the stored mStereoMode value, so the order of the titles
    // matters.
    mStereoModePopUpButton = addPopUpButton("stereoModePopUpButton", sLocalized("lameStereoModeTitle"),
            sLocalizedList({"lameStereoAuto", "lameStereoMono", "lameStereoStereo", "lameStereoJoint"}));
    mAudioIsCopyrightedCheckBox = addCheckBox("audioIsCopyrightedCheckBox", sLocalized("lameCopyrightedTitle"));
    mOriginalMaterialCheckBox = addCheckBox("originalMaterialCheckBox", sLocalized("lameOriginalTitle"));
    mEnforceStrictISOComplianceCheckBox = addCheckBox("enforceStrictISOComplianceCheckBox",
                                                      sLocalized("lameStrictISOTitle"));

    QObject::connect(&mMethodPopUpButton->getPopUpMenu(), &QMenu::triggered, this, [this] { methodChanged(); });
    QObject::connect(mBitrateMinimumEnabledCheckBox, &QCheckBox::clicked, this,
                     [this] { minimumBitrateEnabledChanged(); });
    QObject::connect(mBitrateMaximumEnabledCheckBox, &QCheckBox::clicked, this,
                     [this] { maximumBitrateEnabledChanged(); });
    QObject::connect(&mBitRates.mMiddle->getPopUpMenu(), &QMenu::triggered, this, [this] { bitrateChanged(); });
    QObject::connect(&mBitRates.mMinimum->getPopUpMenu(), &QMenu::triggered, this, [this] { minimumBitrateChanged(); });
    QObject::connect(&mBitRates.mMaximum->getPopUpMenu(), &QMenu::triggered, this, [this] { maximumBitrateChanged(); });
}

void LAMEAudioCodecSettingsWindow::fill(const CLAMEAudioCodecEncodingSettings& settings,
                                        const CAudioTrackMediaInfo& track)
{
    sSelect(*mMethodPopUpButton, static_cast<int>(settings.mMethod));
    TPtrArray<CMediaInfoBitrateInfo*> infos;
    sGetLAMEBitrateInfos(infos, track);
    mBitRateList.clear();
    std::vector<QString> names;
    for (UInt32 index = 0; index < infos.getCount(); index++) {
        // The list entries are a thousand times the unit of the settings: 128000 becomes 128,
        // which can then be compared with mBitRate directly.
        mBitRateList.push_back(infos[index]->mBitRate / 1000);
        names.push_back(sQString(infos[index]->mName));
    }
    // Exact matches here, not nearest ones: a rate the list lacks selects the first entry, and
    // reading back then stores that entry's rate.
    sFillTriple(mBitRates, names,
                {sExactIndex(mBitRateList, settings.mBitRate), sExactIndex(mBitRateList, settings.mMinimumBitRate),
                 sExactIndex(mBitRateList, settings.mMaximumBitRate)});
    mBitrateAllowSampleRateAdjustmentCheckBox->setChecked(settings.mAllowSampleRateAdjustment);
    // A limit of 0 means "off"; there is no separate flag, so the checkbox is derived from the
    // rate.
    mBitrateMinimumEnabledCheckBox->setChecked(settings.mMinimumBitRate != 0);
    mBitrateMinimumStrictlyEnforcedCheckBox->setChecked(settings.mMinimumBitRateStrictlyEnforced);
    mBitrateMaximumEnabledCheckBox->setChecked(settings.mMaximumBitRate != 0);
    // The slider runs opposite to the stored value, so its right end is 0: a stored 2 shows as 7,
    // and readBack turns 7 back into 2.
    mQualitySlider->setValue(9 - static_cast<int>(settings.mQuality));
    sSelect(*mStereoModePopUpButton, static_cast<int>(settings.mStereoMode));
    mAudioIsCopyrightedCheckBox->setChecked(settings.mCopyrighted);
    mOriginalMaterialCheckBox->setChecked(settings.mOriginal);
    mEnforceStrictISOComplianceCheckBox->setChecked(settings.mStrictISO);
    // Comes after the checkboxes are set, because it reads them to decide which limit controls are
    // enabled, and setChecked does not trigger their clicked handlers.
    methodChanged();
    bitrateChanged();
}

void LAMEAudioCodecSettingsWindow::readBack(CLAMEAudioCodecEncodingSettings& settings) const
{
    // Gives 0 when nothing is selected or the list is empty, so a missing rate never indexes past
    // the list.
    auto rateAt = [this](const PopUpButton& button) {
        int index = sIndex(button);
        return ((index >= 0) && (static_cast<size_t>(index) < mBitRateList.size())) ? mBitRateList[static_cast<size_t>(index)]
                                                                                     : 0U;
    };
    // Clamped before the cast, since -1 as a UInt32 would become 4294967295.
    settings.mMethod = static_cast<UInt32>(std::max(sIndex(*mMethodPopUpButton), 0));
    settings.mBitRate = rateAt(*mBitRates.mMiddle);
    settings.mAllowSampleRateAdjustment = mBitrateAllowSampleRateAdjustmentCheckBox->isChecked();
    // An unchecked limit is written as 0, so the rate its pop-up showed is not remembered for the
    // next fill.
    settings.mMinimumBitRate = mBitrateMinimumEnabledCheckBox->isChecked() ? rateAt(*mBitRates.mMinimum) : 0;
    settings.mMinimumBitRateStrictlyEnforced = mBitrateMinimumStrictlyEnforcedCheckBox->isChecked();
    settings.mMaximumBitRate = mBitrateMaximumEnabledCheckBox->isChecked() ? rateAt(*mBitRates.mMaximum) : 0;
    settings.mQuality = static_cast<UInt8>(9 - mQualitySlider->value());
    settings.mStereoMode = static_cast<UInt32>(std::max(sIndex(*mStereoModePopUpButton), 0));
    settings.mCopyrighted = mAudioIsCopyrightedCheckBox->isChecked();
    settings.mOriginal = mOriginalMaterialCheckBox->isChecked();
    settings.mStrictISO = mEnforceStrictISOComplianceCheckBox->isChecked();
}

// Constant uses the bit-rate box without its limits, average adds the limits, and variable
// disables that box and enables the quality box instead.
void LAMEAudioCodecSettingsWindow::methodChanged()
{
    int method = sIndex(*mMethodPopUpButton);
    bool isAverage = method == CLAMEAudioCodecEncodingSettings::kMethodAverage;
    // The box as a whole is set before the controls inside it, so that the finer rules that follow
    // have the last word.
    NSBoxAdditions::setEnabled(*mBitrateBox, method != CLAMEAudioCodecEncodingSettings::kMethodVariable);
    mBitrateMinimumEnabledCheckBox->setEnabled(isAverage);
    mBitrateMaximumEnabledCheckBox->setEnabled(isAverage);
    mBitRates.mMinimum->setEnabled(isAverage && mBitrateMinimumEnabledCheckBox->isChecked());
    mBitrateMinimumStrictlyEnforcedCheckBox->setEnabled(isAverage && mBitrateMinimumEnabledCheckBox->isChecked());
    mBitRates.mMaximum->setEnabled(isAverage && mBitrateMaximumEnabledCheckBox->isChecked());
    NSBoxAdditions::setEnabled(*mQualityBox, method == CLAMEAudioCodecEncodingSettings::kMethodVariable);
}

// Needs no check of the method: methodChanged enables this checkbox for the average method only,
// so a click cannot arrive under another one. The strict-enforcement checkbox follows along, as it
// has meaning only with a minimum.
void LAMEAudioCodecSettingsWindow::minimumBitrateEnabledChanged()
{
    mBitRates.mMinimum->setEnabled(mBitrateMinimumEnabledCheckBox->isChecked());
    mBitrateMinimumStrictlyEnforcedCheckBox->setEnabled(mBitrateMinimumEnabledCheckBox->isChecked());
}

// Relies on the same condition as the minimum's handler; the maximum has no strict-enforcement
// option to update.
void LAMEAudioCodecSettingsWindow::maximumBitrateEnabledChanged()
{
    mBitRates.mMaximum->setEnabled(mBitrateMaximumEnabledCheckBox->isChecked());
}
