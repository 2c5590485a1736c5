/*
 * Lets the user choose what one naming option item stands for, through a pop-up of three fixed
 * types followed by a submenu per metadata family. The row edits its own copy of the item: a menu
 * choice stores the type and then refreshes the controls from it, and typing stores the text.
 * Submenus stay empty until first shown, so the starting selection is worked out from the registry
 * and not from menu items. Without a registry only the fixed types are offered.
 */
#include "NamingOptionItemParameterView.h"

#include "CDatabase.h"
#include "CMetadataItem.h"
#include "CNamingOption.h"
#include "CQFMetadataRegistry.h"
#include "MenuAdditions.h"
#include "PaneTexts.h"
#include "PopUpButton.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The file-format tag families, the media-information family and the external catalogues' families.
constexpr UInt32 kTypeMenuFamilyMask = CMetadataRegistry::kFamilyMaskFileFormatTags |
        CMetadataRegistry::kFamilyMaskGeneralInformation | CMetadataRegistry::kFamilyMaskCatalogues;
const QString kItemChangedAction = QStringLiteral("popUpButtonItemChanged:");
// Dynamic properties set on each submenu: the family it lists, and whether its items were already
// added.
constexpr const char* kFamilyIDProperty = "familyID";
constexpr const char* kFilledProperty = "filled";

struct SMenuEntry {
    QString mTitle;
    UInt32 mType;
};

// A family's displayable items by name, as its submenu lists them. The registry is only read once the program
// has started, so each family's list is made once and serves every row's first show.
const std::vector<SMenuEntry>& sFamilyEntries(const CMetadataRegistry& registry, UInt32 familyID)
{
    // Keyed by registry as well as family, so two registries do not share a list. Map nodes do not
    // move, so a returned reference stays valid while other families are added.
    static std::map<std::pair<const CMetadataRegistry*, UInt32>, std::vector<SMenuEntry>> sEntries;
    auto [found, isNew] = sEntries.try_emplace({&registry, familyID});
    // Being new to the map, not being empty, is what triggers the build, so a family without
    // displayable items is not queried again.
    if (isNew)
        for (const CMetadataItem* item : registry.getItemsOfFamily(familyID, CMetadataRegistry::kQueryFlagSortByName,
                                                                  CMetadataItem::kNameStylePlain))
            if (item->isDisplayable())
                found->second.push_back({PaneTexts::oneLine(item->getName(CMetadataItem::kNameStylePlain)),
                                         item->getItemID()});
    return found->second;
}

QFont sSmallSystemFont()
{
    QFont font;
    font.setPointSizeF(font.pointSizeF() - 2.0);
    return font;
}

} // namespace

// The returned widget has no parent, so it belongs to the caller until it is placed in one. A null
// item gives a row with a default-constructed item.
NamingOptionItemParameterView* NamingOptionItemParameterView::namingOptionParameterViewWithNamingOptionItemOrNil(
        const CNamingOptionItem* item)
{
    return new NamingOptionItemParameterView(item);
}

NamingOptionItemParameterView::NamingOptionItemParameterView(const CNamingOptionItem* item, QWidget* parent) :
        ParameterView(parent),
        mNamingOptionItem((item != nullptr) ? std::make_unique<CNamingOptionItem>(*item)
                                            : std::make_unique<CNamingOptionItem>()),
        mRegistry(CDatabase::getMetadataRegistry()),
        mPopUpButton(new PopUpButton(this)),
        mEditTextField(new QLineEdit(this)),
        mDisplayTextField(new QLabel(this))
{
    QFont font = sSmallSystemFont();
    mPopUpButton->setObjectName("namingOptionItemPopUpButton");
    mPopUpButton->setFont(font);
    mEditTextField->setObjectName("namingOptionItemEditTextField");
    mEditTextField->setFont(font);
    mEditTextField->setText(PaneTexts::toQString(mNamingOptionItem->getText()));
    mDisplayTextField->setObjectName("namingOptionItemDisplayTextField");
    mDisplayTextField->setFont(font);
    mDisplayTextField->setAutoFillBackground(false);
    QPalette palette = mEditTextField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    mEditTextField->setPalette(palette);
    // The menu has to exist before the refresh below, which looks up the fixed items and
    // mFamilyItems to find the selection.
    buildTypeMenu();
    updateUIWithCurrentMenuItemOrNil(nullptr);
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // does not write back to the item.
    QObject::connect(mEditTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChangeNotification(); });
}

NamingOptionItemParameterView::~NamingOptionItemParameterView() = default;

// An empty title also serves as the test for "not a fixed type" in
// updateUIWithCurrentMenuItemOrNil. A new fixed type therefore needs a title here as well as a
// place in buildTypeMenu's list.
QString NamingOptionItemParameterView::getFixedTitle(UInt32 type)
{
    switch (type) {
        case CNamingOptionItem::kTypeFilename: return QStringLiteral("Filename");
        case CNamingOptionItem::kTypeText: return QStringLiteral("Text");
        case CNamingOptionItem::kTypeFileIndex: return QStringLiteral("File Index");
        default: return QString();
    }
}

void NamingOptionItemParameterView::buildTypeMenu()
{
    QMenu& menu = mPopUpButton->getPopUpMenu();
    MenuTarget target = [this](QAction& item) { popUpButtonItemChanged(item); };
    for (UInt32 type : {CNamingOptionItem::kTypeFilename, CNamingOptionItem::kTypeText,
                        CNamingOptionItem::kTypeFileIndex})
        NSMenuAdditions::addEnabledItemWithTitle(menu, getFixedTitle(type), target, kItemChangedAction,
                QKeySequence(), QVariant(type));
    if (mRegistry == nullptr)
        return;

    for (const SMetadataFamily* family : mRegistry->getFamilies(kTypeMenuFamilyMask, 0)) {
        auto* submenu = new QMenu(&menu);
        submenu->setProperty(kFamilyIDProperty, family->mFamilyID);
        QAction* familyItem = NSMenuAdditions::addSubmenu(menu, submenu, PaneTexts::oneLine(family->mName));
        // Remembered by family so that the pop-up can select a family whose submenu has not been
        // filled yet.
        mFamilyItems.emplace(family->mFamilyID, familyItem);
        QObject::connect(submenu, &QMenu::aboutToShow, submenu, [this, submenu] { fillFamilySubmenu(*submenu); });
    }
}

// Runs each time a submenu is about to show but does its work once. Without the filled mark, a
// second show would add every item again and connect triggered twice, handling one choice two
// times.
void NamingOptionItemParameterView::fillFamilySubmenu(QMenu& submenu)
{
    if (submenu.property(kFilledProperty).toBool() || (mRegistry == nullptr))
        return;

    submenu.setProperty(kFilledProperty, true);
    for (const SMenuEntry& entry : sFamilyEntries(*mRegistry, submenu.property(kFamilyIDProperty).toUInt()))
        submenu.addAction(entry.mTitle)->setData(QVariant(entry.mType));
    // One connection for the submenu, in place of a target and action per item: each item has the row as its
    // target, its choice going to popUpButtonItemChanged.
    QObject::connect(&submenu, &QMenu::triggered, this, [this](QAction* item) { popUpButtonItemChanged(*item); });
}

QAction* NamingOptionItemParameterView::getFamilyItem(UInt32 familyID) const
{
    auto found = mFamilyItems.find(familyID);
    return (found != mFamilyItems.end()) ? found->second : nullptr;
}

QAction* NamingOptionItemParameterView::findFixedItem(UInt32 type) const
{
    // Entries with a submenu are families and not choices, so they are passed over whatever data
    // they carry.
    for (QAction* item : mPopUpButton->getPopUpMenu().actions())
        if ((item->menu() == nullptr) && (item->data().toUInt() == type))
            return item;
    return nullptr;
}

void NamingOptionItemParameterView::popUpButtonItemChanged(QAction& item)
{
    // The type is stored first because the update reads it back from mNamingOptionItem, not from
    // the menu item.
    mNamingOptionItem->setTypeID(item.data().toUInt());
    updateUIWithCurrentMenuItemOrNil(&item);
}

// Called with the chosen item after a menu choice and with null from the constructor, when the
// selection must be found from the stored type. A fixed type shows at most the edit field, and
// only for kTypeText; any other type shows the display label instead.
void NamingOptionItemParameterView::updateUIWithCurrentMenuItemOrNil(QAction* item)
{
    UInt32 type = mNamingOptionItem->getTypeID();
    bool isFixed = !getFixedTitle(type).isEmpty();
    if (isFixed) {
        mPopUpButton->selectItem((item != nullptr) ? item : findFixedItem(type));
        mEditTextField->setVisible(type == CNamingOptionItem::kTypeText);
        mDisplayTextField->setVisible(false);
        return;
    }

    mEditTextField->setVisible(false);
    if (item != nullptr) {
        // The pop-up shows the family, as the parent of the chosen item, while the label beside it
        // names the item itself.
        mPopUpButton->selectItem(NSMenuItemAdditions::additionsParentItem(*item));
        showMetadataItemTitle(item->text());
        return;
    }

    // What the item's submenu would hold, without building it: a displayable item of a family of the menu.
    const CMetadataItem* metadataItem = (mRegistry != nullptr) ? mRegistry->getItem(type) : nullptr;
    // The result is null for an unknown type, an item that is not displayable, or a family outside
    // the menu's mask. The pop-up is then given no item to select and the label stays blank.
    QAction* familyItem = ((metadataItem != nullptr) && metadataItem->isDisplayable())
            ? getFamilyItem(mRegistry->getFamilyOfItem(type)->mFamilyID) : nullptr;
    mPopUpButton->selectItem(familyItem);
    showMetadataItemTitle((familyItem != nullptr)
            ? PaneTexts::oneLine(metadataItem->getName(CMetadataItem::kNameStylePlain)) : QString());
}

void NamingOptionItemParameterView::showMetadataItemTitle(const QString& title)
{
    // The full title is kept because the label holds only the shortened form; layoutControls
    // shortens it afresh for each width.
    mDisplayTitle = title;
    mDisplayTextField->setVisible(true);
    layoutControls();
}

void NamingOptionItemParameterView::controlTextDidChangeNotification()
{
    mNamingOptionItem->setText(PaneTexts::toCString(mEditTextField->text()));
}

void NamingOptionItemParameterView::resizeEvent(QResizeEvent* event)
{
    ParameterView::resizeEvent(event);
    layoutControls();
}

void NamingOptionItemParameterView::layoutControls()
{
    QRect bounds = getContentBounds();
    // QRect::right() is the last column inside the rectangle, hence the + 1: bounds starting at 0
    // with width 300 have right() 299 and their edge at 300. The lower limit of 0 keeps a very
    // narrow row from giving a negative width.
    int fieldWidth = std::max(bounds.right() + 1 - kFieldX, 0);
    mPopUpButton->setGeometry(kPopUpX, 0, kPopUpWidth, bounds.height());
    mEditTextField->setGeometry(kFieldX, (bounds.height() - kEditFieldHeight) / 2, fieldWidth, kEditFieldHeight);
    mDisplayTextField->setGeometry(kFieldX, (bounds.height() - kDisplayFieldHeight) / 2, fieldWidth,
                                   kDisplayFieldHeight);
    // Set after the geometry and on every layout, so that a widened row regains text that was cut
    // off before.
    mDisplayTextField->setText(PaneTexts::elidedLine(mDisplayTitle, mDisplayTextField->fontMetrics(), fieldWidth));
}
