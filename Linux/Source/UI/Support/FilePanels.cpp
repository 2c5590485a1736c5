#include "FilePanels.h"

#include "WindowSheets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <unordered_map>
#include <memory>

namespace {

FilePanels*& sInstalled()
{
    static FilePanels* sPanels = nullptr;
    return sPanels;
}

// The folder shown when a panel was last confirmed: the next panel without a folder of its own opens there.
QString& sLastDirectory()
{
    static QString sDirectory;
    return sDirectory;
}

// The request's folder, else the last folder used while it is still there, else the home folder: the working folder
// the dialog would take means nothing to the user.
QString sFirstDirectory(const SFilePanelRequest& request)
{
    if (!request.mDirectory.empty())
        return QString::fromStdString(request.mDirectory);
    if (!sLastDirectory().isEmpty() && QFileInfo(sLastDirectory()).isDir())
        return sLastDirectory();
    return QDir::homePath();
}

// The dialog names its button "Open" again whenever a folder is selected, to say it would enter it. The prompt is
// put back after each of those updates, which run before this handler as they were connected first.
void sKeepPrompt(const SFilePanelRequest& request, QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (request.mPrompt.empty() || (buttons == nullptr) || (nameField == nullptr))
        return;
    QPushButton* button = buttons->button((dialog->acceptMode() == QFileDialog::AcceptSave) ? QDialogButtonBox::Save
                                                                                             : QDialogButtonBox::Open);
    if (button == nullptr)
        return;
    QString prompt = QString::fromStdString(request.mPrompt);
    auto restore = [button, prompt] { button->setText(prompt); };
    QObject::connect(nameField, &QLineEdit::textChanged, button, restore);
    if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")); list != nullptr)
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, button, restore);
    QObject::connect(dialog, &QFileDialog::currentChanged, button, restore);
    QObject::connect(dialog, &QFileDialog::directoryEntered, button, restore);
}

// A path as the file system holds it.
std::string sBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

using FShouldEnablePath = std::function<bool(const std::string& path)>;

// The chosen paths the callback enables (all of them without one), as bytes.
std::vector<std::string> sEnabledPaths(const FShouldEnablePath& shouldEnablePath, const QStringList& chosen)
{
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        std::string bytes = sBytes(path);
        if (!shouldEnablePath || shouldEnablePath(bytes))
            paths.push_back(std::move(bytes));
    }
    return paths;
}

// The dialog's rows, in the file system model's own order (folders first), with the items the request refuses
// neither enabled nor selectable: shown greyed, and a refused folder cannot be entered.
class SEnabledPathsModel : public QIdentityProxyModel {
public:
    SEnabledPathsModel(FShouldEnablePath shouldEnablePath, QObject* parent) :
        QIdentityProxyModel(parent), mShouldEnablePath(std::move(shouldEnablePath))
    {
    }

    void setSourceModel(QAbstractItemModel* model) override
    {
        QIdentityProxyModel::setSourceModel(model);
        // The answers hold until the listing changes.
        auto forget = [this] { mAnswers.clear(); };
        QObject::connect(model, &QAbstractItemModel::modelReset, this, forget);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    }

    // Asked at every paint: each path's answer, which may look at the disk, is kept.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        if (!index.isValid())
            return flags;
        QString path = index.data(QFileSystemModel::FilePathRole).toString();
        auto found = mAnswers.find(path);
        if (found == mAnswers.end())
            found = mAnswers.emplace(path, mShouldEnablePath(sBytes(path))).first;
        if (!found->second)
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return flags;
    }

private:
    FShouldEnablePath mShouldEnablePath;
    mutable std::unordered_map<QString, bool> mAnswers;
};

// Open panels. A name typed in the name field bypasses the list's flags: when the request refuses all that is
// chosen, the panel stays open. Files and folders in one panel: the dialog picks files, and its own accept would
// open a chosen folder rather than take it. Chosen items that all exist are taken as they are; anything else (a
// typed name that is not there) goes the dialog's own way.
class SOpenDialog : public QFileDialog {
public:
    SOpenDialog(const SFilePanelRequest& request, QWidget* window) :
        QFileDialog(window, QString::fromStdString(request.mTitle)),
        mTakesFolders(request.mCanChooseFolders && request.mCanChooseFiles),
        mShouldEnablePath(request.mShouldEnablePath)
    {
    }

    void accept() override
    {
        QStringList chosen = selectedFiles();
        if (mShouldEnablePath && sEnabledPaths(mShouldEnablePath, chosen).empty())
            return;
        bool exist = mTakesFolders && !chosen.isEmpty() &&
                std::all_of(chosen.begin(), chosen.end(), [](const QString& path) { return QFileInfo::exists(path); });
        if (exist)
            QDialog::accept();
        else
            QFileDialog::accept();
    }

private:
    bool mTakesFolders;
    FShouldEnablePath mShouldEnablePath;
};

// The non-native dialog lays itself out in a grid: the box takes a row of its own under it.
void sAddCheckBox(const SFilePanelRequest& request, QFileDialog* dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (request.mCheckBoxTitle.empty() || (request.mCheckBoxValue == nullptr) || (grid == nullptr))
        return;
    auto* box = new QCheckBox(QString::fromStdString(request.mCheckBoxTitle), dialog);
    box->setObjectName(QStringLiteral("accessoryCheckBox"));
    box->setChecked(*request.mCheckBoxValue);
    grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    bool* value = request.mCheckBoxValue;
    QObject::connect(dialog, &QDialog::finished, box, [box, value] { *value = box->isChecked(); });
}

QFileDialog* sMakeDialog(const SFilePanelRequest& request, QWidget* window, bool isSave)
{
    bool isFilesAndFolders = !isSave && request.mCanChooseFolders && request.mCanChooseFiles;
    QFileDialog* dialog = isSave ? new QFileDialog(window, QString::fromStdString(request.mTitle))
                                 : new SOpenDialog(request, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("FilePanel"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Only the non-native dialog takes a model; its list's selection changes with it, before the prompt is kept.
    if (!isSave && request.mShouldEnablePath)
        dialog->setProxyModel(new SEnabledPathsModel(request.mShouldEnablePath, dialog));
    dialog->setOption(QFileDialog::ReadOnly, !request.mCanCreateFolders);
    dialog->setAcceptMode(isSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!request.mMessage.empty())
        dialog->setLabelText(QFileDialog::LookIn, QString::fromStdString(request.mMessage));
    if (!request.mPrompt.empty())
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.mPrompt));
    if (isSave)
        dialog->setFileMode(QFileDialog::AnyFile);
    else if (request.mCanChooseFolders && !isFilesAndFolders)
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(request.mAllowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.mAllowedExtensions.empty()) {
        QStringList patterns;
        for (const std::string& extension : request.mAllowedExtensions)
            patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    dialog->setDirectory(sFirstDirectory(request));
    if (!request.mDefaultSuffix.empty())
        dialog->setDefaultSuffix(QString::fromStdString(request.mDefaultSuffix));
    if (!request.mNameFieldValue.empty())
        dialog->selectFile(QString::fromStdString(request.mNameFieldValue));
    sAddCheckBox(request, dialog);
    sKeepPrompt(request, dialog);

    return dialog;
}

void sBegin(const SFilePanelRequest& request, QWidget* window, FilePanels::Completion completion, bool isSave)
{
    QFileDialog* dialog = sMakeDialog(request, window, isSave);
    // Connected after the sheet's own handling, so that the completion may open the window's next sheet.
    if (!WindowSheets::openSheet(window, dialog))
        return;
    // A refused name typed beside enabled ones is dropped.
    FShouldEnablePath shouldEnablePath = isSave ? FShouldEnablePath() : request.mShouldEnablePath;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, shouldEnablePath, completion = std::move(completion)](int result) {
                         std::vector<std::string> paths;
                         if (result == QDialog::Accepted) {
                             sLastDirectory() = dialog->directory().absolutePath();
                             paths = sEnabledPaths(shouldEnablePath, dialog->selectedFiles());
                         }
                         completion(!paths.empty(), paths);
                     });
}

} // namespace

FilePanels& FilePanels::getCurrent()
{
    static QtFilePanels sQtPanels;
    return (sInstalled() != nullptr) ? *sInstalled() : sQtPanels;
}

void FilePanels::setCurrent(FilePanels* panels)
{
    sInstalled() = panels;
}

void QtFilePanels::beginSavePanel(const SFilePanelRequest& request, QWidget* window, Completion completion)
{
    sBegin(request, window, std::move(completion), true);
}

void QtFilePanels::beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion)
{
    sBegin(request, window, std::move(completion), false);
}

std::vector<std::string> FilePanels::runModal(const SFilePanelRequest& request, bool isSave)
{
    QPointer<QWidget> window = QApplication::activeWindow();
    std::unique_ptr<QWidget> anchor;
    if ((window == nullptr) || WindowSheets::hasSheet(window)) {
        anchor = std::make_unique<QWidget>();
        window = anchor.get();
    }
    QEventLoop loop;
    std::vector<std::string> chosen;
    bool isDone = false;
    Completion completion = [&](bool isOK, const std::vector<std::string>& paths) {
        if (isOK)
            chosen = paths;
        isDone = true;
        loop.quit();
    };
    if (isSave)
        getCurrent().beginSavePanel(request, window, completion);
    else
        getCurrent().beginOpenPanel(request, window, completion);
    if (!isDone)
        loop.exec();
    return chosen;
}
