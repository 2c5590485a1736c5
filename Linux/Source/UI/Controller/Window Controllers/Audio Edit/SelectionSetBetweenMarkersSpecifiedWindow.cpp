/*
 * Lets the user pick two markers, the second later in the list than the first, to bound a
 * selection. The setup copies the marker pointers in time order and fills two pop-up buttons from
 * them, one without the last marker and one without the first. Equal indices in the two therefore
 * mean neighbouring markers, and each button's handler moves the other one when the pair would
 * turn round. The setup has to run before the result is read, and again when the markers change,
 * since the pointers are not owned.
 */
#include "SelectionSetBetweenMarkersSpecifiedWindow.h"

#include "AudioEditActionPropertiesWindow.h"
#include "CArray.h"
#include "CMediaFileMetadata.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using WidgetNames::named;

namespace {

constexpr const char* kTable = "SelectionSetBetweenMarkersSpecifiedWindow";

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

} // namespace

SelectionSetBetweenMarkersSpecifiedWindow::SelectionSetBetweenMarkersSpecifiedWindow(QWidget* parent) :
        QFWindow(parent), mStartMarkersPopUpButton(named(new PopUpButton(this), "startMarkersPopUpButton")),
        mEndMarkersPopUpButton(named(new PopUpButton(this), "endMarkersPopUpButton")),
        mOKButton(named(new QPushButton(sLocalized("okButtonTitle"), this), "okButton")),
        mCancelButton(named(new QPushButton(sLocalized("cancelButtonTitle"), this), "cancelButton"))
{
    setObjectName(QStringLiteral("selectionSetBetweenMarkersSpecifiedWindow"));
    setWindowTitle(sLocalized("windowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(sLocalized("messageText"), this), "messageTextField"));
    auto* form = new QFormLayout();
    form->addRow(sLocalized("startMarkerLabel"), mStartMarkersPopUpButton);
    form->addRow(sLocalized("endMarkerLabel"), mEndMarkersPopUpButton);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    mOKButton->setDefault(true);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The handlers cannot push each other back and forth: each makes the two indices equal, which
    // the other's test lets pass.
    connect(&mStartMarkersPopUpButton->getPopUpMenu(), &QMenu::triggered, this, [this] { startMarkerSelected(); });
    connect(&mEndMarkersPopUpButton->getPopUpMenu(), &QMenu::triggered, this, [this] { endMarkerSelected(); });
    awakeFromNib();
}

void SelectionSetBetweenMarkersSpecifiedWindow::setupWithMediaFileMetadata(const CMediaFileMetadata& metadata,
                                                                           const CAudioDisplaySettings& settings)
{
    // In time order: on a list in time order this is the list's own order, and no pair spans backwards.
    std::vector<CMarker*> markers = metadata.getMarkersInTimeOrder();
    // The same order as in the buttons, so that an index chosen there finds its marker here.
    mMarkers.assign(markers.begin(), markers.end());
    UInt32 timeFormat = AudioEditActionPropertiesWindow::sTimeFormat(settings);
    std::vector<const CMarker*> starts, ends;
    // With A, B and C the starts are A and B, the ends B and C. One marker leaves both lists
    // empty; with none, stepping from begin or end would leave the vector, hence the test.
    if (!mMarkers.empty()) {
        starts.assign(mMarkers.begin(), mMarkers.end() - 1);
        ends.assign(mMarkers.begin() + 1, mMarkers.end());
    }
    // Emptied first, as a repeated setup would otherwise add to the old items.
    for (PopUpButton* popUp : {mStartMarkersPopUpButton, mEndMarkersPopUpButton}) {
        popUp->getPopUpMenu().clear();
        popUp->selectItem(nullptr);
    }
    AudioEditActionPropertiesWindow::sAddMarkerItems(*mStartMarkersPopUpButton, starts, timeFormat, QString());
    AudioEditActionPropertiesWindow::sAddMarkerItems(*mEndMarkersPopUpButton, ends, timeFormat, QString());
    NSPopUpButtonAdditions::selectItemAtIndex(*mStartMarkersPopUpButton, 0);
    NSPopUpButtonAdditions::selectItemAtIndex(*mEndMarkersPopUpButton, 0);
}

void SelectionSetBetweenMarkersSpecifiedWindow::startMarkerSelected()
{
    // With four markers, moving the start to index 2, the third marker, while the end is at 0, the
    // second, moves the end to 2, the fourth.
    int start = NSPopUpButtonAdditions::indexOfSelectedItem(*mStartMarkersPopUpButton);
    if (NSPopUpButtonAdditions::indexOfSelectedItem(*mEndMarkersPopUpButton) < start)
        NSPopUpButtonAdditions::selectItemAtIndex(*mEndMarkersPopUpButton, start);
}

void SelectionSetBetweenMarkersSpecifiedWindow::endMarkerSelected()
{
    int end = NSPopUpButtonAdditions::indexOfSelectedItem(*mEndMarkersPopUpButton);
    if (NSPopUpButtonAdditions::indexOfSelectedItem(*mStartMarkersPopUpButton) > end)
        NSPopUpButtonAdditions::selectItemAtIndex(*mStartMarkersPopUpButton, end);
}

const CMarker* SelectionSetBetweenMarkersSpecifiedWindow::getMarker(int index) const
{
    // An index of -1, for no selection, gives null.
    return ((index >= 0) && ((size_t) index < mMarkers.size())) ? mMarkers[(size_t) index] : nullptr;
}

void SelectionSetBetweenMarkersSpecifiedWindow::getSelectedMarker1(const CMarker*& marker1,
                                                                   const CMarker*& marker2) const
{
    int start = NSPopUpButtonAdditions::indexOfSelectedItem(*mStartMarkersPopUpButton);
    int end = NSPopUpButtonAdditions::indexOfSelectedItem(*mEndMarkersPopUpButton);
    marker1 = getMarker(start);
    // The end button lacks the first marker, hence the 1 added. The test must come before: -1 + 1
    // would be 0 and return the first marker.
    marker2 = (end >= 0) ? getMarker(end + 1) : nullptr;
}
