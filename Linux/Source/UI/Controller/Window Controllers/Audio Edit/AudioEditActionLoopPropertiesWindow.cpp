/*
 * Edits a loop's name, range, type and play count. Setup keeps the loop's pointer and fills the
 * controls from it, and writeValues() carries their contents back. The type needs no lookup table,
 * because the position of a pop-up item is the type's number; both directions check the bounds
 * first. The play count passes through text and is brought into range on the way back.
 */
#include "AudioEditActionLoopPropertiesWindow.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"
#include "PopUpButton.h"

#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// In the loop's type order.
const char* const kTypeTitleKeys[] = {"typeNoneTitle", "typeForwardTitle", "typeBackwardTitle",
                                      "typeForwardBackwardTitle"};
// Has to equal the number of title keys above, as it bounds the type both when it is shown and
// when it is written.
constexpr int kTypeCount = 4;

} // namespace

AudioEditActionLoopPropertiesWindow::AudioEditActionLoopPropertiesWindow(QWidget* parent) :
        AudioEditActionPropertiesRangeWindow(kUnit, "audioEditActionLoopPropertiesWindow", parent),
        mNameTextField(makeTextField("nameTextField")), mTypePopUpButton(new PopUpButton(this)),
        mPlayCountTextField(makeTextField("playCountTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    mTypePopUpButton->setObjectName(QStringLiteral("typePopUpButton"));
    std::vector<QString> titles;
    // Added in key order, which makes an item's index equal to the loop type it stands for.
    for (const char* key : kTypeTitleKeys)
        titles.push_back(getLocalizedString(key));
    NSPopUpButtonAdditions::addItemsWithTitles(*mTypePopUpButton, titles);
    addRow("nameLabel", {mNameTextField});
    addRangeRows();
    addRow("typeLabel", {mTypePopUpButton});
    addRow("playCountLabel", {mPlayCountTextField});
    finishLayout();
}

UInt32 AudioEditActionLoopPropertiesWindow::sPlayCountForText(const QString& text)
{
    // strtoll saturates far beyond the UInt32 range, so the clamp below sees every large number.
    long long value = std::strtoll(text.toUtf8().constData(), nullptr, 10);
    // Clamping comes before the cast, which would otherwise wrap: "-5" gives 0 instead of
    // 4294967291, and "5000000000" gives 4294967295 instead of 705032704.
    return (UInt32) std::clamp<long long>(value, 0, std::numeric_limits<UInt32>::max());
}

void AudioEditActionLoopPropertiesWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionLoopPropertiesUIInfo& request)
{
    mLoop = request.mLoop;
    setupNamedItem(info, request, *mLoop, *mNameTextField, request.mMediaFileMetadata->getLoops());
    // A type outside 0 ... 3 has no item in the pop-up, so nothing is selected for it.
    if ((mLoop->mType >= 0) && (mLoop->mType < kTypeCount))
        NSPopUpButtonAdditions::selectItemAtIndex(*mTypePopUpButton, mLoop->mType);
    mPlayCountTextField->setText(QString::number(mLoop->mPlayCount));
}

void AudioEditActionLoopPropertiesWindow::writeValues()
{
    int type = NSPopUpButtonAdditions::indexOfSelectedItem(*mTypePopUpButton);
    if ((type >= 0) && (type < kTypeCount))
        mLoop->mType = type;
    sWriteName(*mNameTextField, mLoop->mName);
    writeRange(*mLoop);
    mLoop->mPlayCount = sPlayCountForText(mPlayCountTextField->text());
}
