// The table conveniences, on any item view.

#pragma once

class QAbstractItemView;

namespace NSTableViewAdditions {

// Reloads the view and selects the same rows again, replacing the selection.
void reloadDataRetainingSelection(QAbstractItemView& view);
// Selects the row, adding it to the selection or replacing it.
void select(QAbstractItemView& view, int row, bool byExtendingSelection);

} // namespace NSTableViewAdditions
