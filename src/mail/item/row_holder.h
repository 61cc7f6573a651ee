// What the mail kit's view objects over one row (a mail item, a
// conversation) share: the row copy they show, and how their change
// operations join the open batch of their row kind (`BatchAction`), so that
// a list operation of the mail service makes one call of the mail module
// for all its items and an object called alone is a batch of one.
//
// Threads: a view object is built on a list's read queue and then used on
// "main" only; the operations assert it (the batch slots are "main"'s).
// The row copy is still guarded, as a list's read queue may read it for a
// key while "main" replaces it.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/mail/service/batch_action.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

// The caller's callback as the success and failure of a batch; a null
// callback gives two functions that do nothing. The pair answers once.
std::pair<MailSuccess, MailFailure> CallbackAdapters(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);

// The error a call answers when the mail module is not in the process.
ErrorPtr MissingMailModuleError();
// The error of a move or delete whose folder is not known.
ErrorPtr MissingFolderError();

inline void AssertViewObjectOnMain() { ZORVEL_DCHECK(onMainThread(), "mail view objects are used on \"main\""); }

template <class Row>
class RowHolder {
public:
    explicit RowHolder(std::shared_ptr<Row> row) : row_(std::move(row)) {}
    std::shared_ptr<Row> row() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return row_;
    }

protected:
    void replaceRow(std::shared_ptr<Row> row) {
        std::lock_guard<std::mutex> lock(mutex_);
        row_ = std::move(row);
    }

    // Joins the open batch of the row kind with the shown row, attaches the
    // callback (when given), applies `change` to a copy of the shown row
    // (when given; the copy is shown from then on) and stores `action`,
    // which a batch of one runs at once.
    template <class Change, class Action>
    void joinBatch(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, Change&& change,
                   Action&& action) {
        AssertViewObjectOnMain();
        auto current = row();
        if (!current) return;
        auto batch = BatchAction<Row>::Current();
        batch->Add(current);
        if (callback) {
            auto [success, failure] = CallbackAdapters(callback);
            batch->SetSuccess(std::move(success));
            batch->SetFailure(std::move(failure));
        }
        if constexpr (!std::is_same_v<std::decay_t<Change>, std::nullptr_t>) {
            // The copy shows the new state before the batch may run the write.
            auto copy = current->mutableCopy();
            change(*copy);
            replaceRow(copy);
        }
        batch->SetAction(std::forward<Action>(action));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Row> row_;
};

// The batch action that hands the rows to one module operation, or fails
// without a module.
template <class Rows, class Call>
auto ModuleBatchAction(Call call) {
    return [call = std::move(call)](const Rows& rows, MailSuccess success, MailFailure failure) {
        if (auto module = MailModuleApi::GetInstance()) {
            call(*module, rows, success, failure);
        } else if (failure) {
            failure(MissingMailModuleError());
        }
    };
}

// The same for a move, which fails without its target folder.
template <class Rows, class Call>
auto MoveBatchAction(std::shared_ptr<Folder> target, Call call) {
    return ModuleBatchAction<Rows>([target = std::move(target), call = std::move(call)](
                                       MailModuleApi& module, const Rows& rows, MailSuccess success,
                                       MailFailure failure) {
        if (!target) {
            if (failure) failure(MissingFolderError());
            return;
        }
        call(module, rows, target, success, failure);
    });
}

// Rows in call order with repeats dropped (a row joined twice counts once).
template <class Rows>
Rows DistinctRows(const Rows& rows) {
    Rows out;
    out.reserve(rows.size());
    std::unordered_set<const void*> seen;
    for (const auto& row : rows) {
        if (seen.insert(row.get()).second) out.push_back(row);
    }
    return out;
}

}  // namespace wan
