#pragma once

#include <functional>

class QAbstractItemModel;
class QTableView;
class QWidget;

// The result list of the search page ("ListView1").
namespace resultlist {

// The list as built with the page: single selection, rows of one fixed
// height (so that even tens of thousands of rows show at once), left-aligned
// column headers.
QTableView *make(QWidget *parent);

// Start-up's set-up of the list as a report view of the result columns:
// whole rows selected, grid lines drawn, no editing in place, the columns at
// their widths (a column of width 0 hidden). For a ResultModel, a click on
// a column header sorts by that column, a second click reverses the order.
void setUp(QTableView *view, QAbstractItemModel *model);

// Calls `open` with the row to open on a double-click or Enter: the
// selected row, else the row under the click or the current one.
void onOpen(QTableView *view, const std::function<void(int row)> &open);

} // namespace resultlist
