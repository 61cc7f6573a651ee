// `bridge::ACDItemModel`: one `QAbstractItemModel` over any `acd::Model`.
// It is the Qt side's only holder of a core list model: screens make or are
// handed the core model itself and show it through this class (why there
// are no per-kind wrapper classes: class_registry.h).
//
// The list framework announces a change as will-change (removed and
// updated rows, old numbering), the change itself, then did-change
// (inserted rows, new numbering). Here will-change opens and did-change
// closes: removals are announced in will-change, descending, while the old
// content still answers; rows that did-change names as removed and
// will-change did not (a sorted proxy's moving rows: updated before,
// removed and inserted after) are taken out first in did-change; then
// insertions, ascending, then updates as one `dataChanged` per section,
// spanning the rows the updated objects now have (rows between them may be
// unchanged). A shadow of the announced rows (for each shown row, the index
// path of the source that answers it) keeps `rowCount` and `data`
// consistent inside every begin/end pair; a delta that does not add up to
// the source's new counts ends in a model reset rather than a view showing
// rows that do not exist.
//
// Layout: `Flat` shows the rows of every section one after another at the
// top level; `Sections` is a two-level tree, one top-level row per section
// and the section's rows under it (a Qt view's own form of a group row in
// front of its rows: it draws and folds them as headers, and a row's number
// stays its place in its section). A reset of the source, and a swap of the
// source, are a model reset.
//
// A large change (over 100 updated or 100 inserted rows, or over 150 of
// them together; removals are not counted), or any change while delta
// updates are off, is shown as one layout change instead of row
// operations: a view lays its rows out once, and the persistent indexes it
// keeps (its selection, its current row) stay on their objects, or go with
// a removed row (kept by row number, a selection would pass to whatever
// mail moved into that place). A delta of that kind that does not add up ends in a reset
// as above. Updated rows are announced as for a small change, after the
// layout change. The delta callback hears every change (updated, removed,
// inserted index paths of the source) once the source has changed, before
// the view hears of the insertions and updates: the view has heard of the
// removals already, as a Qt model announces them while the rows they name
// still answer, and the inserted rows are known only after the change.
//
// A listener may delete the model in answer to an announcement that ends
// a step of a change (rows removed or inserted, a layout change done, rows
// changed, the delta callback): the change's steps left are then dropped.
// Deleting it from an announcement that a step begins is not supported, as
// for any Qt model.
//
// Paging: with a window size and a load function, `canFetchMore` holds
// while the last load (the first window, then each `fetchMore`) filled the
// window, and `fetchMore` asks the source to load one window more.
//
// `data()` reads only what the source has loaded (`objectAtACDIP`); the row
// object is given by `ObjectRole` as its registered wrapper
// (`ACDVariantUiConvertor`), made once per row and kept while the row stays:
// a change wraps again only the rows it updates or inserts (a view lays out
// every row after each change), a reset all of them. Belongs to the GUI thread, which is the source's delivery thread
// "main".
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "acd/model.h"

namespace bridge {

class ACDItemModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { ObjectRole = Qt::UserRole + 1 };
    enum class Layout { Flat, Sections };

    struct Paging {
        int64_t windowSize = 0;
        // Loads up to one more window and calls `done(added)` on "main".
        std::function<void(std::function<void(uint64_t added)> done)> loadMore;
    };

    // Flat by default, not with section rows: a Qt list model is flat, and
    // only a view made for a tree shows one with sections. No switch to
    // resize rows either: a Qt view measures a row again on its dataChanged.
    explicit ACDItemModel(Layout layout = Layout::Flat, QObject* parent = nullptr);
    ~ACDItemModel() override;

    // Shows `source` (null: nothing) in place of the current one, as a model
    // reset.
    void setSourceModel(std::shared_ptr<acd::Model> source);
    // What a screen reader reads for a row (`Qt::AccessibleTextRole`): the
    // screen that paints the rows says it, from the same texts it paints.
    // Section rows read their title.
    using AccessibleText = std::function<QString(const QModelIndex& row)>;
    void setAccessibleText(AccessibleText text) { accessibleText_ = std::move(text); }
    // Whether the rows (not the section rows) can be dragged out of a view.
    void setRowsDraggable(bool draggable) { rowsDraggable_ = draggable; }
    void setSourceModel(std::shared_ptr<acd::Model> source, Paging paging);
    const std::shared_ptr<acd::Model>& sourceModel() const { return source_; }
    // Row operations for small changes (on by default); off, every change
    // is one layout change.
    void setAllowDeltaUpdate(bool allow) { allowDeltaUpdate_ = allow; }
    bool allowDeltaUpdate() const { return allowDeltaUpdate_; }
    // The largest change still shown as row operations.
    static constexpr size_t kMaxDeltaUpdated = 100;
    static constexpr size_t kMaxDeltaInserted = 100;
    static constexpr size_t kMaxDeltaUpdatedAndInserted = 150;
    using DeltaCallback = std::function<void(const std::vector<ACDIP>& updated, const std::vector<ACDIP>& removed,
                                             const std::vector<ACDIP>& inserted)>;
    void setDeltaCallback(DeltaCallback callback) { deltaCallback_ = std::move(callback); }
    // The source's object shown at `index`, or null.
    acd::ACDVariant objectAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    AccessibleText accessibleText_;
    bool rowsDraggable_ = false;
    class Observer;
    friend class Observer;
    // A shown section: a stable id (the internal id of its rows' indexes,
    // so that persistent indexes survive sections arriving or going before
    // it) and, for each shown row, the source index path that answers it.
    struct Section {
        quintptr id = 0;
        uint32_t sourceSection = 0;  // which source section answers its group value
        std::vector<ACDIP> rows;
        // The wrapper `data()` made for each row, until the next change, and
        // whether it made one (cheaper to ask than the variant itself).
        mutable std::vector<QVariant> wrappers;
        mutable std::vector<bool> wrapped;
    };

    // The shown section and row of `at`; false when it shows none.
    bool locate(const QModelIndex& at, size_t& section, size_t& row) const;
    void forgetWrappers();
    void willChange(const IndexPathDelta& delta);
    // False when a listener deleted the model meanwhile.
    bool removeFromShadow(const IndexPathDelta& delta);
    void didChange(const IndexPathDelta& delta);
    void willReset();
    void didReset();
    // The layout change of a large change: the kept indexes move to their
    // rows' new places, then the change is announced.
    void endRelayout(const std::map<ACDIP, ACDIP>& oldToNew);
    // Ends a layout change under way with every kept index gone and no rows
    // shown, for the reset that follows; false when a listener deleted the
    // model meanwhile.
    bool abandonRelayout();
    void rebuildShadow();
    Section newSection();
    // The position of the section with this id, or -1.
    int sectionPosition(quintptr id) const;
    bool shadowMatchesSource() const;
    // The shown row of (section, row) at the top level in the flat layout.
    int flatRow(size_t section, size_t row) const;
    void removeShownRows(size_t section, size_t first, size_t last);
    void insertShownRows(size_t section, size_t first, size_t last, const std::vector<ACDIP>& ips);

    const Layout layout_;
    std::shared_ptr<acd::Model> source_;
    std::shared_ptr<Observer> observer_;
    Paging paging_;
    bool moreMayExist_ = false;
    bool loading_ = false;
    bool fetched_ = false;  // a fetchMore has completed
    bool resetting_ = false;
    bool allowDeltaUpdate_ = true;
    // The change under way is shown as one layout change (opened in
    // will-change, ended in did-change): rows change unannounced.
    bool relayout_ = false;
    // What each persistent index showed when that layout change began: a
    // section row (by its section's id), or a row (by its old index path).
    struct Followed {
        bool sectionRow = false;
        quintptr sectionId = 0;
        bool shown = false;
        ACDIP row = 0;
    };
    std::vector<Followed> followed_;
    QModelIndexList followedIndexes_;
    DeltaCallback deltaCallback_;
    // The announced rows.
    std::vector<Section> shadow_;
    quintptr nextSectionId_ = 1;
};

}  // namespace bridge
