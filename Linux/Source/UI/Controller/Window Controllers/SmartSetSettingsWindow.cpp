/*
 * Turns a set's stored criteria into editable rows and the rows back into stored criteria. The
 * constructor builds the controls and the operation menus; setupWithMediaAssetSet then remembers
 * the set and fills the controls, and collectSettings reads them back into that same set, so it
 * needs the setup to have run. Rows, whether loaded or newly added, get their operations from the
 * window's three menus. Stored criteria that yield no row wait in a member between the two calls.
 */
#include "SmartSetSettingsWindow.h"

#include "CDatabase.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "SmartItemParameterView.h"
#include "StringsTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace {

// The list's top follows from these: 2 * 12 + 2 * 24 + 8 = 80.
constexpr int kMargin = 12;
constexpr int kFieldHeight = 24;
constexpr int kLabelWidth = 80;
constexpr int kMethodPopUpWidth = 260;
// Below the name and the method; above the buttons' strip.
constexpr int kListTop = 2 * kMargin + 2 * kFieldHeight + 8;
constexpr int kButtonStrip = 48;
// Each count is tied to the strings table, which is asked for one title per index, here
// numericOperation0 to numericOperation5. The index is also the operation number a row stores, so
// the titles may not be reordered on their own.
constexpr int kNumericOperationCount = 6;
constexpr int kTextOperationCount = 8;
constexpr int kBooleanOperationCount = 2;

QString sLocalized(const std::string& key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(SmartSetSettingsWindow::kStringsTable),
                                                                 CString(key.c_str())));
}

// Builds the keys by appending the index to the prefix, from 0 to count - 1, so the menu positions
// equal the numbers in the keys.
void sFillOperationMenu(QMenu& menu, const std::string& prefix, int count)
{
    for (int index = 0; index < count; index++)
        menu.addAction(sLocalized(prefix + std::to_string(index)));
}

} // namespace

SmartSetSettingsWindow::SmartSetSettingsWindow(QWidget* parent) :
        QFWindow(parent),
        nameTextField(new QLineEdit(this)),
        selectionMethodPopUpButton(new PopUpButton(this)),
        parameterViewListView(new ParameterViewListView(this)),
        okButton(new QPushButton(sLocalized("okButtonTitle"), this)),
        mCancelButton(new QPushButton(sLocalized("cancelButtonTitle"), this))
{
    setObjectName("SmartSetSettingsWindow");
    setWindowTitle(sLocalized("windowTitle"));
    auto* nameLabel = new QLabel(sLocalized("nameTitle"), this);
    nameLabel->setGeometry(kMargin, kMargin, kLabelWidth, kFieldHeight);
    auto* matchLabel = new QLabel(sLocalized("matchTitle"), this);
    matchLabel->setGeometry(kMargin, 2 * kMargin + kFieldHeight, kLabelWidth, kFieldHeight);
    nameTextField->setObjectName("nameTextField");
    selectionMethodPopUpButton->setObjectName("selectionMethodPopUpButton");
    // The titles have to be in the order of kSelectionAll and kSelectionAny, as the conversions
    // below work on the index alone.
    NSPopUpButtonAdditions::addItemsWithTitles(*selectionMethodPopUpButton,
                                               {sLocalized("matchAllTitle"), sLocalized("matchAnyTitle")});
    NSPopUpButtonAdditions::selectItemAtIndex(*selectionMethodPopUpButton, kSelectionAll);
    parameterViewListView->setObjectName("parameterViewListView");
    // Makes the window the source of new rows, through parameterViewForNewRow.
    parameterViewListView->setDelegate(this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    mCancelButton->setObjectName("cancelButton");
    // Has to happen before any row is made, because a row copies the entries of these menus in its
    // constructor.
    buildOperationMenus();
    QObject::connect(nameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChangeNotification(); });
    // One empty row's height for the list: it grows the window by whole rows from here.
    resize(kWidth, kListTop + ParameterViewListView::kRowHeight + kButtonStrip);
    layoutControls();
    awakeFromNib();
}

void SmartSetSettingsWindow::buildOperationMenus()
{
    sFillOperationMenu(numericOperationMenu, "numericOperation", kNumericOperationCount);
    sFillOperationMenu(textOperationMenu, "textOperation", kTextOperationCount);
    sFillOperationMenu(booleanOperationMenu, "booleanOperation", kBooleanOperationCount);
}

// Every index other than kSelectionAny, a negative one included, gives the mode in which all
// criteria must hold.
UInt8 SmartSetSettingsWindow::getInclusionMethodForSelectionIndex(int index)
{
    return (index == kSelectionAny) ? CMetadataRegistry::kMatchModeAny : CMetadataRegistry::kMatchModeAll;
}

// Here the fallback is the other way round: every stored method but kMatchModeAll is shown as
// "any", and collectSettings then stores it as kMatchModeAny.
int SmartSetSettingsWindow::getSelectionIndexForInclusionMethod(UInt8 method)
{
    return (method == CMetadataRegistry::kMatchModeAll) ? kSelectionAll : kSelectionAny;
}

void SmartSetSettingsWindow::setupWithMediaAssetSet(CMediaAssetSet* set)
{
    mMediaAssetSet = set;
    nameTextField->setText(PaneTexts::oneLine(set->getName()));
    const CMetadataItemInclusionSettings& settings = set->getSmartSettings();
    NSPopUpButtonAdditions::selectItemAtIndex(*selectionMethodPopUpButton,
                                              getSelectionIndexForInclusionMethod(settings.getMethod()));

    // One dictionary at a time, so that those the registry cannot make a criterion of are known and kept.
    const CQFMetadataRegistry& registry = *CDatabase::getMetadataRegistry();
    const CArrayX& infos = settings.getMetadataItemInfos();
    // Emptied first, so that a second setup does not carry the criteria of the former set into the
    // new one.
    mUnshownMetadataItemInfos = CArrayX();
    std::vector<ParameterView*> rows;
    for (UInt32 index = 0; index < infos.getCount(); index++) {
        CArrayX single;
        single += infos.getDictionaryAtIndex(index);
        // With a single dictionary passed in, an empty result points to exactly that dictionary.
        // With stored criteria A, B and C, of which B yields nothing, A and C become rows and B is
        // kept; collectSettings later writes A, C, B.
        TPtrArray<CMetadataItemValueCompareInfo*> compareInfos = registry.createValueCompareInfos(single);
        if (compareInfos.getCount() == 0) {
            mUnshownMetadataItemInfos += infos.getDictionaryAtIndex(index);
            continue;
        }
        // The row copies the criterion, so it does not depend on compareInfos, which ends with
        // this pass.
        rows.push_back(SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
                *compareInfos[0], numericOperationMenu, textOperationMenu, booleanOperationMenu));
    }
    parameterViewListView->setParameterViewsArray(rows);
    // Called directly because textChanged is not emitted when the new name equals the old text: a
    // set with an empty name would otherwise leave OK enabled.
    controlTextDidChangeNotification();
}

void SmartSetSettingsWindow::collectSettings()
{
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos(true);
    // The cast relies on every row being a SmartItemParameterView, which is what both
    // setupWithMediaAssetSet and parameterViewForNewRow create. Asking a row for its criterion
    // also reads its controls, so a value still being typed is included. The copy is needed
    // because the row keeps its own object.
    for (ParameterView* row : parameterViewListView->getParameterViewsArray())
        compareInfos.add(static_cast<SmartItemParameterView*>(row)->metadataItemValueCompareInfo().copy());
    mMediaAssetSet->setName(PaneTexts::toCString(nameTextField->text()));
    CArrayX infos = CMetadataRegistry::getValueCompareInfoDictionaries(compareInfos);
    // Without this step, criteria that have no row would be lost from the set on OK.
    for (UInt32 index = 0; index < mUnshownMetadataItemInfos.getCount(); index++)
        infos += mUnshownMetadataItemInfos.getDictionaryAtIndex(index);
    UInt8 method = getInclusionMethodForSelectionIndex(
            NSPopUpButtonAdditions::indexOfSelectedItem(*selectionMethodPopUpButton));
    // The window owns the created settings and passes them on by reference; they are freed when
    // the method ends.
    std::unique_ptr<CMetadataItemInclusionSettings> settings(CMetadataItemInclusionSettings::create(method, infos));
    mMediaAssetSet->setSmartSettings(*settings);
}

// The new row copies the default criterion, so editing the row leaves the shared default as it is.
ParameterView* SmartSetSettingsWindow::parameterViewForNewRow(ParameterViewListView& list)
{
    return SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
            sGetDefaultFilenameCompareInfo(), numericOperationMenu, textOperationMenu, booleanOperationMenu);
}

void SmartSetSettingsWindow::controlTextDidChangeNotification()
{
    // The text is not trimmed, so a name made only of spaces counts as a name.
    okButton->setEnabled(!nameTextField->text().isEmpty());
}

void SmartSetSettingsWindow::resizeEvent(QResizeEvent* event)
{
    QFWindow::resizeEvent(event);
    layoutControls();
}

void SmartSetSettingsWindow::layoutControls()
{
    int fieldX = kMargin + kLabelWidth;
    nameTextField->setGeometry(fieldX, kMargin, width() - 2 * kMargin - kLabelWidth, kFieldHeight);
    selectionMethodPopUpButton->setGeometry(fieldX, 2 * kMargin + kFieldHeight, kMethodPopUpWidth, kFieldHeight);
    // The list takes all the height between the fields and the button strip, and zero in a window
    // too low for both.
    parameterViewListView->setGeometry(kMargin, kListTop, width() - 2 * kMargin,
                                       std::max(height() - kListTop - kButtonStrip, 0));
    // Centres the buttons of height 30 in the strip, 9 below its top. At the width of 780, OK
    // starts at 668 and Cancel at 556, which leaves a gap of 12 between them.
    int buttonY = height() - kButtonStrip + (kButtonStrip - 30) / 2;
    okButton->setGeometry(width() - kMargin - 100, buttonY, 100, 30);
    mCancelButton->setGeometry(width() - 2 * kMargin - 200, buttonY, 100, 30);
}
