/*
 * Asks for a library name in an application-modal window and returns the user's choice together
 * with the name. The text field decides: updateButtonsUI() looks its text up among the libraries,
 * selects the match in the outline and sets the buttons to suit. A selection in the outline goes
 * the other way, into the field, and a flag keeps the two directions from setting each other off.
 * endModal() records the answer and closes the window, after which runModal() reads the answer and
 * the field.
 */
#include "LibraryNameForImportWindowController.h"

#include "CDatabase.h"
#include "CMediaAssetLibrary.h"
#include "PaneTexts.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kStringsTable = "LibraryNameForImportWindow";
// Case-sensitive, localized, not literal.
constexpr UInt32 kNameCompareOptions = 0x0C;
constexpr int kMargin = 20;
constexpr int kWidth = 440;
constexpr int kOutlineHeight = 200;

QString sText(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString(kStringsTable), CString(key)));
}

QPushButton* sButton(const char* key, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(sText(key), parent);
    button->setObjectName(name);
    return button;
}

} // namespace

UInt32 LibraryNameForImportWindowController::runModalAndReturnUserChoiceWithLibraryName(CString& name,
                                                                                       bool allowMerge)
{
    // A new controller for each question: runModal() connects to textChanged, and a second run on
    // the same object would connect twice.
    LibraryNameForImportWindowController controller;
    return controller.runModal(name, allowMerge);
}

// mWindow must be initialized first, as it is the parent of the other widgets and owns them.
LibraryNameForImportWindowController::LibraryNameForImportWindowController() :
        mWindow(std::make_unique<QFWindow>()),
        mOutlineView(new QFMediaAssetLibrariesOutlineView(mWindow.get())),
        mLibraryNameTextField(new QLineEdit(mWindow.get())),
        mReplaceButton(sButton("replaceButtonTitle", "replaceButton", mWindow.get())),
        mMergeButton(sButton("mergeButtonTitle", "mergeButton", mWindow.get())),
        theNewButton(sButton("newButtonTitle", "newButton", mWindow.get())),
        mCancelButton(sButton("cancelButtonTitle", "cancelButton", mWindow.get()))
{
    QFWindow& window = *mWindow;
    window.setObjectName("LibraryNameForImportWindow");
    window.setWindowTitle(sText("windowTitle"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* message = new QLabel(sText("messageText"), &window);
    message->setObjectName("messageTextField");
    message->setWordWrap(true);
    layout->addWidget(message);
    mLibraryNameTextField->setObjectName("libraryNameTextField");
    layout->addWidget(mLibraryNameTextField);
    auto* librariesTitle = new QLabel(sText("librariesTitle"), &window);
    librariesTitle->setObjectName("librariesTitleTextField");
    layout->addWidget(librariesTitle);
    mOutlineView->setObjectName("mediaAssetLibrariesOutlineView");
    mOutlineView->setMinimumHeight(kOutlineHeight);
    layout->addWidget(mOutlineView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mCancelButton);
    buttons->addStretch(1);
    buttons->addWidget(mReplaceButton);
    buttons->addWidget(mMergeButton);
    buttons->addWidget(theNewButton);
    layout->addLayout(buttons);
    window.setMinimumWidth(kWidth);
    QObject::connect(theNewButton, &QPushButton::clicked, &window, [this] { newLibrary(); });
    QObject::connect(mMergeButton, &QPushButton::clicked, &window, [this] { mergeLibrary(); });
    QObject::connect(mReplaceButton, &QPushButton::clicked, &window, [this] { replaceLibrary(); });
    QObject::connect(mCancelButton, &QPushButton::clicked, &window, [this] { cancel(); });
    window.awakeFromNib();
}

LibraryNameForImportWindowController::~LibraryNameForImportWindowController()
{
    // mWindow and the outline in it are destroyed only after this body; until then the outline
    // must not call a listener that is already partly gone.
    mOutlineView->setListener(nullptr);
}

UInt32 LibraryNameForImportWindowController::runModal(CString& name, bool allowMerge)
{
    // Child libraries are never merged into or replaced, so they are not offered.
    mOutlineView->setDisplayChildMediaAssetLibraries(false);
    mOutlineView->reloadAll();
    // Set after the reload, so that no selection notice from the loading reaches the text field.
    mOutlineView->setListener(this);
    mLibraryNameTextField->setText(PaneTexts::toQString(name));
    mLibraryNameTextField->setFocus();
    // Must come before updateButtonsUI(), which asks isHidden() to pick the default button.
    // isVisible() would not do there: it is false for every child until the window is shown.
    mMergeButton->setVisible(allowMerge);
    updateButtonsUI();
    QObject::connect(mLibraryNameTextField, &QLineEdit::textChanged, mWindow.get(), [this] { updateButtonsUI(); });

    // Closing the window or Escape leaves the answer at Cancel.
    mAnswer = kAnswerCancel;
    mWindow->setWindowModality(Qt::ApplicationModal);
    mWindow->exec();
    mWindow->hide();
    // Written back after Cancel too, so callers must go by the returned answer.
    name = PaneTexts::toCString(mLibraryNameTextField->text());
    return mAnswer;
}

void LibraryNameForImportWindowController::endModal(UInt32 answer)
{
    mAnswer = answer;
    mWindow->accept();
}

// Compares the same form of display name that a selection in the outline puts in the field, so a
// selected name is found again. The first match wins. Case counts: "jazz" does not find "Jazz".
CMediaAssetLibrary* LibraryNameForImportWindowController::sFindTopLevelLibrary(const CString& name)
{
    for (UInt32 index = 0; index < CDatabase::getMediaAssetLibraryCount(); index++) {
        CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(index);
        if (library->getDisplayName(false, false).equals(name, kNameCompareOptions))
            return library;
    }
    return nullptr;
}

void LibraryNameForImportWindowController::updateButtonsUI()
{
    CString name = PaneTexts::toCString(mLibraryNameTextField->text());
    CMediaAssetLibrary* library = sFindTopLevelLibrary(name);
    // Without the flag, typing a name that matches nothing would select null, and the selection
    // handler could then empty the field while the user types.
    mUpdatingMediaAssetLibrariesOutlineViewSelection = true;
    mOutlineView->setSelectedMediaAssetLibrary(library);
    mUpdatingMediaAssetLibrariesOutlineViewSelection = false;

    // With "Jazz" as the only library, typing "Jaz" enables New alone; "Jazz" enables Replace and
    // Merge, with Merge the default unless it is hidden. An empty field that matches no library
    // leaves all three disabled.
    if (library != nullptr) {
        theNewButton->setEnabled(false);
        mReplaceButton->setEnabled(true);
        mMergeButton->setEnabled(true);
        (mMergeButton->isHidden() ? mReplaceButton : mMergeButton)->setDefault(true);
    } else {
        theNewButton->setEnabled(!name.isEmpty());
        mMergeButton->setEnabled(false);
        mReplaceButton->setEnabled(false);
        theNewButton->setDefault(true);
    }
}

void LibraryNameForImportWindowController::qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary* library)
{
    if (mUpdatingMediaAssetLibrariesOutlineViewSelection)
        return;
    mLibraryNameTextField->setText((library != nullptr) ? PaneTexts::toQString(library->getDisplayName(false, false))
                                                        : QString());
    mLibraryNameTextField->setFocus();
    // Needed besides the textChanged connection, as QLineEdit does not send that signal when the
    // text stays the same.
    updateButtonsUI();
}

void LibraryNameForImportWindowController::qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary* library)
{
    if (library == nullptr)
        return;
    // Merge is the answer where it is offered, otherwise Replace. The name is not set here: the
    // selection must already have put it in the field, which is all that runModal() reads.
    endModal(mMergeButton->isHidden() ? kAnswerReplace : kAnswerMerge);
}
