// The account's compose signatures as the module offers them: the first
// stored row, the user's own local row (with its attachments), the refresh
// of the service's signature folder, and the lists read after it. Every
// callback is optional and, where a list or a row is answered, called at
// most once, on "main".
#include <utility>

#include "account.h"
#include "attachment.h"
#include "compose_signature.h"
#include "driver/queue/cancel_items.h"
#include "driver/task/am_task_center.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/signature/refresh_signatures_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Reads and writes the rows of the account's compose signatures and starts their refresh from the
// service. updateSignature keeps the user's own text in a row marked isLocal and replaces its
// attachments; firstWhere finds that row again for the next update and for a localOnly read.
// getSignatures otherwise chains two steps, refreshSignatures and then a read of all rows. The
// reads with a callback run on the database and hand their result over through postToMain, while
// readSignature waits for its row and returns it.
constexpr int32_t kSignatureAttachment = 2;
constexpr const char* kLocalTitle = "Local";
constexpr const char* kLocalItemId = "local_signature";

// Finds the first row for a condition with one placeholder. A non-null text is bound and number
// ignored; otherwise number is bound, as in "isLocal = ?" with 1. A query that can't be prepared
// and a query without rows both give null.
std::shared_ptr<ComposeSignature> firstWhere(const std::shared_ptr<gem::Connection>& connection,
                                             const char* condition, const std::string* text, int64_t number) {
    auto query = ComposeSignature::queryWithCondition(condition, connection);
    if (!query) return nullptr;
    if (text) {
        query->bind(*text);
    } else {
        query->bind(number);
    }
    return query->next() ? ComposeSignature::objectFromQuery(query, 0, true) : nullptr;
}

}  // namespace

std::shared_ptr<ComposeSignature> MailModule::readSignature(const std::shared_ptr<Account>& account) {
    auto db = database(account);
    std::shared_ptr<ComposeSignature> first;
    if (!db) return first;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = ComposeSignature::allObjects(c);
        if (!rows.empty()) first = rows.front();
    });
    return first;
}

// Nothing is reported back: without a database the call does nothing, and a failed write ends it
// silently. The lambda holds its own copies of the text, the user id and the attachment list, so
// it doesn't depend on the caller's variables.
void MailModule::updateSignature(const std::shared_ptr<Account>& account, const std::string& signature,
                                 const std::vector<std::shared_ptr<MutableAttachment>>& attachments) {
    auto db = database(account);
    if (!db) return;
    const std::string userId = account->userID();
    db->executeReadWrite([db, userId, signature, attachments](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        std::shared_ptr<MutableComposeSignature> row;
        // Reusing the row already marked local keeps later updates from adding a second one.
        // Title, itemID and user id are set only when the row is first made.
        if (auto local = firstWhere(c, "isLocal = ?", nullptr, 1)) {
            row = local->mutableCopy();
        } else {
            row = std::make_shared<MutableComposeSignature>();
            row->addToContext(db);
            row->setUser_id(userId);
            row->setIsLocal(true);
            row->setTitle(kLocalTitle);
            row->setItemID(kLocalItemId);
        }
        // A non-zero rid alone doesn't prove that the row is in the table, so it is looked up. The
        // result chooses between updateObject and insertObject.
        const bool stored = row->rid() != 0 && ComposeSignature::objectWithRID(row->rid(), c) != nullptr;
        row->setSignature(signature);
        row->setHasAttachments(!attachments.empty());
        // If the signature row can't be written, its attachments are left as they were.
        if (!(stored ? row->updateObject(c) : row->insertObject(c))) return;
        // The signature's files are replaced as a whole.
        auto old = Attachment::queryWithCondition("parentRID = ? AND parentType = ?", c);
        if (old) {
            old->bind(static_cast<int64_t>(row->rid()));
            old->bind(int64_t{kSignatureAttachment});
            for (const auto& attachment : Attachment::objectsFromQuery(old)) {
                if (attachment) attachment->deleteObject(c);
            }
        }
        // Has to follow the deletion above: rows inserted earlier with this parent and type would
        // match its query and be deleted as well.
        for (const auto& attachment : attachments) {
            if (!attachment) continue;
            attachment->setParentRID(row->rid());
            if (attachment->rid() == 0) attachment->addToContext(db);
            attachment->insertObject(c);
        }
    });
}

// A null return means that no task was started and that done has already run, before the return.
// This holds for a null account, a protocol type other than 0 and a missing task centre.
std::shared_ptr<zorvel_gen::ICancel> MailModule::refreshSignatures(const std::shared_ptr<Account>& account,
                                                                   std::function<void()> done) {
    info("refreshSignatures called");
    auto center = SDKRoot::GetTaskCenter();
    if (!account || account->emailProtocolType() != 0 || !center) {
        if (done) done();
        return nullptr;
    }
    auto task = std::make_shared<RefreshSignaturesTask>(context_, account->email());
    // The caller learns only that the refresh ended: a failure ends it too.
    task->successCallback = [done] {
        if (done) done();
    };
    task->failureCallback = [done](const ErrorPtr&) {
        if (done) done();
    };
    center->addTask(task, kTaskQueueId);
    return task;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::getSignatures(const std::shared_ptr<Account>& account, bool localOnly,
                                                               SignaturesAnswer callback) {
    auto db = database(account);
    if (localOnly) {
        // No local row, no database: an empty list, so that the caller
        // always hears once.
        if (!db || !db->executeRead([callback](const std::shared_ptr<gem::ReadConnection>& c) {
                // The list holds one row or none. The outer branch adds its empty answer only when
                // there is no database or executeRead returns false, so the two answers don't
                // meet.
                std::vector<std::shared_ptr<ComposeSignature>> rows;
                if (auto local = firstWhere(c, "isLocal = ?", nullptr, 1)) rows.push_back(local);
                if (callback) postToMain([callback, rows] { callback(rows); });
            })) {
            if (callback) postToMain([callback] { callback({}); });
        }
        return nullptr;
    }
    auto items = std::make_shared<CancelItems>();
    // The database is held weakly while the refresh runs. If it is gone by then, or was never
    // there, the caller gets an empty list.
    std::weak_ptr<gem::Context> weakDb = db;
    auto afterRefresh = [items, weakDb, callback] {
        auto read = std::make_shared<Cancelable>();
        // Added before the read is queued, so that cancelling the returned items also covers this
        // second step. A cancelled read leaves the callback uncalled.
        items->Add(read);
        auto db = weakDb.lock();
        if (!db || !db->executeRead([read, callback](const std::shared_ptr<gem::ReadConnection>& c) {
                if (read->isCancel()) return;
                auto rows = ComposeSignature::allObjects(c);
                if (callback) postToMain([callback, rows] { callback(rows); });
            })) {
            if (callback && !read->isCancel()) postToMain([callback] { callback({}); });
        }
    };
    // refreshSignatures may run afterRefresh inside this call and return null. The read's handle
    // is then already in items, and only a real task is left to add.
    if (auto task = refreshSignatures(account, afterRefresh)) items->Add(task);
    return items;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::getSignaturesById(
    const std::shared_ptr<Account>& account, const std::string& itemId,
    std::function<void(const std::shared_ptr<ComposeSignature>&)> callback) {
    auto read = std::make_shared<Cancelable>();
    auto db = database(account);
    auto answer = [callback](const std::shared_ptr<ComposeSignature>& row) {
        if (callback) postToMain([callback, row] { callback(row); });
    };
    // The row is looked up by the service's id or by the fixed id of the local row. If the read
    // can't be queued, the answer is null, the same as for an id that isn't found.
    if (!db || !db->executeRead([read, itemId, answer](const std::shared_ptr<gem::ReadConnection>& c) {
            // A read cancelled before it starts gives no answer, not even null. Once past this
            // check, the answer is posted even if the caller cancels.
            if (read->isCancel()) return;
            // No such row is answered with null: the caller always hears once.
            answer(firstWhere(c, "itemID = ?", &itemId, 0));
        })) {
        answer(nullptr);
    }
    return read;
}

}  // namespace wan
