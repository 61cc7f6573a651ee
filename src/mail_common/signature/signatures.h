// The compose signatures of one account (one list per mail root): loads
// every ComposeSignature row into `Signature` objects, answers which serves
// new mails and which replies, creates and deletes signatures, keeps the
// auto-select setting (key chain "SignatureAutoSelect", "1" or "0") and
// synchronises with the service: a refresh, then one upload per signature
// made or changed here, then (after any upload) a second refresh and a
// reload.
//
// `Sync` answers the first error of a failed refresh or upload (code,
// message, domain) and 0 only when everything went through, since 0 for a
// sync that failed is a failure reported as success; accounts of other
// protocols answer 0 at once. `Sync` and `DeleteSignature` of a
// collection released before they end answer 213. A load that finds the
// table empty makes the "default signature".
//
// Threads: the list and the flags live on "main" (the user interface calls
// there); reads run on a read queue and tasks on "normal_queue_id".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "attachment.h"
#include "compose_signature.h"
#include "driver/error/error.h"
#include "src/mail_common/signature/signature.h"
#include "src/mail_common/zorvel_gen/signature.h"

namespace wan {

class Account;

class Signatures final : public zorvel_gen::Signatures, public std::enable_shared_from_this<Signatures> {
public:
    static constexpr const char* kAutoSelectKey = "SignatureAutoSelect";
    static constexpr const char* kDefaultTitle = "default signature";
    static constexpr const char* kQueueId = "normal_queue_id";

    explicit Signatures(std::shared_ptr<Account> account);

    int32_t count() override { return static_cast<int32_t>(list_.size()); }
    std::shared_ptr<zorvel_gen::Signature> item(int32_t index) override;
    bool hasLocal() override { return hasLocal_; }
    std::string defaultSignatureId() override { return defaultSignatureId_; }
    void setDefaultSignatureId(const std::string& id) override { defaultSignatureId_ = id; }
    bool autoSelect() override { return autoSelect_; }
    void setAutoSelect(bool value) override;
    // Calls `callback` once the list is loaded: at once when it is, else
    // when loading ends. Every waiting callback is kept and called once,
    // because replacing an earlier one would leave its caller waiting for an
    // answer that never comes; any thread.
    void Ready(const std::shared_ptr<zorvel_gen::BaseCallback>& callback) override;
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::shared_ptr<zorvel_gen::Signature> GetSignature(const std::string& itemId) override;
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForNew() override;
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForReply() override;
    std::shared_ptr<zorvel_gen::Signature> CreateSignature(const std::string& title) override;
    void ChangeSignatureForResponse(const std::shared_ptr<zorvel_gen::Signature>& signature) override;
    void ChangeSignatureForNew(const std::shared_ptr<zorvel_gen::Signature>& signature) override;
    void DeleteSignature(const std::shared_ptr<zorvel_gen::Signature>& signature,
                         const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    void Init();
    // Reloads the list; `done` runs on "main" afterwards, or `gone` (when
    // given) when the collection is gone by then.
    void LoadSignatures(std::function<void()> done, std::function<void()> gone = nullptr);
    void reloadSignaturesForLocal(std::function<void()> done) { LoadSignatures(std::move(done)); }
    // The upload step of a sync; `finished` hears the number uploaded and
    // the first failure (null when none).
    void OnRefreshSignatureSuccess(std::function<void(int32_t uploaded, ErrorPtr failure)> finished);

private:
    using ResourceRows = std::map<uint64_t, std::vector<std::shared_ptr<Attachment>>>;

    void OnSignaturesLoaded(const std::vector<std::shared_ptr<ComposeSignature>>& rows, const ResourceRows& resources);
    void CreateDefaultSignature();
    void changeDefault(const std::shared_ptr<zorvel_gen::Signature>& signature, bool forNew);
    void deleteLocally(const std::shared_ptr<Signature>& signature,
                       const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    std::shared_ptr<zorvel_gen::Signature> firstSynced(bool forNew);

    // Calls each callback waiting for the end of loading, once.
    void answerReady();

    bool hasLocal_ = false;
    // `loaded_` and the waiting callbacks are guarded by `readyMutex_`:
    // screens ask for readiness from any thread while loading ends on "main".
    std::mutex readyMutex_;
    bool loaded_ = false;
    bool autoSelect_ = false;
    std::string defaultSignatureId_ = Signature::kLocalItemId;
    const std::shared_ptr<Account> account_;
    std::vector<std::shared_ptr<zorvel_gen::BaseCallback>> readyCallbacks_;
    std::vector<std::shared_ptr<Signature>> list_;
};

}  // namespace wan
