/*
 * Builds a window in code with an explanation, a plug-in list and an OK button, and runs it
 * modally. The static entry point creates a controller on the stack, and runModal blocks until the
 * run ends, so the controller outlives each click it has to answer. The OK button's click goes
 * through ok(), which ends the modal run; runModal then closes the window and the destructor
 * deletes it.
 */
#include "PluginManagerWindowController.h"

#include "QFAudioPluginsOutlineView.h"
#include "QFWindow.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 380;
constexpr double kPluginColumnWidth = 300.0;
constexpr double kEnabledColumnWidth = 70.0;

QString sText(const char* key)
{
    return QString::fromStdString(
            StringsTable::get(PluginManagerWindowController::kStringsTable).getString(std::string(key)));
}

} // namespace

void PluginManagerWindowController::showPluginManagerWindowControllerWithWindowNibName(const QString& nibName)
{
    PluginManagerWindowController controller(nibName);
    controller.runModal();
}

// The window has no parent, so this controller owns it. The list and the other widgets are its
// children and go with it, which makes mAudioPluginsOutlineView a borrowed pointer.
PluginManagerWindowController::PluginManagerWindowController(const QString& nibName) : mWindow(new QFWindow())
{
    mWindow->setObjectName(nibName);
    buildWindow();
    mWindow->awakeFromNib();
}

PluginManagerWindowController::~PluginManagerWindowController()
{
    delete mWindow;
}

void PluginManagerWindowController::buildWindow()
{
    mWindow->setWindowTitle(sText("windowTitle"));
    auto* explanation = new QLabel(sText("explanationText"), mWindow);
    explanation->setObjectName(QStringLiteral("explanationText"));
    explanation->setWordWrap(true);

    // The list's two columns, as the window lays them out: the name takes what the check boxes leave.
    mAudioPluginsOutlineView = new QFAudioPluginsOutlineView(mWindow);
    mAudioPluginsOutlineView->setObjectName(QStringLiteral("audioPluginsOutlineView"));
    mAudioPluginsOutlineView->getTableColumns().setColumns(
            {{QFAudioPluginsOutlineView::kPluginColumn, sText("pluginColumnTitle").toStdString(), kPluginColumnWidth},
             {QFAudioPluginsOutlineView::kEnabledColumn, sText("enabledColumnTitle").toStdString(),
              kEnabledColumnWidth}});
    mAudioPluginsOutlineView->setupAsPluginStoreWithOptions(QFAudioPluginsOutlineView::kStoreOptionManager);
    QHeaderView* header = mAudioPluginsOutlineView->header();
    header->show();
    // Otherwise the last section, the check boxes, would take the spare width.
    header->setStretchLastSection(false);
    // Section 0 is sized from what the fixed 70 of section 1 leaves over, so the 300 given to the
    // column above does not decide its shown width.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, (int) kEnabledColumnWidth);

    auto* okButton = new QPushButton(sText("okButtonTitle"), mWindow);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, mWindow, [this] { ok(); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(mWindow);
    layout->addWidget(explanation);
    // The stretch of 1 gives extra height to the list rather than to the text or the button row.
    layout->addWidget(mAudioPluginsOutlineView, 1);
    layout->addLayout(buttons);
    mWindow->resize(kWindowWidth, kWindowHeight);
}

void PluginManagerWindowController::runModal()
{
    mWindow->setWindowModality(Qt::ApplicationModal);
    // Returns only after the modal run has ended, so the close below cannot cut the run short.
    NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(*mWindow);
    mWindow->close();
}

void PluginManagerWindowController::ok()
{
    NSWindowControllerAdditions::confirmModal(*mWindow);
}
