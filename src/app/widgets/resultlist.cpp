/*
 * Builds and wires the search page's result table. make() creates the view with fixed-height rows
 * and a ColumnHeader that measures captions in their drawn font; setUp() then attaches a model and
 * gives each column its stored width. For a ResultModel, enableSorting() turns header clicks into
 * model sorts and keeps the sort indicator in step with the model's sort state. onOpen() sends
 * double-clicks and Enter to one callback as a row number.
 */
#include "resultlist.h"

#include "enterkey.h"
#include "resultmodel.h"

#include "controls/twips.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace resultlist {

namespace {

// Column headers measured in the font they are drawn in. QHeaderView
// measures each caption in bold, for headers that embolden the current
// section; these never do, and measuring in bold loads a bold face of the
// Chinese font for nothing but that.
class ColumnHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    // A size the model offers under Qt::SizeHintRole is used as is; otherwise the style sizes a
    // section holding the caption in the header's own font, and the sort mark plus a margin is
    // added along the header's direction while the indicator shows.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QVariant wanted =
            model() ? model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole) : QVariant();
        if (wanted.isValid())
            return wanted.toSize();
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        if (model())
            option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        if (isSortIndicatorShown()) {
            // Room for the indicator beside the caption.
            const int room = style()->pixelMetric(QStyle::PM_HeaderMarkSize, &option, this)
                             + style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
            if (orientation() == Qt::Horizontal)
                size.rwidth() += room;
            else
                size.rheight() += room;
        }
        return size;
    }
};

} // namespace

QTableView *make(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(u"ListView1"_s);
    view->setHorizontalHeader(new ColumnHeader(Qt::Horizontal, view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *rows = view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are six pixels taller than a line of text, and Fixed mode spares measuring each row's
    // content.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView *columns = view->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(0);
    return view;
}

void enableSorting(QTableView *view, ResultModel *model)
{
    QHeaderView *columns = view->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    // Clicking the column already sorted ascending sorts it descending, and any other click sorts
    // ascending, so three clicks on one column give ascending, descending, ascending. The header
    // only mirrors what the model was told.
    QObject::connect(columns, &QHeaderView::sectionClicked, view, [columns, model](int section) {
        const Qt::SortOrder order = model->sortColumn() == section && model->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        model->sort(section, order);
        columns->setSortIndicator(section, order);
        columns->setSortIndicatorShown(true);
    });
    // Back in list order (a new search, the favourites): no indicator.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [columns, model] {
        if (model->sortColumn() < 0)
            columns->setSortIndicatorShown(false);
    });
}

void setUp(QTableView *view, QAbstractItemModel *model)
{
    // Set only when the model changes, so a second setUp() with the same model does not connect
    // the click handler again, which would toggle the order twice per click.
    if (view->model() != model) {
        view->setModel(model);
        if (auto *results = qobject_cast<ResultModel *>(model))
            enableSorting(view, results);
    }
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *columns = view->horizontalHeader();
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        // Stored widths are in twips. A width of 0 hides the column, and Fixed mode keeps it from
        // being resized.
        const int width = twipsToPixels(ResultModel::kColumns[column].widthTwips);
        view->setColumnWidth(column, width);
        if (width == 0) {
            columns->setSectionResizeMode(column, QHeaderView::Fixed);
            view->setColumnHidden(column, true);
        }
    }
}

void onOpen(QTableView *view, const std::function<void(int row)> &open)
{
    // A double-click passes the clicked cell and Enter the current one, but a selected row still
    // wins; with single selection there is at most one.
    const auto openSelected = [view, open](const QModelIndex &index) {
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        if (!selected.isEmpty())
            open(selected.first().row());
        else if (index.isValid())
            open(index.row());
    };
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, openSelected);
    enterkey::actOnEnter(view, [view, openSelected] { openSelected(view->currentIndex()); });
}

} // namespace resultlist
