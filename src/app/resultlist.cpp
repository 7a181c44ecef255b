/*
 * Builds the result table in two steps: make() creates a view with a hidden, fixed-height row
 * header and left-aligned column headers, then setUp() attaches a model and applies row selection,
 * read-only editing and the column widths from ResultModel's column table. setUp() sets the model
 * only when it differs from the one the view already has.
 */
#include "resultlist.h"

#include "resultmodel.h"

#include "controls/twips.h"

#include <QHeaderView>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace resultlist {

QTableView *make(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(u"ListView1"_s);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's line height plus 6 pixels, and Fixed mode keeps them from resizing to
    // their contents.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView *columns = view->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    // A minimum of 0 lets a column be zero wide, which setUp() needs for the link column.
    columns->setMinimumSectionSize(0);
    return view;
}

void setUp(QTableView *view, QAbstractItemModel *model)
{
    if (view->model() != model)
        view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *columns = view->horizontalHeader();
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        // Widths are given in twips; a column that comes out 0 pixels wide (the link) is hidden
        // and fixed so it cannot be dragged open.
        const int width = twipsToPixels(ResultModel::kColumns[column].widthTwips);
        view->setColumnWidth(column, width);
        if (width == 0) {
            columns->setSectionResizeMode(column, QHeaderView::Fixed);
            view->setColumnHidden(column, true);
        }
    }
}

} // namespace resultlist
