// At most one sheet per window: a window-modal dialog marks its window while it is open, and a request for a
// second one is dropped.

#pragma once

class QDialog;
class QWidget;

namespace WindowSheets {

bool hasSheet(const QWidget* window);
// Opens the dialog window-modal on the window and marks the window until the dialog finishes; false (the dialog
// is deleted, never shown) when the window has a sheet already.
bool openSheet(QWidget* window, QDialog* dialog);
// For a dialog its owner keeps and shows again: on the window unless it has a sheet (nothing then, the dialog
// kept), taken into the window first; and its end, nothing when it is not up.
void beginOwnedSheet(QWidget* window, QDialog* dialog);
void endOwnedSheet(QDialog* dialog);

} // namespace WindowSheets
