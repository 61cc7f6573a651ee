/*
 * Keeps one signature as an in-memory row that setters edit, and writes it with its image rows
 * through jobs on the account's database. The row sits in a Shared block that the jobs hold by
 * shared pointer, so a queued write can finish after the Signature itself is gone. Its mutex
 * guards the row once the object is built and is not recursive, so code holding it must use the
 * row directly and not the locking getters. Text and tag edits raise modified_, resource changes
 * raise resourcesChanged_, and Save reads both to decide what to write.
 */
#include "src/mail_common/signature/signature.h"

#include <utility>

#include "account.h"
#include "gem/context.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// Both conditions are needed: by parentRID alone, rows of other parent types with the same number
// would go too. The binds follow the order of the two question marks.
bool deleteResourceRows(const std::shared_ptr<gem::ReadWriteConnection>& connection, uint64_t rid) {
    return Attachment::deleteWithCondition("parentRID = ? AND parentType = ?", connection, [rid](gem::SQLQuery& query) {
        query.bind(static_cast<int64_t>(rid));
        query.bind(int32_t{kAttachmentParentSignature});
    });
}

}  // namespace

Signature::Signature(std::shared_ptr<Account> account, bool isLocal, const std::shared_ptr<ComposeSignature>& row,
                     const std::vector<std::shared_ptr<Attachment>>& resources)
    : account_(std::move(account)), shared_(std::make_shared<Shared>()) {
    if (row) {
        shared_->row = row->mutableCopy();
        // A row with a rid is taken as already in the table, so Save updates it; with rid 0 the
        // first Save inserts.
        shared_->stored = row->rid() != 0;
    } else {
        shared_->row = std::make_shared<MutableComposeSignature>();
        shared_->row->setIsLocal(isLocal);
        if (isLocal) {
            shared_->row->setItemID(kLocalItemId);
            shared_->row->setTitle(kLocalTitle);
        }
    }
    const bool withResources = row && row->hasAttachments();
    resources_ = std::make_shared<Attachments>(account_, withResources ? row->itemID() : std::string(), true, "mail",
                                               std::string());
    if (withResources) resources_->LoadFromAttachments(resources, true, false);
}

// Cannot be done in the constructor: shared_from_this needs a shared pointer that already owns the
// object, and throws without one.
void Signature::AttachResourceListener() {
    resources_->SetChangeListener(std::static_pointer_cast<IChangeListener>(shared_from_this()));
}

std::string Signature::itemId() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->itemID();
}

// signature() gives a reference into the row, so the text is copied out while the lock is held; a
// setter could otherwise change it under the reader.
std::string Signature::body() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->signature();
}

bool Signature::isLocal() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->isLocal();
}

bool Signature::needSync() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->needSync();
}

std::string Signature::signatureTitle() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->title();
}

bool Signature::isForNew() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return (shared_->row->tagType() & kForNew) != 0;
}

bool Signature::isForResponse() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return (shared_->row->tagType() & kForResponse) != 0;
}

bool Signature::hasResource() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->hasAttachments();
}

int64_t Signature::rid() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return static_cast<int64_t>(shared_->row->rid());
}

std::shared_ptr<ComposeSignature> Signature::rowSnapshot() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->mutableCopy();
}

acd::ACDVariant Signature::valueForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->row->valueForKey(key);
}

void Signature::setText(const std::string& value, const std::string& (MutableComposeSignature::*get)() const,
                        void (MutableComposeSignature::*set)(std::string)) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    MutableComposeSignature& row = *shared_->row;
    // A local or already marked signature is written (and sent) whole at
    // its next save; only a synced one needs to know it changed.
    if (row.isLocal() || row.needSync()) return (row.*set)(value);
    // Setting the same text again leaves modified_ alone, so by itself it causes no write or
    // upload.
    if ((row.*get)() == value) return;
    (row.*set)(value);
    modified_ = true;
}

void Signature::setBody(const std::string& body) {
    setText(body, &MutableComposeSignature::signature, &MutableComposeSignature::setSignature);
}

void Signature::setSignatureTitle(const std::string& title) {
    setText(title, &MutableComposeSignature::title, &MutableComposeSignature::setTitle);
}

void Signature::setTagBit(int32_t bit, bool value) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const int32_t tags = shared_->row->tagType();
    // Changes one bit and keeps the other: tags 1 with setIsForResponse(true) become 1 | 2 = 3,
    // and setIsForNew(false) then gives 3 & ~1 = 2.
    shared_->row->setTagType(value ? (tags | bit) : (tags & ~bit));
    modified_ = true;
}

void Signature::setIsForNew(bool value) { setTagBit(kForNew, value); }

void Signature::setIsForResponse(bool value) { setTagBit(kForResponse, value); }

void Signature::OnChanged(int32_t) { resourcesChanged_ = true; }

void Signature::MarkResourcesChanged() { resourcesChanged_ = true; }

// Looked up anew at each call and null without an account, so callers check the result before they
// write.
std::shared_ptr<gem::Context> Signature::database() const {
    return account_ ? SDKContext::sharedInstance()->GetContext(account_->email()) : nullptr;
}

void Signature::Save() {
    // A local signature goes on even when nothing was edited, so a fresh one can get its first
    // row.
    if (!isLocal() && !modified_ && !resourcesChanged_) return;
    auto context = database();
    if (!context) return;
    const bool rewriteResources = resourcesChanged_;
    // The rows the collection holds now are the ones written.
    std::vector<std::shared_ptr<Attachment>> resourceRows;
    if (rewriteResources) resourceRows = resources_->GetAttachmentEntities();
    auto shared = shared_;
    // Weak, so that a waiting job does not keep the database alive; the job writes nothing once it
    // is gone.
    std::weak_ptr<gem::Context> weakContext = context;
    auto inserting = std::make_shared<bool>(false);
    context->executeWrite(
        [shared, weakContext, rewriteResources, resourceRows, inserting](
            const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback, gem::TransactionCompletion&) {
            auto context = weakContext.lock();
            if (!context) return;
            std::lock_guard<std::mutex> lock(shared->mutex);
            MutableComposeSignature& row = *shared->row;
            if (!row.isLocal()) row.setNeedSync(true);
            // Read from stored, not from the rid: a first insert that was refused leaves a rid
            // behind, yet the row must still be inserted.
            const bool isNew = !shared->stored;
            // The rid must exist before the resources are copied, since each copy stores it as
            // parentRID.
            if (row.rid() == 0) row.addToContext(context);
            if (rewriteResources) {
                deleteResourceRows(connection, row.rid());
                bool inserted = false;
                for (const auto& resource : resourceRows) {
                    if (!resource) continue;
                    // A fresh row (new rid) with every value of the resource.
                    auto fresh = Attachment::fromJson(resource->toJson());
                    if (!fresh) continue;
                    auto copy = fresh->mutableCopy();
                    copy->setParentType(kAttachmentParentSignature);
                    copy->setParentRID(static_cast<int64_t>(row.rid()));
                    copy->addToContext(context);
                    // insertObject must stand first: with inserted on the left, || would skip the
                    // inserts after the first success. Results true, false, true give true.
                    inserted = copy->insertObject(connection) || inserted;
                }
                // SignatureBuilder loads resources only when this is set, so it follows what was
                // really inserted, and an emptied collection clears it.
                row.setHasAttachments(inserted);
            }
            // A row the table refused takes its images back with it.
            *inserting = isNew;
            if (!(isNew ? row.insertObject(connection) : row.updateObject(connection))) rollback = true;
        },
        [shared, inserting](const gem::TransactionResult& result) {
            // stored waits for the commit, because an insert that succeeded can still be rolled
            // back.
            if (!*inserting || !result.committed()) return;
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->stored = true;
        });
}

void Signature::LocalDelete(std::function<void(const ErrorPtr&)> done) {
    auto context = database();
    if (!context) {
        // Nothing to delete from; the caller still hears the end.
        postToMain([done = std::move(done)] { done(nullptr); });
        return;
    }
    auto shared = shared_;
    context->executeWrite(
        [shared](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                 gem::TransactionCompletion&) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // Without a rid no row was ever written, so there is nothing to delete and no reason
            // to roll back.
            if (shared->row->rid() == 0) return;
            // Images go first, then the signature; if either step fails, the rollback keeps both.
            if (!deleteResourceRows(connection, shared->row->rid()) || !shared->row->deleteObject(connection)) {
                rollback = true;
            }
        },
        [done = std::move(done)](const gem::TransactionResult& result) {
            // A signature whose row stays must not be reported as deleted.
            ErrorPtr error;
            if (!result.committed()) {
                error = std::make_shared<Error>(kNotDeletedCode,
                                                result.message.empty() ? "the signature could not be deleted"
                                                                       : result.message,
                                                false);
            }
            postToMain([done, error] { done(error); });
        });
}

bool Signature::OnSyncSuccess(const std::string& itemId) {
    auto context = database();
    if (!context) return true;
    auto shared = shared_;
    // Shared because record may run after this call has returned, when it is queued again below.
    auto written = std::make_shared<bool>(true);
    auto record = [shared, itemId, written](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        MutableComposeSignature& row = *shared->row;
        // An unsaved row or an empty id changes nothing and leaves written true, so it does not
        // count as a refused update.
        if (row.rid() == 0 || itemId.empty()) return;
        const std::string oldItemId = row.itemID();
        const bool oldNeedSync = row.needSync();
        const bool oldIsLocal = row.isLocal();
        row.setItemID(itemId);
        row.setNeedSync(false);
        row.setIsLocal(false);
        if (row.updateObject(connection)) return;
        // What the table keeps is what the object says.
        *written = false;
        row.setItemID(oldItemId);
        row.setNeedSync(oldNeedSync);
        row.setIsLocal(oldIsLocal);
    };
    // Waited for: a service item whose id is not recorded here would be
    // sent again as a new one at the next sync.
    const auto result = context->executeReadWriteAndWait(record);
    if (result.outcome == gem::TransactionOutcome::kNotRun) {
        // A wait the write queue cannot take (it waits on this thread):
        // the id is recorded as soon as the queue is free.
        context->executeReadWrite(record);
        // True before the outcome is known; an update refused later only puts the old values back
        // in the object.
        return true;
    }
    return *written && result.committed();
}

Signature::SignatureBuilder::SignatureBuilder(std::shared_ptr<User> user) : user_(std::move(user)) {}

// Gives null for a value that is not a ComposeSignature. Images are read by the row's rid on the
// connection given. A missing user gives a signature without an account, whose Save writes
// nothing.
std::shared_ptr<acd::IACDKV> Signature::SignatureBuilder::build(const std::shared_ptr<acd::IACDKV>& value,
                                                                const std::shared_ptr<gem::ReadConnection>& connection) {
    auto row = std::dynamic_pointer_cast<ComposeSignature>(value);
    if (!row) return nullptr;
    std::vector<std::shared_ptr<Attachment>> resources;
    if (row->hasAttachments()) {
        resources = AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(row->rid()), connection,
                                                                      kAttachmentParentSignature);
    }
    auto signature = std::make_shared<Signature>(user_ ? user_->account() : nullptr, row->isLocal(), row, resources);
    signature->AttachResourceListener();
    return signature;
}

}  // namespace wan
