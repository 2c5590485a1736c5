// The table conveniences, on any item view.

#pragma once

class QAbstractItemView;
class QTableView;

namespace NSTableViewAdditions {

// Reloads the view and selects the same rows again, replacing the selection.
void reloadDataRetainingSelection(QAbstractItemView& view);
// Selects the row, adding it to the selection or replacing it.
void select(QAbstractItemView& view, int row, bool byExtendingSelection);
// A list of whole rows, one selected at a time, not edited in place, each row one line, the last column reaching
// the edge and no row numbers.
void setUpSingleSelectionList(QTableView& table);

} // namespace NSTableViewAdditions
