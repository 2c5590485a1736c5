/*
 * Builds the colour window row by row and keeps its preset pop-up in step with the registry's
 * colours. The factory function fixes the order: the constructor lays out the pop-ups, each colour
 * group adds its rows below, then the preset pop-up is filled and the menu item bound. Later a
 * colour pick, a chosen preset or a preset command changes the registry first and then calls
 * reloadPresetPopUpButton(), which rebuilds the items and enables the fitting commands. The items
 * carry addresses of the sets in mColorSets, so items and list must be replaced together.
 */
#include "ColorWindowController.h"

#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CString.h"
#include "MenuAdditions.h"
#include "NewColorRegistryPresetNameWindow.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SelectColorRegistryPresetWindow.h"
#include "StringsTable.h"
#include "WidgetNames.h"
#include "WindowSheets.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <cmath>

using WidgetNames::named;

namespace {

// The pop-ups' row at the top; every view added later goes this far above the window's bottom.
constexpr int kMargin = 20;
// The pop-ups span x 20 to 160 and 166 to 232. With the window 252 wide, that leaves the margin of
// 20 on the right too.
const QRect kPresetPopUpFrame(kMargin, kMargin, 140, 25);
const QRect kPresetActionPopUpFrame(166, kMargin, 66, 25);
// For this frame and the next the y has no effect, since addSubviewToContentView() works it out
// from the window's height.
const QRect kSeparatorFrame(kMargin, 0, 212, 1);
const QRect kGroupTitleFrame(kMargin, 0, 212, 13);
constexpr double kGroupGap = 8.0;
constexpr double kFirstColorGap = 11.0;
constexpr double kColorGap = 7.0;

constexpr ColorWindowController::SKeyForID kGroupTitleKeys[] = {
    {'WIND', "windowGroupTitle"},
    {'PAEW', "audioWaveformChannelGUIElementGroupTitle"},
};

constexpr ColorWindowController::SKeyForID kPresetTitleKeys[] = {
    {'Pre1', "preset1Title"},
    {'Pre2', "preset2Title"},
    {'Pre3', "preset3Title"},
    {'Pres', "presetTitle"},
};

// One item of the command pop-up. The handler is a member pointer, so buildWindow() can make all
// items in one loop.
struct SCommand {
    int mTag;
    const char* mTitleKey;
    const char* mAction;
    void (ColorWindowController::*mMethod)();
};

constexpr SCommand kCommands[] = {
    {ColorWindowController::kCreatePresetTag, "newPresetMenuItemTitle", "createPreset",
     &ColorWindowController::createPreset},
    {ColorWindowController::kUpdatePresetTag, "updatePresetMenuItemTitle", "updatePreset",
     &ColorWindowController::updatePreset},
    {ColorWindowController::kRemovePresetTag, "removePresetMenuItemTitle", "removePreset",
     &ColorWindowController::removePreset},
};

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// Reads back the address addPresetItem() stored; null for the placeholder item. It points into
// mColorSets and holds only until the next reload.
const CColorSet* sColorSet(const QAction& item)
{
    return reinterpret_cast<const CColorSet*>(item.data().value<quintptr>());
}

// Runs the handler with the sheet's code once it ends; nothing while the window has a sheet already.
void sBeginSheet(QFWindow& window, QDialog& sheet, std::function<void(int code)> ended)
{
    // Tested before connecting, or a refused sheet would leave its handler behind to run at a
    // later ending.
    if (WindowSheets::hasSheet(&window))
        return;
    // The sheets are reused for the controller's life. Without the single-shot connection each
    // opening would add another handler, and the second confirmed sheet would create or update
    // twice.
    QObject::connect(&sheet, &QDialog::finished, &window, std::move(ended), Qt::SingleShotConnection);
    WindowSheets::beginOwnedSheet(&window, &sheet);
}

} // namespace

std::unique_ptr<ColorWindowController> ColorWindowController::colorWindowControllerWithColorRegistry(
        CColorRegistry* colorRegistry, const QString& itemTitle, const QString& menuTitle, QWidget& mainMenu)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ColorWindowController> controller(new ColorWindowController(colorRegistry));
    for (const CColorGroup& group : colorRegistry->getColorGroups())
        controller->addColorGroupViews(group.getGroupID(), group.getColorIDs());
    controller->reloadPresetPopUpButton();
    controller->setupMenuItemWithTitle(itemTitle, menuTitle, mainMenu);
    return controller;
}

// Members are initialized in the order of their declaration, where the window comes before the
// content view and that before the pop-ups. Keep that order, as each one is the parent of the
// next.
ColorWindowController::ColorWindowController(CColorRegistry* colorRegistry) :
        mColorRegistry(colorRegistry), mWindow(new QFWindow(nullptr, Qt::Window)),
        mContentView(named(new QWidget(mWindow), "contentView")),
        mPresetPopUpButton(named(new PopUpButton(mContentView), "presetPopUpButton")),
        mPresetActionPopUpButton(named(new PopUpButton(mContentView), "presetActionPopUpButton")),
        mPresetNameWindow(new NewColorRegistryPresetNameWindow(mWindow)),
        mSelectPresetWindow(new SelectColorRegistryPresetWindow(mWindow))
{
    buildWindow();
}

// Deleting the window also deletes its child widgets, among them the content view with the pop-ups
// and colour rows.
ColorWindowController::~ColorWindowController()
{
    delete mWindow;
}

void ColorWindowController::buildWindow()
{
    mWindow->setObjectName(QStringLiteral("ColorWindow"));
    mWindow->setWindowTitle(getLocalizedString("windowTitle"));
    // QRect::bottom() is the last row inside the frame, 20 + 25 - 1 = 44, hence the + 1. The
    // starting height is 45 + 20 = 65.
    int height = kPresetPopUpFrame.bottom() + 1 + kMargin;
    mWindow->setFixedSize(kWindowWidth, height);
    mContentView->setGeometry(0, 0, kWindowWidth, height);
    mPresetPopUpButton->setGeometry(kPresetPopUpFrame);
    mPresetActionPopUpButton->setGeometry(kPresetActionPopUpFrame);

    // The commands' pop-up always shows its title item; the items are commands, not a choice.
    QAction* title = NSPopUpButtonAdditions::addEnabledItemWithTitle(*mPresetActionPopUpButton,
            getLocalizedString("presetActionsTitle"), MenuTarget(), QString(), QKeySequence());
    // The title item is only a caption and must not be chosen as a command.
    title->setEnabled(false);
    for (const SCommand& command : kCommands) {
        auto run = [this, method = command.mMethod](QAction&) { (this->*method)(); };
        QAction* item = NSPopUpButtonAdditions::addEnabledItemWithTitle(*mPresetActionPopUpButton,
                getLocalizedString(command.mTitleKey), run, QString::fromLatin1(command.mAction), QKeySequence());
        // The tag is how reloadPresetPopUpButton() finds the item again to enable or disable it.
        NSMenuItemAdditions::setTag(*item, command.mTag);
    }
    mPresetActionPopUpButton->selectItem(title);
    // After the button's own handler, which selects the item chosen.
    QObject::connect(&mPresetActionPopUpButton->getPopUpMenu(), &QMenu::triggered, mPresetActionPopUpButton,
                     [this, title] { mPresetActionPopUpButton->selectItem(title); });

    mWindow->awakeFromNib();
    mWindow->setMenuValidator(this);
}

// Adds a separator, a title and one row per colour. The separator takes 1 + 8 pixels, the title 13
// + 8, the first row 23 + 11 and each further row 23 + 7, so a group of three colours makes the
// window 9 + 21 + 34 + 60 = 124 pixels taller.
void ColorWindowController::addColorGroupViews(UInt32 groupID, const TNumericArray<UInt32>& colorIDs)
{
    auto* separator = named(new QFrame(), "groupSeparator");
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(kSeparatorFrame);
    addSubviewToContentView(separator, kGroupGap);

    auto* title = named(new QLabel(getLocalizedStringForID(kGroupTitleKeys, groupID)), "groupTitle");
    title->setFont(getSmallSystemFont(true));
    title->setGeometry(kGroupTitleFrame);
    addSubviewToContentView(title, kGroupGap);

    double gap = kFirstColorGap;
    for (UInt32 colorID : colorIDs) {
        // The row has no parent until addSubviewToContentView() puts it into the content view,
        // which then owns it; the vector only refers to it.
        auto* view = new ColorRegistryColorView(mColorRegistry, groupID, colorID, this);
        addSubviewToContentView(view, gap);
        mColorRegistryColorViews.push_back(view);
        gap = kColorGap;
    }
}

// The view needs its final height beforehand, as both the new window height and its position
// follow from it. For the first separator, 1 pixel high with a gap of 8, the height grows from 65
// to 74 and the view lands at y 74 - 20 - 1 = 53, which is 8 below the pop-ups' end at 45.
void ColorWindowController::addSubviewToContentView(QWidget* view, double deltaOffset)
{
    int height = mContentView->height() + view->height() + (int) std::lround(deltaOffset);
    mWindow->setFixedSize(kWindowWidth, height);
    mContentView->resize(kWindowWidth, height);
    view->setParent(mContentView);
    view->move(view->x(), height - kMargin - view->height());
    // setParent() hides a widget, so it has to be shown again.
    view->show();
}

void ColorWindowController::setupMenuItemWithTitle(const QString& itemTitle, const QString& menuTitle,
                                                   QWidget& mainMenu)
{
    QMenu* menu = nullptr;
    QAction* item = NSMenuAdditions::itemWithTitleInMenuWithTitle(mainMenu, menuTitle, itemTitle, &menu);
    if (item == nullptr)
        return;
    // The menu item belongs to the main menu and may outlive this controller. The destructor
    // deletes the window, which clears this pointer, and the handler then leaves the controller
    // alone.
    QPointer<QFWindow> window(mWindow);
    NSMenuItemAdditions::setTarget(*item, [this, window](QAction&) {
        if (window != nullptr)
            toggleColorWindowShowHide();
    }, QString::fromLatin1(kToggleAction));
    // The title depends on whether the window is visible, so it is renewed each time the menu
    // opens. The window as context ends the connection along with it.
    QObject::connect(menu, &QMenu::aboutToShow, mWindow, [this, item] { validateMenuItem(*item); });
    validateMenuItem(*item);
}

void ColorWindowController::toggleColorWindowShowHide()
{
    mWindow->setVisible(!mWindow->isVisible());
}

bool ColorWindowController::validateMenuItem(QAction& item)
{
    if (item.objectName() == QLatin1String(kToggleAction)) {
        item.setText(getLocalizedString(mWindow->isVisible() ? "hideColorWindowMenuItemTitle"
                                                             : "showColorWindowMenuItemTitle"));
        return true;
    }
    return item.objectName() == QLatin1String(kPresetSelectedAction);
}

void ColorWindowController::presetSelected(QAction& item)
{
    const CColorSet* colorSet = sColorSet(item);
    if (colorSet == nullptr)
        return;
    // The reload replaces the set the item points at.
    CColorSet chosen(*colorSet);
    mColorRegistry->applyColorSet(chosen);
    reloadPresetPopUpButton();
    // The rows read the registry only when told to, so each has to be refreshed after the whole
    // set has changed.
    for (ColorRegistryColorView* view : mColorRegistryColorViews)
        view->updateUI();
}

void ColorWindowController::createPreset()
{
    // The sheet is reused and would otherwise open with the name typed last time.
    mPresetNameWindow->getPresetNameTextField()->clear();
    sBeginSheet(*mWindow, *mPresetNameWindow, [this](int code) {
        if (code != NewColorRegistryPresetNameWindow::kConfirmReturnCode)
            return;
        QByteArray name = mPresetNameWindow->getPresetNameTextField()->text().toUtf8();
        // The length is in UTF-8 bytes, not characters: "Café" has 4 characters but 5 bytes.
        mColorRegistry->addColorSet(CString(name.constData(), (SInt32) name.size()));
        reloadPresetPopUpButton();
    });
}

void ColorWindowController::updatePreset()
{
    // The list is filled anew for every opening, as presets may have been added, updated or
    // removed since the last one.
    mSelectPresetWindow->setupWithColorSets(mColorRegistry->getColorSets(false));
    sBeginSheet(*mWindow, *mSelectPresetWindow, [this](int code) {
        const CColorSet* selected = mSelectPresetWindow->selectedColorSet();
        // Confirming with nothing selected changes nothing, just like cancelling.
        if ((code != SelectColorRegistryPresetWindow::kConfirmReturnCode) || (selected == nullptr))
            return;
        // A copy shares the stored preset.
        CColorSet preset(*selected);
        mColorRegistry->updateColorSet(preset);
        reloadPresetPopUpButton();
    });
}

void ColorWindowController::removePreset()
{
    QAction* item = mPresetPopUpButton->getSelectedItem();
    const CColorSet* colorSet = (item != nullptr) ? sColorSet(*item) : nullptr;
    // The reload disables the command in these cases, but the method is public and can also be
    // called without the menu item.
    if ((colorSet == nullptr) || colorSet->getInfo().mIsFactoryPreset)
        return;
    // The set passed is the one in mColorSets, which stays in place until the reload below
    // replaces it.
    mColorRegistry->removeColorSet(*colorSet);
    reloadPresetPopUpButton();
}

// Rebuilds the preset items from the registry, selects the one the current colours equal and sets
// which commands are available. Needed after each change to the colours or the presets.
void ColorWindowController::reloadPresetPopUpButton()
{
    const CColorSet* matching = mColorRegistry->getMatchingColorSet();
    QMenu& menu = mPresetPopUpButton->getPopUpMenu();
    // The item chosen may still be delivering its trigger: the old items go once the loop is back.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        item->deleteLater();
    }
    // Drops the selection before the new items come, so that the button does not keep an item that
    // is about to be deleted.
    mPresetPopUpButton->selectItem(nullptr);
    if (matching == nullptr)
        mPresetPopUpButton->selectItem(addPresetItem(getLocalizedString("noPresetSelectedTitle"), nullptr));

    // Must be assigned before the items are made, because they store the addresses of its
    // elements. Changing the list anywhere else would leave the items pointing at old sets.
    mColorSets = mColorRegistry->getColorSets(true);
    // The first equal set is the match; a later twin stays unselected.
    bool isMatchSelected = false;
    // Iterates by reference on purpose: the address of a loop copy would be useless once the loop
    // moves on.
    for (const CColorSet& colorSet : mColorSets) {
        QAction* item = addPresetItem(getTitleForColorSet(colorSet), &colorSet);
        if (!isMatchSelected && (matching != nullptr) && (colorSet == *matching)) {
            mPresetPopUpButton->selectItem(item);
            isMatchSelected = true;
        }
    }

    bool isUserPreset = (matching != nullptr) && !matching->getInfo().mIsFactoryPreset;
    // Colours that equal no preset can be saved as a new one or into an existing one, but there is
    // nothing to remove. On a user preset only remove is enabled, and on a factory preset none of
    // the three.
    NSPopUpButtonAdditions::setItemWithTagEnabled(*mPresetActionPopUpButton, kCreatePresetTag, matching == nullptr);
    NSPopUpButtonAdditions::setItemWithTagEnabled(*mPresetActionPopUpButton, kUpdatePresetTag, matching == nullptr);
    NSPopUpButtonAdditions::setItemWithTagEnabled(*mPresetActionPopUpButton, kRemovePresetTag, isUserPreset);
}

QAction* ColorWindowController::addPresetItem(const QString& title, const CColorSet* colorSet)
{
    return NSPopUpButtonAdditions::addEnabledItemWithTitle(*mPresetPopUpButton, title,
            [this](QAction& item) { presetSelected(item); }, QString::fromLatin1(kPresetSelectedAction),
            QKeySequence(), QVariant::fromValue(reinterpret_cast<quintptr>(colorSet)));
}

// Only the pop-up needs work: the row has already redrawn its own well, but the new colour can
// make the current set equal a preset or stop equalling one.
void ColorWindowController::colorRegistryColorViewColorUpdated(ColorRegistryColorView&)
{
    reloadPresetPopUpButton();
}

QString ColorWindowController::getLocalizedString(const char* key)
{
    return QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(key)));
}

QString ColorWindowController::getTitleForColorSet(const CColorSet& colorSet)
{
    SColorSetInfo info = colorSet.getInfo();
    return info.mIsFactoryPreset ? getLocalizedStringForID(kPresetTitleKeys, info.mPresetID)
                                 : sQString(colorSet.getName());
}

QFont ColorWindowController::getSmallSystemFont(bool bold)
{
    // The small system size is to the regular one as 11 is to 13.
    QFont font = QApplication::font();
    // A 13-point application font gives 11 points, a 10-point one about 8.5.
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    font.setBold(bold);
    return font;
}
