/*
 * Keeps the one-sheet rule in a dynamic property on the window, which holds the open dialog's
 * pointer. Opening sets the mark, and the dialog finishing or being destroyed clears it, so the
 * owned-sheet calls need no state of their own.
 */
#include "WindowSheets.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

namespace {

constexpr const char* kSheetProperty = "sonariumSheet";

} // namespace

bool WindowSheets::hasSheet(const QWidget* window)
{
    return (window != nullptr) && (window->property(kSheetProperty).value<QObject*>() != nullptr);
}

bool WindowSheets::openSheet(QWidget* window, QDialog* dialog)
{
    if (hasSheet(window)) {
        dialog->deleteLater();
        return false;
    }
    window->setProperty(kSheetProperty, QVariant::fromValue<QObject*>(dialog));
    QPointer<QWidget> guardedWindow(window);
    QObject::connect(dialog, &QDialog::finished, dialog, [guardedWindow] {
        if (guardedWindow != nullptr)
            guardedWindow->setProperty(kSheetProperty, QVariant());
    });
    // A dialog deleted without finishing would leave the window marked for good. The comparison
    // spares the mark of a newer sheet opened before this dialog's deletion.
    QObject::connect(dialog, &QObject::destroyed, window, [guardedWindow, dialog] {
        if ((guardedWindow != nullptr) && (guardedWindow->property(kSheetProperty).value<QObject*>() == dialog))
            guardedWindow->setProperty(kSheetProperty, QVariant());
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();

    return true;
}

void WindowSheets::beginOwnedSheet(QWidget* window, QDialog* dialog)
{
    if ((window == nullptr) || hasSheet(window))
        return;
    // The flags are passed along because setParent with a parent alone drops the window type,
    // which would embed the dialog in the window.
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags());
    openSheet(window, dialog);
}

void WindowSheets::endOwnedSheet(QDialog* dialog)
{
    if (dialog->isVisible())
        dialog->done(QDialog::Rejected);
}
