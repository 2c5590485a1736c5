/*
 * Exercises helpers for Qt menus, windows, fonts, images, tabs, tables and layout views on real
 * widgets built in each test. Input comes from triggered actions, direct calls and QTest keys and
 * clicks; results are read back from the widgets or from variables that callbacks fill. Modal
 * dialogs and alert sheets answer from an event loop, so their tests queue the input or script the
 * answer before they start waiting.
 */
#include "ItemViewAdditions.h"
#include "LayoutViews.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "SRecordingOpener.h"
#include "SScriptedPanels.h"
#include "SUIFixtures.h"
#include "SheetPresentingViewController.h"
#include "WindowAdditions.h"

#include "CData.h"
#include "CDictionary.h"
#include "CNotificationCenter.h"
#include "CRasterImage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

// The tree is the button's menu with WAV and More, More with AIFF and FLAC, and FLAC with the item
// tagged 31, so the recursive calls have two levels to go down.
TEST(MenuAdditionsTests, PopUpSubmenuItemRunsItsTargetOnceWithTheItem)
{
    PopUpButton button;
    QAction* plain = NSPopUpButtonAdditions::addEnabledItemWithTitle(button, "WAV", {}, "chooseFormat", {});
    NSMenuItemAdditions::setTag(*plain, 1);
    auto* formats = new QMenu(&button);
    QAction* aiff = formats->addAction("AIFF");
    NSMenuItemAdditions::setTag(*aiff, 20);
    auto* deeper = new QMenu(formats);
    QAction* flac = deeper->addAction("FLAC 24");
    NSMenuItemAdditions::setTag(*flac, 31);
    NSMenuAdditions::addSubmenu(*formats, deeper, "FLAC");
    QAction* formatsItem = NSMenuAdditions::addSubmenu(button.getPopUpMenu(), formats, "More");

    std::vector<QAction*> chosen;
    NSMenuItemAdditions::setTargetRecursive(*formatsItem, [&chosen](QAction& item) { chosen.push_back(&item); },
            "chooseFormat");
    EXPECT_TRUE(NSMenuAdditionsSetup::getShared().isRegistered(*formats));
    EXPECT_EQ(NSMenuItemAdditions::additionsParentItem(*flac), deeper->menuAction());
    EXPECT_EQ(NSMenuItemAdditions::additionsParentItem(*plain), nullptr);
    EXPECT_EQ(&NSMenuAdditions::topmostMenu(*deeper), &button.getPopUpMenu());

    // The item lies two menus below the one given to setTargetRecursive. Its target must run once,
    // not once for each menu on the way up.
    flac->trigger();
    EXPECT_EQ(chosen, std::vector<QAction*>{flac});
    // The items below More were given the same action name, yet the search answers the item of the
    // menu it was asked about.
    EXPECT_EQ(NSMenuAdditions::submenuItemWithAction(button.getPopUpMenu(), "chooseFormat"), plain);

    // Deep selection shows the top-level item above the tagged one.
    EXPECT_TRUE(NSPopUpButtonAdditions::selectItemDeepWithTag(button, 31));
    EXPECT_EQ(button.getSelectedItem(), formatsItem);
    // An unknown tag answers false and must leave the earlier selection in place. Enabling or
    // disabling by an unknown tag, below, must likewise pass without effect.
    EXPECT_FALSE(NSPopUpButtonAdditions::selectItemDeepWithTag(button, 99));
    EXPECT_EQ(button.getSelectedItem(), formatsItem);
    NSPopUpButtonAdditions::setItemWithTagEnabled(button, 99, false);
    NSMenuItemAdditions::setEnabledRecursive(*formatsItem, false);
    // The item given to setEnabledRecursive stays enabled while the items in its submenus are
    // disabled.
    EXPECT_TRUE(formatsItem->isEnabled());
    EXPECT_FALSE(aiff->isEnabled());
    EXPECT_FALSE(flac->isEnabled());
}

TEST(MenuAdditionsTests, MainMenuSubmenusAreNotRegisteredAndAddedItemsAreTheMenusCopies)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    auto* recent = new QMenu("Recent", file);
    recent->addAction("one");
    QAction* recentItem = file->addMenu(recent);
    // The same call is made for a submenu under a menu bar. Unlike the pop-up button's submenu in
    // the test above, this one must stay out of the shared registration.
    NSMenuItemAdditions::setTargetRecursive(*recentItem, [](QAction&) {}, "openRecent");
    EXPECT_FALSE(NSMenuAdditionsSetup::getShared().isRegistered(*recent));

    QMenu menu;
    int runs = 0;
    QAction* added = NSMenuAdditions::addEnabledItemWithTitle(menu, "Close", [&runs](QAction&) { runs++; },
            "closeWindow", QKeySequence("Ctrl+W"), QVariant(7));
    EXPECT_EQ(added, NSMenuAdditions::lastItem(menu));
    // The returned action is the one in the menu, so a later change to it shows there.
    added->setText("Changed");
    EXPECT_EQ(menu.actions().last()->text(), "Changed");
    // The item is found by an equal value: this QVariant is a different object from the one it was
    // added with.
    EXPECT_EQ(NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(menu, QVariant(7)), added);
    added->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(WindowAdditionsTests, OffsetsKeepTheTopAndTheRightEdge)
{
    QWidget window;
    window.setGeometry(200, 500, 400, 300);
    // The old platform's origin y 460 is the bottom-left corner; the top edge stays at 500.
    NSWindowAdditions::offsetHeight(window, 40, true, false);
    // Qt measures y downwards from the top, so the added 40 goes to the height alone: 300 becomes
    // 340 and y stays 500.
    EXPECT_EQ(window.geometry(), QRect(200, 500, 400, 340));
    NSWindowAdditions::offsetHeight(window, -40, false, false);
    EXPECT_EQ(window.geometry(), QRect(200, 500, 400, 300));
    // Here the right edge stays at 200 + 400 = 600: the window widens to 450 and its x moves back
    // by 50 to 150.
    NSWindowAdditions::offsetWidth(window, 50, true, false);
    EXPECT_EQ(window.geometry(), QRect(150, 500, 450, 300));
}

TEST(WindowAdditionsTests, ModalDialogCodes)
{
    // Declared before the dialogs, so the registry outlives them and is uninstalled only after the
    // last one is gone.
    SInstalledColorRegistry colors;
    struct SCase {
        const char* mHow;
        int mCode;
    };
    // Escape and closing the window count as Cancel and give its code.
    const SCase cases[] = {{"ok", 0}, {"cancel", 1}, {"escape", 1}, {"close", 1}};
    for (const SCase& entry : cases) {
        QFWindow dialog;
        // The buttons are declared after their parent, so they are destroyed first and leave its
        // child list. In the other order the dialog would delete objects that live on the stack.
        QPushButton ok("OK", &dialog);
        QPushButton cancel("Cancel", &dialog);
        NSWindowControllerAdditions::setOKButton(dialog, ok);
        NSWindowControllerAdditions::setCancelButton(dialog, cancel);
        std::string how = entry.mHow;
        // The modal call below does not return until the dialog ends, so the input is queued first
        // and arrives from within the modal loop. The captured locals live until that call has
        // returned.
        QTimer::singleShot(10, &dialog, [&] {
            if (how == "ok")
                QTest::mouseClick(&ok, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(&cancel, Qt::LeftButton);
            else if (how == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(dialog), entry.mCode) << entry.mHow;
    }
}

TEST(WindowAdditionsTests, ItalicFaceOrFourteenDegrees)
{
    SDrawFont sans{"DejaVu Sans", 10};
    SDrawFont italic = NSFontAdditions::italicFont(sans);
    EXPECT_TRUE(italic.mIsItalic);
    EXPECT_EQ(italic.mShear, 0.0);
    EXPECT_EQ(NSFontAdditions::italicFont(italic).mIsItalic, true);

    SDrawFont math{"DejaVu Math TeX Gyre", 12};
    // The slanted case holds only for a family without an italic face, so the test stops here if
    // this one has one.
    ASSERT_FALSE(NSFontAdditions::hasItalicFace("DejaVu Math TeX Gyre"));
    SDrawFont slanted = NSFontAdditions::italicFont(math);
    EXPECT_FALSE(slanted.mIsItalic);
    // The shear is the tangent of the angle: tan 14° = 0.2493. A sheared font is not marked italic
    // as well, or it would be slanted twice.
    EXPECT_NEAR(slanted.mShear, 0.2493, 0.0001);
    EXPECT_EQ(slanted.mPointSize, 12);
    EXPECT_TRUE(NSFontAdditions::boldFont(math).mIsBold);
}

TEST(WindowAdditionsTests, ImagesAndTabsAndBoxes)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 10, 10));
    std::optional<CData> jpeg = NSImageAdditions::dataForImageFormatUTI(image, "public.jpeg");
    ASSERT_TRUE(jpeg.has_value());
    // JPEG data begins with the byte FF. PNG data has its letters from the second byte on, hence
    // index 1 below.
    EXPECT_EQ(((const UInt8*) jpeg->getBytePtr())[0], 0xFF);
    std::optional<CData> png = NSImageAdditions::dataForImageFormatUTI(image, "public.png");
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(((const UInt8*) png->getBytePtr())[1], 'P');
    EXPECT_FALSE(NSImageAdditions::dataForImageFormatUTI(image, "public.tiff").has_value());
    Host::CRasterImage* raster = NSImageAdditions::CGImageRef(image);
    EXPECT_EQ(raster->getWidth(), 8);
    // The caller holds a reference to the raster image it was given and must release it.
    raster->release();
    // The picture has one colour, so scaling has nothing to blend and the pixel can be compared
    // exactly.
    EXPECT_EQ(NSImageAdditions::resizedImageWithSize(image, QSize(4, 2)).pixelColor(1, 1), QColor(200, 10, 10));

    QTabWidget tabs;
    auto* first = new QWidget();
    first->setObjectName("first");
    auto* second = new QWidget();
    second->setObjectName("second");
    tabs.addTab(first, "First");
    tabs.addTab(second, "Second");
    tabs.setCurrentIndex(1);
    EXPECT_EQ(NSTabViewAdditions::indexOfSelectedTab(tabs), 1);
    // A tab's identifier is the object name of its page, not its title: "first", not "First".
    EXPECT_EQ(NSTabViewAdditions::tabViewItemForIdentifier(tabs, "first"), first);
    NSTabViewAdditions::removeTabViewItemWithIdentifier(tabs, "first");
    NSTabViewAdditions::removeTabViewItemWithIdentifier(tabs, "none");
    EXPECT_EQ(tabs.count(), 1);
    // QTabWidget does not delete a page it removes, so the test does. The second page still
    // belongs to the tabs.
    delete first;

    QGroupBox box;
    auto* check = new QPushButton(&box);
    NSBoxAdditions::setEnabled(box, false);
    EXPECT_FALSE(check->isEnabled());
}

TEST(LayoutViewsTests, ConstrainedViewAndTabViewKeepTheirMinimums)
{
    QFConstrainedView view;
    view.setFrame(QRect(0, 10, 100, 0));
    EXPECT_EQ(view.frame().height(), 0);
    // The minimum takes effect at the next setFrame: the height asked for, 30, becomes 50, and x,
    // y and width are kept.
    view.mininmumHeight = 50;
    view.setFrame(QRect(5, 10, 100, 30));
    EXPECT_EQ(view.frame(), QRect(5, 10, 100, 50));

    // Frames measured up from the bottom of a 400-point parent: (y, h) -> (y, h).
    struct SCase {
        double mMinimum, mMaximumY, mY, mHeight, mExpectedY, mExpectedHeight;
    };
    // In the notes t is y + height - minimum, the y at which the view has just its minimum height
    // with its top in place: 20 + 120 - 100 = 40, and 20 + 200 - 100 = 120. The smaller of t and
    // maximumY is used, unless y is already at or above maximumY.
    const SCase cases[] = {
            {0, 0, 20, 100, 20, 100},     // no minimum: a plain tab view
            {150, 0, 40, 100, -10, 150},  // shorter than the minimum: the minimum, the top in place
            {100, 60, 20, 120, 40, 100},  // below maximumY: up to t = 40
            {100, 60, 20, 200, 60, 160},  // t = 120 above maximumY: at maximumY, the rest in height
            {100, 60, 80, 150, 80, 150},  // at or above maximumY: unchanged
    };
    QWidget parent;
    parent.resize(300, 400);
    for (const SCase& entry : cases) {
        QFTabView tabView(&parent);
        tabView.minimumHeight = entry.mMinimum;
        tabView.maximumY = entry.mMaximumY;
        // Turns a frame measured from the bottom into Qt's top: y 40 and height 100 give 400 - 40
        // - 100 = 260. The expected y -10 and height 150 give 260 too, which is why the top is
        // also checked by itself.
        int top = (int) (400 - entry.mY - entry.mHeight);
        tabView.setFrame(QRect(10, top, 200, (int) entry.mHeight));
        EXPECT_EQ(tabView.geometry(), QRect(10, (int) (400 - entry.mExpectedY - entry.mExpectedHeight), 200,
                (int) entry.mExpectedHeight)) << entry.mY << " " << entry.mHeight;
        EXPECT_EQ(tabView.geometry().top(), top);
    }
}

TEST(LayoutViewsTests, TextFieldReportsEditingFromKeys)
{
    QWidget window;
    auto* field = new QFTextField(&window);
    auto* other = new QLineEdit(&window);
    std::vector<std::string> log;
    field->didBeginEditingProc = [&log] { log.push_back("begin"); };
    field->didChangeProc = [&log](const QString& text) { log.push_back("change " + text.toStdString()); };
    field->didEndEditingProc = [&log] { log.push_back("end"); };
    window.show();
    field->setFocus();
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Return);
    // Each change carries the whole text so far, and Return ends the editing before the focus
    // moves to the other field.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "change a", "change ab", "end"}));
    other->setFocus();
}

TEST(LayoutViewsTests, PathComponentOpensOrReportsTheLocation)
{
    SRecordingOpener opener;
    QFPathControl control;
    std::vector<std::string> reported;
    control.urlUpdatedProc = [&reported](const std::string& path) { reported.push_back(path); };
    // The first component has a path of its own and the second has none. A click on the first
    // opens that path; a click on the second reports the control's whole path.
    control.setComponents("/music/takes/one.wav", {{"music", std::string("/music")}, {"(placeholder)", std::nullopt}});
    control.show();
    QTest::mouseClick(control.findChild<QToolButton*>("pathComponent1"), Qt::LeftButton);
    EXPECT_EQ(reported, std::vector<std::string>{"/music/takes/one.wav"});
    // An index that belongs to no component also reports the whole path.
    control.handleActionWithSender(-1);
    EXPECT_EQ(reported.size(), 2U);
    QTest::mouseClick(control.findChild<QToolButton*>("pathComponent0"), Qt::LeftButton);
    EXPECT_EQ(opener.waitForOpened(1), "/music\n");
    // Still two: opening a component's path does not report it as well.
    EXPECT_EQ(reported.size(), 2U);

    control.setPath("/a/b");
    EXPECT_NE(control.findChild<QToolButton*>("pathComponent1"), nullptr);
    // The root gets no button, so "/a/b" has "a" at 0 and "b" at 1. The text also shows that the
    // earlier placeholder button is gone.
    EXPECT_EQ(control.findChild<QToolButton*>("pathComponent1")->text(), "b");
}

TEST(LayoutViewsTests, TableSelectionSurvivesAReload)
{
    QStandardItemModel model(5, 1);
    QTableView table;
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    NSTableViewAdditions::select(table, 1, false);
    // The last argument true adds the row to the selection; false, as for row 4 below, replaces
    // it.
    NSTableViewAdditions::select(table, 3, true);
    NSTableViewAdditions::reloadDataRetainingSelection(table);
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 2);
    NSTableViewAdditions::select(table, 4, false);
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows()[0].row(), 4);
}

TEST(LayoutViewsTests, SheetsNeedAWindowAndObserversGoWithTheController)
{
    SScriptedAlerts alerts;
    auto controller = std::make_unique<SheetPresentingViewController>();
    QWidget view;
    controller->setView(&view);
    int response = 0;
    // The view is in no window yet, so no alert may be requested.
    controller->presentAlertSheet(SAlertRequest::kStyleWarning, TOptional<CString>(), CString("info"),
            {CString("A"), CString("B")}, [&response](int code) { response = code; });
    EXPECT_TRUE(alerts.mRequests.empty());

    QWidget window;
    view.setParent(&window);
    alerts.script(1);
    controller->presentAlertSheet(SAlertRequest::kStyleWarning, TOptional<CString>(), CString("info"),
            {CString("A"), CString("B")}, [&response](int code) { response = code; });
    // The answer arrives through the event loop. Zero means none so far, and the scripted 1 comes
    // back as 1001.
    ASSERT_TRUE(sRunLoopUntil([&response] { return response != 0; }));
    EXPECT_EQ(response, 1001);
    EXPECT_TRUE(alerts.mRequests.back().mMessageText.isEmpty());

    int heard = 0;
    controller->addNotificationObserver(CNotificationCenter::mStandard, CString("uiTestNotice"), nullptr,
            [&heard](const CString&, const void*, const CDictionary&) { heard++; });
    EXPECT_EQ(controller->getNotificationObserverCount(), 1U);
    CNotificationCenter::mStandard.send(CString("uiTestNotice"), nullptr, CDictionary());
    // Destroying the controller must remove its observer. If it stayed registered, the second
    // notice would raise the count to 2.
    controller.reset();
    CNotificationCenter::mStandard.send(CString("uiTestNotice"), nullptr, CDictionary());
    EXPECT_EQ(heard, 1);
    // The window is declared after the view and so is destroyed first. It would delete the view, a
    // stack object, if that were still its child.
    view.setParent(nullptr);
}
