// The heights of a mail list's rows, for the view's layout. A view lays out
// every row after each change of its model, asking each row's height: the
// height of each top-level row of the followed model is kept (0 until
// asked), so that only rows a change touches read their record again.
// Keeping is off from a change's announcement until it is done, and for any
// other model than the one followed. GUI thread.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;

namespace kvm {

class SessionRowHeights final : public QObject {
public:
    // `fromRecord` reads a row's height (under 256) from its record.
    explicit SessionRowHeights(std::function<int(const QModelIndex&)> fromRecord, QObject* parent = nullptr);

    // Follows `model`'s changes from now on.
    void follow(QAbstractItemModel* model);
    // The row's height: kept, or read from its record (and kept).
    int heightOf(const QModelIndex& index) const;

private:
    void forget(int first, int last);
    // Takes the pending change into the kept heights if the model has made
    // it; whether they are in step.
    bool catchUp() const;

    const std::function<int(const QModelIndex&)> fromRecord_;
    mutable std::vector<quint8> heights_;
    const QAbstractItemModel* model_ = nullptr;
    mutable bool inStep_ = false;
    // The top-level rows a change announced that has not yet said it is
    // done. The view's own slot of that end runs before ours, and it lays
    // every row out when the view holds row widgets (a list's footer cell):
    // once the model's count shows the change made, the kept heights take it
    // then, and the end finds it taken.
    struct PendingRows {
        int first = 0;
        int last = 0;
        bool inserted = false;
        bool taken = false;
    };
    mutable std::optional<PendingRows> pending_;
};

}  // namespace kvm
