// One compose signature of an account: its HTML, title, whether it serves
// new mails (tag value 1) and replies (value 2), and its images (resources).
//
// Edits change a working copy of the ComposeSignature row; `Save` writes it
// (and, once the resources changed, the resource rows: Attachment rows with
// parent type 2) in the background and marks an edited synced signature
// for upload; the collection's sync uploads it and `OnSyncSuccess` records
// the service's item id. A signature made on the device is local
// ("local_signature", no rid until its first `Save`) until that upload.
//
// Threads: any thread. The row is shared by the getters, the setters and
// the write jobs (on the user database's write queue) and guarded by one
// lock, so that a setter called while a job writes never races it. Without
// the user's database `Save` and `OnSyncSuccess` write nothing; the
// function given to `LocalDelete` is posted to "main" in every case,
// with the failure when the rows could not be deleted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acd/model_builder_ex.h"
#include "attachment.h"
#include "compose_signature.h"
#include "driver/error/error.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/root/recipients.h"
#include "src/mail_common/zorvel_gen/signature.h"

namespace wan {

class Account;
class User;

class Signature final : public zorvel_gen::Signature,
                        public IChangeListener,
                        public acd::IACDKV,
                        public std::enable_shared_from_this<Signature> {
public:
    static constexpr const char* kLocalItemId = "local_signature";
    static constexpr const char* kLocalTitle = "Local";
    static constexpr int32_t kForNew = 1;
    static constexpr int32_t kForResponse = 2;

    // `row` null makes a new row bound to no database.
    Signature(std::shared_ptr<Account> account, bool isLocal, const std::shared_ptr<ComposeSignature>& row,
              const std::vector<std::shared_ptr<Attachment>>& resources);

    // Makes the signature the listener of its resources; call once it is
    // owned by a shared pointer.
    void AttachResourceListener();

    std::string itemId() override;
    std::string body() override;
    void setBody(const std::string& body) override;
    bool isLocal() override;
    bool needSync() override;
    std::string signatureTitle() override;
    void setSignatureTitle(const std::string& title) override;
    void setIsForNew(bool value) override;
    void setIsForResponse(bool value) override;
    bool isForNew() override;
    bool isForResponse() override;
    bool hasResource() override;
    std::shared_ptr<zorvel_gen::Attachments> resources() override { return resources_; }
    void Save() override;

    void OnChanged(int32_t flags) override;
    acd::ACDVariant valueForKey(const std::string& key) const override;
    std::string className() const override { return "Signature"; }

    virtual void MarkResourcesChanged();
    int64_t rid() const;
    // Deletes the rows; `done` runs on "main" once the write has ended,
    // with null after a commit, else with why the rows stay.
    void LocalDelete(std::function<void(const ErrorPtr&)> done);
    static constexpr int32_t kNotDeletedCode = 300;
    // Records a finished upload: the service's id, neither local nor to sync.
    // Waits for the write; false when the row could not be updated.
    bool OnSyncSuccess(const std::string& itemId);

    const std::shared_ptr<Attachments>& resourceList() const { return resources_; }
    const std::shared_ptr<Account>& account() const { return account_; }
    // A snapshot of the row's current values.
    std::shared_ptr<ComposeSignature> rowSnapshot() const;

    // Turns ComposeSignature rows of a list model's query into signatures.
    class SignatureBuilder final : public acd::ModelBuilderEx {
    public:
        explicit SignatureBuilder(std::shared_ptr<User> user);
        std::shared_ptr<acd::IACDKV> build(const std::shared_ptr<acd::IACDKV>& row,
                                           const std::shared_ptr<gem::ReadConnection>& connection) override;

    private:
        const std::shared_ptr<User> user_;
    };

private:
    struct Shared {
        mutable std::mutex mutex;
        std::shared_ptr<MutableComposeSignature> row;
        // Whether the table holds the row: a first save that was refused
        // inserts again at the next one.
        bool stored = false;
    };

    void setText(const std::string& value, const std::string& (MutableComposeSignature::*get)() const,
                 void (MutableComposeSignature::*set)(std::string));
    void setTagBit(int32_t bit, bool value);
    std::shared_ptr<gem::Context> database() const;

    std::atomic<bool> modified_{false};
    std::atomic<bool> resourcesChanged_{false};
    const std::shared_ptr<Account> account_;
    std::shared_ptr<Attachments> resources_;
    const std::shared_ptr<Shared> shared_;
};

}  // namespace wan
