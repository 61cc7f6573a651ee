#include "bridge/mail/wan_mail_values.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_item.h"

std::optional<WANMailSendStatus> WANMailSendStatus::fromCore(const std::shared_ptr<zorvel_gen::MailSendStatus>& core) {
    if (!core) return std::nullopt;
    return bridge::guarded("sendStatus", [&] {
        return std::optional<WANMailSendStatus>(WANMailSendStatus{static_cast<qint64>(core->step()), core->errCode(),
                                                                  bridge::toQString(core->errMsg())});
    });
}

WANMailRecipientReadStatus WANMailRecipientReadStatus::fromCore(
    const std::shared_ptr<zorvel_gen::MailRecipientReadStatus>& core) {
    if (!core) return {};
    return bridge::guarded("recipientReadStatus", [&] {
        return WANMailRecipientReadStatus{core->unreadCount(), core->totalCount(), core->shouldDetail()};
    });
}

qint32 WANScanResult::safety(const QString& attachmentId) const {
    if (!core_) return 0;
    return bridge::guarded("safety", [&] { return core_->safety(bridge::toStd(attachmentId)); });
}

std::optional<WANMailRevokeInfo> WANMailRevokeInfo::fromCore(const std::shared_ptr<zorvel_gen::MailRevokeInfo>& core) {
    if (!core) return std::nullopt;
    return bridge::guarded("revokeInfo", [&] {
        WANMailRevokeInfo info;
        info.status = core->status();
        info.successRevokeRecipientCount = core->successReovkeRecipientCount();
        info.totalRecipientCount = core->totalRecipientCount();
        for (const auto& failed : core->failedRevokeRecipients()) {
            if (failed) {
                info.failedRevokeRecipients.push_back(WANRevokeFailedRecipient{
                    failed->reason(), bridge::toQString(failed->email()), bridge::toQString(failed->name())});
            }
        }
        for (const auto& entry : core->successRevokeRecipients()) {
            if (entry) info.successRevokeRecipients.push_back(WANAddressEntry(entry));
        }
        return std::optional<WANMailRevokeInfo>(std::move(info));
    });
}

namespace {

class RevokeInfoAnswer final : public zorvel_gen::MailRevokeInfoCallback {
public:
    RevokeInfoAnswer(QObject* receiver, WANRevokeExecutor::RevokeInfoBlock block)
        : receiver_(receiver), block_(std::move(block)) {}
    // On the poller's thread: copied there, handed over on the GUI thread.
    void call(const std::shared_ptr<zorvel_gen::MailRevokeInfo>& info) override {
        auto copy = WANMailRevokeInfo::fromCore(info);
        bridge::deliver(receiver_, [block = block_, copy = copy.value_or(WANMailRevokeInfo())] { block(copy); });
    }

private:
    const bridge::Receiver receiver_;
    const WANRevokeExecutor::RevokeInfoBlock block_;
};

}  // namespace

void WANRevokeExecutor::Run(QObject* receiver, BaseErrorBlock callback) {
    auto done = bridge::mail::baseErrorAnswer(receiver, std::move(callback));
    bridge::guardedAsync(
        "Run", [&] { bridge::need(core_)->Run(done); },
        [&](const WANError& error) { bridge::mail::answerFailure(done, error); });
}

void WANRevokeExecutor::OnFinish(QObject* receiver, RevokeInfoBlock callback) {
    if (!core_) return;
    bridge::guardedVoid("OnFinish", [&] {
        core_->OnFinish(callback ? std::make_shared<RevokeInfoAnswer>(receiver, std::move(callback)) : nullptr);
    });
}

std::optional<WANMailRevokeInfo> WANRevokeExecutor::result() const {
    if (!core_) return std::nullopt;
    return WANMailRevokeInfo::fromCore(bridge::guarded("result", [&] { return core_->result(); }));
}

qint32 WANTags::count() const { return core_ ? bridge::guarded("count", [&] { return core_->count(); }) : 0; }

WANTagItem WANTags::item(qint32 index) const {
    if (!core_) return {};
    return WANTagItem(bridge::guarded("item", [&] { return core_->item(index); }));
}

WANTagItem WANTags::CreateTag(const QString& name, qint32 type) {
    if (!core_) return {};
    return WANTagItem(bridge::guarded("CreateTag", [&] { return core_->CreateTag(bridge::toStd(name), type); }));
}

void WANTags::AddTag(const WANTagItem& tag) {
    if (!core_ || tag.isNull()) return;
    bridge::guardedVoid("AddTag", [&] { core_->AddTag(tag.toCore()); });
}
