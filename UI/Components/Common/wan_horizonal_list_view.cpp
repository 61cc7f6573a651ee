/*
 * Places the cells of a data source in one row or in wrapped rows and sizes the view to fit them.
 * A reload asks the source for every size and cell first, runs the layout function over the sizes,
 * resizes the widget, and then puts each cell on its rectangle. Cells live in a list whose index
 * is the row, so the source gets the same widget back for the same row on later reloads. The
 * resize inside a reload can raise a resize event, so a flag and the last seen width keep that
 * from starting another reload.
 */
#include "UI/Components/Common/wan_horizonal_list_view.h"

#include <QResizeEvent>
#include <cmath>

// Three 40x20 items with margin 10x5 in a width of 100 go to (0,0), (50,0) and (0,25), and the
// content height is 20 + 25 = 45.
WANHorizonalListLayout wanHorizonalListLayout(const QList<QSizeF>& sizes, QSizeF itemSize, QSizeF margin, double width,
                                              bool singleLine) {
    WANHorizonalListLayout out;
    double x = 0;
    double y = 0;
    double tallest = 0;  // never reset between rows
    for (const QSizeF& size : sizes) {
        tallest = std::max(tallest, size.height());
        // One row never wraps: an item moved to a second row would lie
        // outside a view one row high.
        if (!singleLine && x + size.width() > width) {
            x = 0;
            y += margin.height() + tallest;
        }
        out.rects.append(QRectF(x, y, size.width(), size.height()));
        // The step to the next row may come after the last item, so the content height is taken
        // from the last rectangle and not from `y`; otherwise an empty row would be counted.
        if (singleLine || x + size.width() + margin.width() <= width) {
            x += size.width() + margin.width();
        } else {
            x = 0;
            y += margin.height() + tallest;
        }
    }
    const qsizetype n = sizes.size();
    out.contentHeight = n < 1 ? 0 : tallest + out.rects.last().y();
    // There is one margin fewer than items: 3 items of 40 with margin 10 give 140.
    out.singleLineWidth = n < 1 ? 0 : n * itemSize.width() + (n - 1) * margin.width();
    return out;
}

WANHorizonalListView::WANHorizonalListView(QWidget* parent) : QWidget(parent) { lastWidth_ = width(); }

// Registering an identifier again replaces its maker, but cells already made stay in use.
void WANHorizonalListView::registerCellView(const CellMaker& maker, const QString& identifier) {
    cellMakers_.insert(identifier, maker);
}

// A new cell is appended, so it lands at index `row` only when rows are asked for in ascending
// order, as reloadData does.
QWidget* WANHorizonalListView::dequeueCellForIdentifier(const QString& identifier, int row) {
    if (row >= 0 && row < visibleViews_.size()) {
        QWidget* cell = visibleViews_[row];
        if (auto* reusable = dynamic_cast<WANReusableCell*>(cell)) reusable->prepareForReuse();
        return cell;
    }
    const auto maker = cellMakers_.constFind(identifier);
    // No maker registered: the data source gets no cell.
    if (maker == cellMakers_.constEnd()) return nullptr;
    QWidget* cell = (*maker)();
    if (cell) visibleViews_.append(cell);
    return cell;
}

QWidget* WANHorizonalListView::cellForRow(int row) const {
    return row >= 0 && row < visibleViews_.size() ? visibleViews_[row] : nullptr;
}

int WANHorizonalListView::rowForCell(QWidget* cell) const { return static_cast<int>(visibleViews_.indexOf(cell)); }

// Refills one existing cell through the data source; the layout and the view's size stay as they
// are.
void WANHorizonalListView::reloadItem(int row) {
    if (!dataSource || row < 0 || row >= visibleViews_.size()) return;
    if (QWidget* cell = dataSource->cellViewAtRow(*this, row)) cell->show();
}

void WANHorizonalListView::reloadData() {
    // Stops a nested call, from the data source or from the resize below, while the lists are half
    // built.
    if (reloading_) return;
    reloading_ = true;
    ++reloads_;
    const int n = dataSource ? dataSource->numberOfItemsInListView(*this) : 0;
    QList<QSizeF> sizes;
    QList<QWidget*> cells;
    for (int i = 0; i < n; ++i) {
        sizes.append(dataSource->cellSizeAtRow(*this, i).value_or(itemSize));
        cells.append(dataSource->cellViewAtRow(*this, i));
    }
    const WANHorizonalListLayout layout = wanHorizonalListLayout(sizes, itemSize, itemMargin, width(), useSingleLineMode);
    // Surplus cells are hidden but stay in the list, so they serve again when the count grows.
    for (qsizetype i = n; i < visibleViews_.size(); ++i) visibleViews_[i]->hide();
    double viewWidth = width();
    double viewHeight = height();
    if (useSingleLineMode) {
        viewWidth = layout.singleLineWidth;
        viewHeight = std::max(layout.contentHeight, height() > 0 ? double(height()) : layout.contentHeight);
    } else {
        viewHeight = layout.contentHeight > 0 ? layout.contentHeight : emptySize.height();
    }
    // Rounded up, so a fractional size such as 140.4 becomes 141 and the last cell is not cut.
    resize(static_cast<int>(std::ceil(viewWidth)), static_cast<int>(std::ceil(viewHeight)));
    for (int i = 0; i < n; ++i) {
        QWidget* cell = cells[i];
        if (!cell) continue;
        // setParent hides a widget, so show() has to come after it.
        if (cell->parentWidget() != this) cell->setParent(this);
        cell->setGeometry(layout.rects[i].toRect());
        cell->show();
    }
    // Taken after the resize, so a resize event delivered later for this same width does not
    // reload.
    lastWidth_ = width();
    internalSize_ = QSizeF(width(), layout.contentHeight > 0.001 ? layout.contentHeight : emptySize.height());
    updateGeometry();
    reloading_ = false;
}

void WANHorizonalListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (std::abs(width() - lastWidth_) > 0.001) reloadData();
}

// Before the first reload the stored size is 0x0, and the current width with the `emptySize`
// height is answered.
QSize WANHorizonalListView::sizeHint() const {
    if (internalSize_.width() >= 0.001 && internalSize_.height() >= 0.001) return internalSize_.toSize();
    return QSizeF(width(), emptySize.height()).toSize();
}

int WANHorizonalListView::heightForWidth(int width) const {
    // Asking the data source for sizes changes nothing in the view.
    auto& self = const_cast<WANHorizonalListView&>(*this);
    const int n = dataSource ? dataSource->numberOfItemsInListView(self) : 0;
    QList<QSizeF> sizes;
    for (int i = 0; i < n; ++i) sizes.append(dataSource->cellSizeAtRow(self, i).value_or(itemSize));
    const double content = wanHorizonalListLayout(sizes, itemSize, itemMargin, width, useSingleLineMode).contentHeight;
    return static_cast<int>(std::ceil(content > 0 ? content : emptySize.height()));
}

// Measures with a hidden child kept outside the row list, so no row's cell is disturbed.
// `configure` fills it before its size hint is read.
double WANHorizonalListView::widthForCellWithIdentifier(const QString& identifier,
                                                        const std::function<void(QWidget*)>& configure) {
    if (identifier.isEmpty()) return 0;
    if (!templateCellView_) {
        const auto maker = cellMakers_.constFind(identifier);
        if (maker == cellMakers_.constEnd()) return 0;
        templateCellView_ = (*maker)();
        if (!templateCellView_) return 0;
        templateCellView_->setParent(this);
        templateCellView_->hide();
    }
    if (auto* reusable = dynamic_cast<WANReusableCell*>(templateCellView_)) reusable->prepareForReuse();
    if (configure) configure(templateCellView_);
    return templateCellView_->sizeHint().width();
}
