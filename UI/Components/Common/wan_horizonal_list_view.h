// Lays small cell widgets out left to right, wrapping into further rows
// when the width runs out, or in one row that sets the view's own width
// (single-line mode, the default). A data source gives the count, each
// row's cell (normally from `dequeueCellForIdentifier`) and optionally its
// size; cells are made by makers registered per identifier and reused by
// position. The size hint is the content size found by the last reload;
// a change of width reloads. An empty single-line list is 0 wide. In a
// layout, a wrapping list is as tall as its rows at the width it is given.
// GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class WANHorizonalListView;

class WANHorizonalListViewDataSource {
public:
    virtual ~WANHorizonalListViewDataSource() = default;
    virtual int numberOfItemsInListView(WANHorizonalListView& list) = 0;
    virtual QWidget* cellViewAtRow(WANHorizonalListView& list, int row) = 0;
    // Not answered: the list's `itemSize`.
    virtual std::optional<QSizeF> cellSizeAtRow(WANHorizonalListView&, int) { return std::nullopt; }
};

// A cell that resets itself when reused for another row.
class WANReusableCell {
public:
    virtual ~WANReusableCell() = default;
    virtual void prepareForReuse() = 0;
};

// The rectangles (top-down) of items of those sizes in a row `width`
// wide, and the content height.
struct WANHorizonalListLayout {
    QList<QRectF> rects;
    double contentHeight = 0;
    // Single-line mode: the width the view takes.
    double singleLineWidth = 0;
};
WANHorizonalListLayout wanHorizonalListLayout(const QList<QSizeF>& sizes, QSizeF itemSize, QSizeF margin, double width,
                                              bool singleLine);

class WANHorizonalListView : public QWidget {
    Q_OBJECT

public:
    using CellMaker = std::function<QWidget*()>;

    explicit WANHorizonalListView(QWidget* parent = nullptr);

    WANHorizonalListViewDataSource* dataSource = nullptr;  // not owned
    QSizeF itemSize{0, 0};
    QSizeF itemMargin{0, 0};
    QSizeF emptySize{0, 0};
    bool useSingleLineMode = true;

    void registerCellView(const CellMaker& maker, const QString& identifier);
    QWidget* dequeueCellForIdentifier(const QString& identifier, int row);
    QWidget* cellForRow(int row) const;
    int rowForCell(QWidget* cell) const;  // -1 when not one of its cells
    void reloadItem(int row);
    void reloadData();
    // The width a cell of the identifier needs at the item height; 0 for
    // an empty identifier.
    double widthForCellWithIdentifier(const QString& identifier, const std::function<void(QWidget*)>& configure);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !useSingleLineMode; }
    // The content height the data source's items take at `width` (the
    // `emptySize` height without any).
    int heightForWidth(int width) const override;
    int reloadCount() const { return reloads_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHash<QString, CellMaker> cellMakers_;
    QList<QWidget*> visibleViews_;
    QWidget* templateCellView_ = nullptr;
    QSizeF internalSize_{0, 0};
    double lastWidth_ = 0;
    bool reloading_ = false;
    int reloads_ = 0;
};
