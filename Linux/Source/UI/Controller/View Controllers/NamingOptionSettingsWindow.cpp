/*
 * Builds the sheet's controls by hand and moves one naming option's data into them and back. The
 * constructor creates and wires the widgets, then setupWithNamingOption() must run before ok(),
 * because the option pointer is null until then. Rows reach the list in two ways: one per existing
 * item during setup, or through parameterViewForNewRow() when the list asks its delegate. Nothing
 * is written to the option before ok(), and both endings go through done() with a code that the
 * opener reads.
 */
#include "NamingOptionSettingsWindow.h"

#include "CArray.h"
#include "CNamingOption.h"
#include "NamingOptionItemParameterView.h"
#include "PaneTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kWidth = 560;
constexpr int kMargin = 12;
constexpr int kFieldHeight = 24;
constexpr int kLabelWidth = 80;
// Below the two fields; above the buttons' strip.
constexpr int kListTop = 2 * kMargin + 2 * kFieldHeight + 8;
constexpr int kButtonStrip = 48;

} // namespace

NamingOptionSettingsWindow::NamingOptionSettingsWindow(QWidget* parent) :
        QFWindow(parent),
        mNameTextField(new QLineEdit(this)),
        mSeparatorTextField(new QLineEdit(this)),
        mParameterViewListView(new ParameterViewListView(this)),
        mOKButton(new QPushButton(QStringLiteral("OK"), this)),
        mCancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    // The labels get their geometry once, here, since they stay at the top left; layoutControls()
    // places what depends on the window's size.
    setObjectName("NamingOptionSettingsWindow");
    setWindowTitle(QStringLiteral("Naming Option"));
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setGeometry(kMargin, kMargin, kLabelWidth, kFieldHeight);
    auto* separatorLabel = new QLabel(QStringLiteral("Separator:"), this);
    separatorLabel->setGeometry(kMargin, 2 * kMargin + kFieldHeight, kLabelWidth, kFieldHeight);
    mNameTextField->setObjectName("nameTextField");
    mSeparatorTextField->setObjectName("separatorTextField");
    mParameterViewListView->setObjectName("parameterViewListView");
    mParameterViewListView->setDelegate(this);
    mOKButton->setObjectName("okButton");
    mOKButton->setDefault(true);
    mCancelButton->setObjectName("cancelButton");
    QObject::connect(mOKButton, &QPushButton::clicked, this, [this] { ok(); });
    QObject::connect(mCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // One empty row's height for the list: it grows the window by whole rows from here.
    resize(kWidth, kListTop + ParameterViewListView::kRowHeight + kButtonStrip);
    // Qt holds back the resize event of a window that is not shown yet, so the controls are placed
    // directly once here.
    layoutControls();
    awakeFromNib();
}

// Line breaks in the stored name and separator show as blanks, and ok() reads the fields back, so
// a name "A", line break, "B" is stored as "A B" after OK.
void NamingOptionSettingsWindow::setupWithNamingOption(CNamingOption* option)
{
    mNamingOption = option;
    mNameTextField->setText(PaneTexts::oneLine(option->getName()));
    mSeparatorTextField->setText(PaneTexts::oneLine(option->getSeparator()));
    std::vector<ParameterView*> rows;
    for (const CNamingOptionItem* item : option->getItems())
        rows.push_back(NamingOptionItemParameterView::namingOptionParameterViewWithNamingOptionItemOrNil(item));
    mParameterViewListView->setParameterViewsArray(rows);
}

ParameterView* NamingOptionSettingsWindow::parameterViewForNewRow(ParameterViewListView& list)
{
    return NamingOptionItemParameterView::namingOptionParameterViewWithNamingOptionItemOrNil(nullptr);
}

// The cast to NamingOptionItemParameterView holds because setup and parameterViewForNewRow()
// supply rows of that class alone; another row class in this list would break it. The option is
// complete before done(), so a handler of the sheet's end already sees the new values.
void NamingOptionSettingsWindow::ok()
{
    mNamingOption->setName(PaneTexts::toCString(mNameTextField->text()));
    mNamingOption->setSeparator(PaneTexts::toCString(mSeparatorTextField->text()));
    TPtrArray<CNamingOptionItem*> items;
    for (ParameterView* row : mParameterViewListView->getParameterViewsArray())
        items.add(const_cast<CNamingOptionItem*>(
                &static_cast<NamingOptionItemParameterView*>(row)->namingOptionItem()));
    mNamingOption->setItems(items);
    done(kCodeOK);
}

void NamingOptionSettingsWindow::cancel()
{
    done(kCodeCancel);
}

void NamingOptionSettingsWindow::resizeEvent(QResizeEvent* event)
{
    QFWindow::resizeEvent(event);
    layoutControls();
}

void NamingOptionSettingsWindow::layoutControls()
{
    // At the initial width of 560 the fields get 560 - 24 - 80 = 456.
    int fieldWidth = width() - 2 * kMargin - kLabelWidth;
    mNameTextField->setGeometry(kMargin + kLabelWidth, kMargin, fieldWidth, kFieldHeight);
    mSeparatorTextField->setGeometry(kMargin + kLabelWidth, 2 * kMargin + kFieldHeight, fieldWidth, kFieldHeight);
    // The list starts at 80 and leaves 48 for the buttons, so below a height of 128 the difference
    // turns negative and is held at 0.
    mParameterViewListView->setGeometry(kMargin, kListTop, width() - 2 * kMargin,
                                        std::max(height() - kListTop - kButtonStrip, 0));
    // Centres the 30 high buttons in the strip of 48, with 9 above and below. At width 560, OK
    // starts at 448 and Cancel at 336, leaving a margin of 12 between them.
    int buttonY = height() - kButtonStrip + (kButtonStrip - 30) / 2;
    mOKButton->setGeometry(width() - kMargin - 100, buttonY, 100, 30);
    mCancelButton->setGeometry(width() - 2 * kMargin - 200, buttonY, 100, 30);
}
