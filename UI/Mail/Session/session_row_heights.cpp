/*
 * Keeps one byte of height per top-level row of the followed model and goes back to the record
 * whenever those bytes may not match the model's numbering. An announced change switches the kept
 * heights off; its end switches them on again, either with one insertion or removal spliced in or
 * with all heights back at 0. A layout that asks in between can make `catchUp` do the splice
 * early.
 */
#include "UI/Mail/Session/session_row_heights.h"

#include <QAbstractItemModel>
#include <algorithm>

namespace kvm {

SessionRowHeights::SessionRowHeights(std::function<int(const QModelIndex&)> fromRecord, QObject* parent)
    : QObject(parent), fromRecord_(std::move(fromRecord)) {}

// A kept 0 means not asked yet, so such a row is read from its record and then stored. `catchUp`
// can resize `heights_`, so the bounds test has to come after it. A row of -1 turns into a huge
// `size_t` and fails that test.
int SessionRowHeights::heightOf(const QModelIndex& index) const {
    int height = 0;
    const size_t row = static_cast<size_t>(index.row());
    const bool kept = index.model() == model_ && (inStep_ || catchUp()) && row < heights_.size() &&
                      !index.parent().isValid();
    if (kept) height = heights_[row];
    if (height == 0) height = fromRecord_(index);
    if (kept) heights_[row] = static_cast<quint8>(height);
    return height;
}

// The model's row count tells whether the change has been made. With 10 heights kept and rows 3 to
// 4 announced for insertion, a count of 10 returns false; a count of 12 puts two zeros at 3, and
// the old row 3 becomes row 5.
bool SessionRowHeights::catchUp() const {
    if (!pending_ || pending_->taken || !model_) return false;
    const size_t count = size_t(pending_->last - pending_->first + 1);
    const size_t first = size_t(pending_->first);
    if (pending_->inserted) {
        if (first > heights_.size() || size_t(model_->rowCount()) != heights_.size() + count) return false;
        heights_.insert(heights_.begin() + first, count, quint8(0));
    } else {
        if (first + count > heights_.size() || size_t(model_->rowCount()) != heights_.size() - count) return false;
        heights_.erase(heights_.begin() + first, heights_.begin() + first + count);
    }
    pending_->taken = true;
    inStep_ = true;
    return true;
}

void SessionRowHeights::follow(QAbstractItemModel* model) {
    model_ = model;
    heights_.assign(static_cast<size_t>(model->rowCount()), 0);
    inStep_ = true;
    pending_.reset();
    // A layout between a change's announcement and its end (a slot of the
    // announcement that asks the view for a row's place) would read the
    // heights of the old numbering: until the model has made the change,
    // heights come from the records.
    const auto pause = [this] {
        inStep_ = false;
        pending_.reset();
    };
    const auto pauseFor = [this](bool inserted) {
        return [this, inserted](const QModelIndex& parent, int first, int last) {
            inStep_ = false;
            pending_.reset();
            if (!parent.isValid() && first >= 0 && last >= first) pending_ = PendingRows{first, last, inserted, false};
        };
    };
    const auto renew = [this, model] {
        heights_.assign(static_cast<size_t>(model->rowCount()), 0);
        inStep_ = true;
        pending_.reset();
    };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, pauseFor(true));
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, pauseFor(false));
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, pause);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, pause);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, pause);
    connect(model, &QAbstractItemModel::rowsMoved, this, renew);
    connect(model, &QAbstractItemModel::layoutChanged, this, renew);
    connect(model, &QAbstractItemModel::modelReset, this, renew);
    connect(model, &QObject::destroyed, this, [this] {
        model_ = nullptr;
        inStep_ = false;
        heights_.clear();
        pending_.reset();
    });
    // The change's end: taken already by a layout of the view's, or now.
    // Rows under another row are not the list's: any change there renews.
    const auto ended = [this, renew](bool inserted) {
        return [this, renew, inserted](const QModelIndex& parent, int first, int last) {
            const bool same = pending_ && pending_->inserted == inserted && pending_->first == first &&
                              pending_->last == last && !parent.isValid();
            // `catchUp` refuses a change already taken, so that case must skip the call. An end
            // that doesn't match its announcement starts all heights again.
            if (!same || (!pending_->taken && !catchUp())) return renew();
            pending_.reset();
            // One height too many or too few would give the later rows their neighbours' heights,
            // so the counts must agree before keeping resumes.
            if (heights_.size() != size_t(model_->rowCount())) return renew();
            inStep_ = true;
        };
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, ended(true));
    connect(model, &QAbstractItemModel::rowsRemoved, this, ended(false));
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.parent().isValid()) return;
                forget(topLeft.row(), bottomRight.row());
            });
}

// Clamps the range to the heights held: rows 8 to 12 with 10 kept clear 8 and 9.
void SessionRowHeights::forget(int first, int last) {
    const int end = std::min<int>(last + 1, static_cast<int>(heights_.size()));
    for (int row = std::max(first, 0); row < end; ++row) heights_[row] = 0;
}

}  // namespace kvm
