/*
 * Keeps one criterion and a set of controls in step. The constructor copies the criterion, fills
 * the menus and shows the criterion; choosing an item replaces it, while the operation and value
 * are read from the controls when the text edit ends or the criterion is asked for. The
 * criterion's value kind decides in both directions which operations are offered, which value
 * control is used and how its content is converted. The operation travels as a menu index, so the
 * order of the operation menus has to match the operation numbers.
 */
#include "SmartItemParameterView.h"

#include "CDatabase.h"
#include "CMetadataItem.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "MenuAdditions.h"
#include "PaneTexts.h"
#include "PopUpButton.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

const QString kItemChangedAction = QStringLiteral("metadataPopUpButtonItemChanged:");
constexpr UInt32 kQueryFlags = CMetadataRegistry::kQueryFlagDisplayable | CMetadataRegistry::kQueryFlagSortByName;

QFont sSmallSystemFont()
{
    QFont font;
    font.setPointSizeF(font.pointSizeF() - 2.0);
    return font;
}

// Both date conversions measure from this one moment, which makes them inverses of each other to
// the millisecond. It is built in UTC, so the stored seconds do not depend on the machine's time
// zone.
const QDateTime& sReferenceDate()
{
    static const QDateTime sDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return sDate;
}

} // namespace

SmartItemParameterView* SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
        const CMetadataItemValueCompareInfo& compareInfo, const QMenu& numericOperationMenu,
        const QMenu& textOperationMenu, const QMenu& booleanOperationMenu)
{
    return new SmartItemParameterView(compareInfo, numericOperationMenu, textOperationMenu, booleanOperationMenu);
}

// The criterion is copied, so edits in the row never reach the caller's object. The controls are
// children of the row, and Qt deletes them with it.
SmartItemParameterView::SmartItemParameterView(const CMetadataItemValueCompareInfo& compareInfo,
                                               const QMenu& numericOperationMenu, const QMenu& textOperationMenu,
                                               const QMenu& booleanOperationMenu, QWidget* parent) :
        ParameterView(parent),
        mMetadataItemValueCompareInfo(compareInfo.copy()),
        mMetadataPopUpButton(new PopUpButton(this)),
        mMetadataTextField(new QLabel(this)),
        mOperationPopUpButton(new PopUpButton(this)),
        mValueTextField(new QLineEdit(this)),
        mValueDatePicker(new QDateTimeEdit(this))
{
    // These are the row's own menus, which showOperations draws on at every change of item; they
    // have to be filled before the first update below.
    NSMenuAdditions::addItemsFromMenu(mNumericOperationMenu, numericOperationMenu);
    NSMenuAdditions::addItemsFromMenu(mTextOperationMenu, textOperationMenu);
    NSMenuAdditions::addItemsFromMenu(mBooleanOperationMenu, booleanOperationMenu);
    QFont font = sSmallSystemFont();
    mMetadataPopUpButton->setObjectName("metadataPopUpButton");
    mMetadataPopUpButton->setFont(font);
    mMetadataTextField->setObjectName("metadataTextField");
    mMetadataTextField->setFont(font);
    mOperationPopUpButton->setObjectName("operationPopUpButton");
    mOperationPopUpButton->setFont(font);
    mValueTextField->setObjectName("valueTextField");
    mValueTextField->setFont(font);
    mValueDatePicker->setObjectName("valueDatePicker");
    mValueDatePicker->setFont(font);
    mValueDatePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    mValueDatePicker->setCalendarPopup(false);
    // Matches dateFromReferenceSeconds, which hands the picker local times.
    mValueDatePicker->setTimeSpec(Qt::LocalTime);
    // The menu has to exist before the update that follows: with a null item, the update searches
    // it for the entry of the criterion's item.
    buildMetadataMenu();
    updateUIWithCurrentMetadataMenuItemOrNil(nullptr);
    // Only the text field reports the end of an edit. Changes to the date picker and the operation
    // pop-up are picked up when the criterion is next read.
    QObject::connect(mValueTextField, &QLineEdit::editingFinished, this,
                     [this] { valueTextDidEndEditingNotification(); });
}

SmartItemParameterView::~SmartItemParameterView() = default;

// Rounds to the nearest millisecond, and negative values give earlier moments: 1.5 becomes 1500
// ms, or 00:00:01.500 UTC on 1 January 2001, and -0.5 becomes 23:59:59.500 UTC the day before.
// Only then is the result expressed in local time.
QDateTime SmartItemParameterView::dateFromReferenceSeconds(Float64 seconds)
{
    return sReferenceDate().addMSecs((qint64) std::llround(seconds * 1000.0)).toLocalTime();
}

// msecsTo compares moments, not clock readings, so a local date needs no conversion first:
// midnight UTC on 2 January 2001 gives 86400000 ms and thus 86400.0, in whichever zone it is
// expressed.
Float64 SmartItemParameterView::referenceSecondsFromDate(const QDateTime& date)
{
    return (Float64) sReferenceDate().msecsTo(date) / 1000.0;
}

// Makes one submenu per family. Each entry carries its item's ID as data, which is what the lookup
// in updateUIWithCurrentMetadataMenuItemOrNil and the handler metadataPopUpButtonItemChanged
// identify it by. Without a registry the menu stays empty. A family whose items are all left out
// still gets its submenu.
void SmartItemParameterView::buildMetadataMenu()
{
    const CQFMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    if (registry == nullptr)
        return;

    QMenu& menu = mMetadataPopUpButton->getPopUpMenu();
    MenuTarget target = [this](QAction& item) { metadataPopUpButtonItemChanged(item); };
    for (const SMetadataFamily* family : registry->getFamilies(kFamilyMask, kQueryFlags)) {
        auto* submenu = new QMenu(&menu);
        for (const CMetadataItem* item : registry->getItemsOfFamily(family->mFamilyID, kQueryFlags,
                                                                     CMetadataItem::kNameStylePlain))
            if (item->isDisplayable())
                NSMenuAdditions::addEnabledItemWithTitle(*submenu,
                        PaneTexts::oneLine(item->getName(CMetadataItem::kNameStylePlain)), target,
                        kItemChangedAction, QKeySequence(), QVariant(item->getItemID()));
        NSMenuAdditions::addSubmenu(menu, submenu, PaneTexts::oneLine(family->mName));
    }
}

// The reference is to the row's own object, which is destroyed when another item is chosen. A
// caller that keeps the criterion has to copy it, as SmartSetSettingsWindow::collectSettings does.
const CMetadataItemValueCompareInfo& SmartItemParameterView::metadataItemValueCompareInfo()
{
    updateMetadataItemValueCompareInfo();
    return *mMetadataItemValueCompareInfo;
}

void SmartItemParameterView::metadataPopUpButtonItemChanged(QAction& item)
{
    const CQFMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    const CMetadataItem* metadataItem = (registry != nullptr) ? registry->getItem(item.data().toUInt()) : nullptr;
    // An ID the registry does not know leaves the criterion and the controls as they were.
    if (metadataItem == nullptr)
        return;

    // The former criterion is deleted here, and its operation and value are not carried over to
    // the new item.
    mMetadataItemValueCompareInfo.reset(metadataItem->newValueCompareInfo(CDictionaryX()));
    updateUIWithCurrentMetadataMenuItemOrNil(&item);
}

void SmartItemParameterView::updateUIWithCurrentMetadataMenuItemOrNil(QAction* item)
{
    const CMetadataItem* metadataItem = mMetadataItemValueCompareInfo->getMetadataItem();
    if ((item == nullptr) && (metadataItem != nullptr))
        item = NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(mMetadataPopUpButton->getPopUpMenu(),
                                                                             QVariant(metadataItem->getItemID()));
    // When no entry is found, the pop-up selection and the name keep what they showed, but the
    // operations and the value are still updated below.
    if (item != nullptr) {
        // The pop-up's own entries are the families, and the chosen item sits in a submenu, so it
        // is the parent entry that is selected; the label carries the item's name.
        mMetadataPopUpButton->selectItem(NSMenuItemAdditions::additionsParentItem(*item));
        mMetadataTextField->setText(item->text());
    }
    switch (mMetadataItemValueCompareInfo->getValueKind()) {
        case CMetadataItemValueCompareInfo::kValueKindNumber:
        // Dates are compared like numbers and share their operations.
        case CMetadataItemValueCompareInfo::kValueKindDate:
            showOperations(mNumericOperationMenu);
            break;
        case CMetadataItemValueCompareInfo::kValueKindText:
            showOperations(mTextOperationMenu);
            break;
        default:
            // Other value kinds leave the operation and value controls untouched.
            return;
    }
    showValue();
}

// Clears the pop-up first, as the entries of the former value kind would otherwise stay in front
// and shift the indexes. The operation number is then used directly as the index: operation 2
// selects the third entry.
void SmartItemParameterView::showOperations(const QMenu& menu)
{
    QMenu& operations = mOperationPopUpButton->getPopUpMenu();
    operations.clear();
    NSMenuAdditions::addItemsFromMenu(operations, menu);
    NSPopUpButtonAdditions::selectItemAtIndex(*mOperationPopUpButton,
                                              (int) mMetadataItemValueCompareInfo->getOperation());
}

void SmartItemParameterView::showValue()
{
    bool isDate = mMetadataItemValueCompareInfo->getValueKind() == CMetadataItemValueCompareInfo::kValueKindDate;
    // The two value controls occupy the same place in the row, so exactly one of them may be
    // shown.
    mValueTextField->setVisible(!isDate);
    mValueDatePicker->setVisible(isDate);
    if (isDate)
        mValueDatePicker->setDateTime(dateFromReferenceSeconds(mMetadataItemValueCompareInfo->getValueFloat64()));
    else
        mValueTextField->setText(PaneTexts::toQString(mMetadataItemValueCompareInfo->getValueString()));
}

void SmartItemParameterView::updateMetadataItemValueCompareInfo()
{
    // An operation past the menu's entries (none selected) is the first one.
    UInt32 operation = (UInt32) std::max(NSPopUpButtonAdditions::indexOfSelectedItem(*mOperationPopUpButton), 0);
    // The value is read from the control that showValue displays for the same kind: text for
    // numbers and texts, seconds for dates. Numbers go in as a string and are parsed by the
    // criterion. Other kinds leave the criterion unchanged.
    switch (mMetadataItemValueCompareInfo->getValueKind()) {
        case CMetadataItemValueCompareInfo::kValueKindNumber:
            mMetadataItemValueCompareInfo->setOperationAndValueFromString(operation,
                    PaneTexts::toCString(mValueTextField->text()));
            break;
        case CMetadataItemValueCompareInfo::kValueKindDate:
            mMetadataItemValueCompareInfo->setOperationAndValueFromFloat64(operation,
                    referenceSecondsFromDate(mValueDatePicker->dateTime()));
            break;
        case CMetadataItemValueCompareInfo::kValueKindText:
            mMetadataItemValueCompareInfo->setOperationAndValue(operation,
                    PaneTexts::toCString(mValueTextField->text()));
            break;
        default:
            return;
    }
}

void SmartItemParameterView::valueTextDidEndEditingNotification()
{
    updateMetadataItemValueCompareInfo();
    // Replaces the typed text with the criterion's own form of it. Setting the text from code does
    // not emit editingFinished, so this does not call itself again.
    showValue();
}

void SmartItemParameterView::resizeEvent(QResizeEvent* event)
{
    ParameterView::resizeEvent(event);
    layoutControls();
}

void SmartItemParameterView::layoutControls()
{
    QRect bounds = getContentBounds();
    int w = bounds.width();
    int h = bounds.height();
    // The value takes the width left after the fixed columns: a content width of 700 leaves 700 -
    // 524 - 8 = 168. Below 532 it is held at zero, not negative.
    int valueWidth = std::max(w - kValueX - kValueRightMargin, 0);
    mMetadataPopUpButton->setGeometry(kMetadataPopUpX, 0, kMetadataPopUpWidth, h);
    // Centred vertically: in a row 24 high, the label of height 14 starts at 5.
    mMetadataTextField->setGeometry(kMetadataTextFieldX, (h - kMetadataTextFieldHeight) / 2, kMetadataTextFieldWidth,
                                    kMetadataTextFieldHeight);
    mOperationPopUpButton->setGeometry(kOperationPopUpX, 0, kOperationPopUpWidth, h);
    mValueTextField->setGeometry(kValueX, (h - kValueTextFieldHeight) / 2, valueWidth, kValueTextFieldHeight);
    mValueDatePicker->setGeometry(kValueX, (h - kValueDatePickerHeight) / 2, valueWidth, kValueDatePickerHeight);
}
