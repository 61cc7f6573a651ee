// Contact changes the service refused: sending them again, quietly after
// each refresh or at the user's request, and dropping them. The rows are
// picked on a read connection and their uploads queued on "main"; each
// upload sends its row as it stands when it runs, or nothing if the row no
// longer waits (an upload answered since it was picked).
#include <utility>

#include "account.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/task/contact_pending_changes.h"
#include "src/contact/task/update_contact_task.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// One marked row, with what its upload needs.
struct Unsent {
    std::shared_ptr<MutableContact> contact;
    ContactModule::Fields fields;
    std::shared_ptr<Folder> folder;
};

// The marked rows the condition picks (its values bound by `bind`), each
// with its extension fields and folder; a row whose folder is gone is left
// out, since nothing can be sent for it.
template <class Bind>
std::vector<Unsent> unsentRows(const std::shared_ptr<gem::ReadConnection>& c, const std::string& condition,
                               Bind&& bind) {
    std::vector<Unsent> rows;
    auto query = Contact::queryWithCondition("unsentChange != 0 AND (" + condition + ")", c);
    if (!query) return rows;
    bind(*query);
    for (const auto& contact : Contact::objectsFromQuery(query)) {
        Unsent row{contact->mutableCopy(), {}, Folder::objectWithRID(contact->folderRID(), c)};
        if (!row.folder) continue;
        if (auto fields = BadKeyValue::queryWithCondition("belongToRID = ?", c)) {
            fields->bind(contact->rid());
            for (const auto& field : BadKeyValue::objectsFromQuery(fields)) row.fields.push_back(field->mutableCopy());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int32_t uploadAction(const Contact& contact) {
    return contact.unsentChange() == UpdateContactTask::kCreate ? UpdateContactTask::kCreate
                                                                 : UpdateContactTask::kUpdate;
}

void failWith(const ContactModule::Failure& failure, const std::string& message) {
    if (failure) failure(std::make_shared<Error>(1, message, false));
}

// What a call about one stored contact's waiting change works with: its
// database, its row and the handle the caller may cancel it by.
struct RowCall {
    std::shared_ptr<gem::Context> database;
    uint64_t rid = 0;
    std::shared_ptr<CancelItems> handle = std::make_shared<CancelItems>();
    std::shared_ptr<Cancelable> step = std::make_shared<Cancelable>();
};

// Without an account, a stored contact or its database the call fails at
// once (1, "") and answers null.
std::shared_ptr<const RowCall> rowCall(std::shared_ptr<gem::Context> database, const std::shared_ptr<Contact>& contact,
                                       const std::shared_ptr<Account>& account, const ContactModule::Failure& failure) {
    if (!account || !contact || contact->rid() == 0 || !database) {
        failWith(failure, "");
        return nullptr;
    }
    auto call = std::make_shared<RowCall>(RowCall{std::move(database), contact->rid()});
    call->handle->Add(call->step);
    return call;
}

}  // namespace

void ContactModule::resendUnsentChanges(const Folders& folders, const std::shared_ptr<Account>& account) {
    auto database = databaseOf(account);
    if (!database || !account || folders.empty()) return;
    std::string condition = "folderRID IN (?";
    for (size_t i = 1; i < folders.size(); ++i) condition += ", ?";
    condition += ")";
    std::vector<uint64_t> rids;
    for (const auto& folder : folders) rids.push_back(folder ? folder->rid() : 0);
    std::weak_ptr<ContactModule> weak = weak_from_this();
    database->executeRead([weak, account, condition, rids](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = unsentRows(c, condition, [&](gem::SQLQuery& q) {
            for (uint64_t rid : rids) q.bind(rid);
        });
        if (rows.empty()) return;
        postToMain([weak, account, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self) return;
            // A row with an upload on its way is left to it.
            for (const auto& row : rows) {
                self->queueUpdateTask(uploadAction(*row.contact), row.contact, row.fields, row.folder, account, nullptr,
                                      nullptr, nullptr, true);
            }
        });
    });
}

ContactModule::CancelPtr ContactModule::resendContactChange(const std::shared_ptr<Contact>& contact,
                                                           const std::shared_ptr<Account>& account, Success success,
                                                           Failure failure) {
    auto call = rowCall(databaseOf(account), contact, account, failure);
    if (!call) return nullptr;
    std::weak_ptr<ContactModule> weak = weak_from_this();
    call->database->executeRead([weak, call, account, success = std::move(success),
                                 failure = std::move(failure)](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = unsentRows(c, "rid = ?", [&call](gem::SQLQuery& q) { q.bind(call->rid); });
        postToMain([weak, call, account, success, failure, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self || call->step->isCancel()) return;
            if (rows.empty()) {
                if (success) success();
                return;
            }
            const Unsent& row = rows.front();
            if (!self->queueUpdateTask(uploadAction(*row.contact), row.contact, row.fields, row.folder, account,
                                       success, failure, call->handle, true)) {
                // Its change is on its way already.
                if (success) success();
            }
        });
    });
    return call->handle;
}

ContactModule::CancelPtr ContactModule::dropContactChange(const std::shared_ptr<Contact>& contact,
                                                         const std::shared_ptr<Account>& account, Success success,
                                                         Failure failure) {
    auto call = rowCall(databaseOf(account), contact, account, failure);
    if (!call) return nullptr;
    if (ContactPendingChanges::Instance().IsUploading(account->email(), call->rid)) {
        // Its answer would mark the row again, or clear it, after the drop.
        failWith(failure, "sending");
        return call->handle;
    }
    std::weak_ptr<ContactModule> weak = weak_from_this();
    // A statement that fails rolls the drop back: the change still waits
    // (failure), rather than the drop being called done.
    call->database->executeWrite([weak, call, account, success, failure](
                                     const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                     gem::TransactionCompletion& completion) {
        const uint64_t rid = call->rid;
        auto stored = Contact::objectWithRID(rid, c);
        std::shared_ptr<Folder> resync;
        if (stored && stored->unsentChange() == UpdateContactTask::kCreate) {
            // The service never had it: nothing else holds this contact.
            if (!Contact::deleteWithCondition("rid = ?", c, [rid](gem::SQLQuery& q) { q.bind(rid); })) rollback = true;
        } else if (stored && stored->unsentChange() != 0) {
            auto row = stored->mutableCopy();
            row->setUnsentChange(0);
            row->setUnsentReason("");
            if (!row->updateObject(c)) rollback = true;
            // The service's copy is not here any more: the folder starts its
            // sync afresh, and the full list that answers puts the copy back.
            if (auto folder = Folder::objectWithRID(stored->folderRID(), c)) {
                auto restart = folder->mutableCopy();
                restart->setSyncKey(kInitialSyncKey);
                if (!restart->updateObject(c)) rollback = true;
                resync = Folder::objectWithRID(folder->rid(), c);
            }
        }
        completion = [weak, call, account, resync, success, failure](const gem::TransactionResult& result) {
            if (!result.committed()) {
                if (failure) failure(std::make_shared<Error>(-1, result.message, false));
                return;
            }
            postToMain([weak, call, account, resync, success, failure] {
                auto self = weak.lock();
                if (!self || call->step->isCancel()) return;
                if (!resync) {
                    if (success) success();
                    return;
                }
                if (auto inner = self->refreshContactInFolder(resync, account, success, failure)) {
                    call->handle->Add(inner);
                }
            });
        };
    }, nullptr);
    return call->handle;
}

int64_t ContactModule::unsentChangeCount(const std::shared_ptr<Account>& account) {
    auto database = databaseOf(account);
    if (!database) return 0;
    int64_t count = 0;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto query = Contact::queryWithCondition("unsentChange != 0", c)) {
            count = static_cast<int64_t>(Contact::objectsFromQuery(query).size());
        }
    });
    return count;
}

}  // namespace wan
