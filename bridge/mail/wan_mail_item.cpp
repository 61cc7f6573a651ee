#include "bridge/mail/wan_mail_item.h"

#include <atomic>
#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "src/mail/item/mail_item.h"

namespace bridge::mail {
namespace {

class BaseErrorAnswer final : public zorvel_gen::BaseErrorCallback {
public:
    BaseErrorAnswer(QObject* receiver, WANMailItem::BaseErrorBlock block, int answers)
        : receiver_(receiver), block_(std::move(block)), left_(answers) {}
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        {
            // A failure ends the operation whatever is left; each answer
            // is counted before it is delivered, so two threads never both
            // deliver the last one.
            std::lock_guard lock(mutex_);
            if (left_ == 0) return;
            left_ = code == 0 ? left_ - 1 : 0;
        }
        bridge::deliver(receiver_, [block = block_, code, message = bridge::toQString(msg),
                                    domain = bridge::toQString(domain)] { block(code, message, domain); });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailItem::BaseErrorBlock block_;
    std::mutex mutex_;
    int left_;
};

class BodyAnswer final : public zorvel_gen::BodyCallback {
public:
    BodyAnswer(QObject* receiver, WANMailItem::BodyBlock block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::Body>& body) override {
        bridge::deliver(receiver_, [block = block_, body = WANBody(body)] { block(body); });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailItem::BodyBlock block_;
};

class ScanAnswer final : public zorvel_gen::ScanResultCallback {
public:
    ScanAnswer(QObject* receiver, WANMailItem::ScanBlock block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::shared_ptr<zorvel_gen::ScanResult>& result) override {
        bridge::deliver(receiver_, [block = block_, result = WANScanResult(result)] { block(result); });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailItem::ScanBlock block_;
};

}  // namespace

std::shared_ptr<zorvel_gen::BaseErrorCallback> baseErrorAnswer(QObject* receiver, WANMailItem::BaseErrorBlock block,
                                                               int answers) {
    if (!block) return nullptr;
    return std::make_shared<BaseErrorAnswer>(receiver, std::move(block), answers);
}

void answerFailure(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& answer, const WANError& error) {
    if (answer) answer->call(error.code() == 0 ? -1 : error.code(), bridge::toStd(error.message()), bridge::toStd(error.domain()));
}

}  // namespace bridge::mail

using bridge::toQString;
using bridge::toStd;

namespace {

// Reads `read` of the core item; the empty value for a null item or a throw.
template <class Read>
auto readItem(const char* operation, const std::shared_ptr<zorvel_gen::MailItem>& core, Read&& read) {
    using Result = std::invoke_result_t<Read, zorvel_gen::MailItem&>;
    if (!core) return Result();
    return bridge::guarded(operation, [&] { return read(*core); });
}

template <class Act>
void actOnItem(const char* operation, const std::shared_ptr<zorvel_gen::MailItem>& core, Act&& act) {
    if (core) bridge::guardedVoid(operation, [&] { act(*core); });
}

// An operation that answers through `answer`: a null item or a throw
// answers it with a failure, which its one-shot form drops when the core
// had already given its last answer.
template <class Act>
void answerOnItem(const char* operation, const std::shared_ptr<zorvel_gen::MailItem>& core,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& answer, Act&& act) {
    bridge::guardedAsync(
        operation, [&] { act(*bridge::need(core)); },
        [&](const WANError& error) { bridge::mail::answerFailure(answer, error); });
}

}  // namespace

QList<WANMailItem> WANMailItem::fromCore(const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& items) {
    QList<WANMailItem> out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) {
        if (item) out.push_back(WANMailItem(item));
    }
    return out;
}

void WANMailItem::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANMailItem, wan::MailItem>("MailItem"); });
}

WANUser WANMailItem::user() const {
    return WANUser(readItem("user", core_, [](zorvel_gen::MailItem& item) { return item.user(); }));
}
QString WANMailItem::entryId() const {
    return toQString(readItem("entryId", core_, [](zorvel_gen::MailItem& item) { return item.entry_id(); }));
}
QString WANMailItem::itemId() const {
    return toQString(readItem("itemId", core_, [](zorvel_gen::MailItem& item) { return item.item_id(); }));
}
QString WANMailItem::subject() const {
    return toQString(readItem("subject", core_, [](zorvel_gen::MailItem& item) { return item.subject(); }));
}
QString WANMailItem::brief() const {
    return toQString(readItem("brief", core_, [](zorvel_gen::MailItem& item) { return item.brief(); }));
}
qint64 WANMailItem::sendDate() const {
    return readItem("sendDate", core_, [](zorvel_gen::MailItem& item) { return item.send_date(); });
}
bool WANMailItem::isReplied() const {
    return readItem("isReplied", core_, [](zorvel_gen::MailItem& item) { return item.is_replied(); });
}
bool WANMailItem::isForwarded() const {
    return readItem("isForwarded", core_, [](zorvel_gen::MailItem& item) { return item.is_forwarded(); });
}
bool WANMailItem::isImportant() const {
    return readItem("isImportant", core_, [](zorvel_gen::MailItem& item) { return item.is_important(); });
}
void WANMailItem::setImportant(bool important) {
    actOnItem("setImportant", core_, [&](zorvel_gen::MailItem& item) { item.set_important(important); });
}
qint64 WANMailItem::flag() const {
    return static_cast<qint64>(readItem("flag", core_, [](zorvel_gen::MailItem& item) { return item.flag(); }));
}
void WANMailItem::setFlag(qint64 flag) {
    actOnItem("setFlag", core_,
              [&](zorvel_gen::MailItem& item) { item.set_flag(static_cast<zorvel_gen::FlagType>(static_cast<int32_t>(flag))); });
}
bool WANMailItem::unread() const {
    return readItem("unread", core_, [](zorvel_gen::MailItem& item) { return item.unread(); });
}
void WANMailItem::setUnread(bool unread) {
    actOnItem("setUnread", core_, [&](zorvel_gen::MailItem& item) { item.set_unread(unread); });
}
WANRecipients WANMailItem::toRecipients() const {
    return WANRecipients(readItem("toRecipients", core_, [](zorvel_gen::MailItem& item) { return item.to_recipients(); }));
}
WANRecipients WANMailItem::ccRecipients() const {
    return WANRecipients(readItem("ccRecipients", core_, [](zorvel_gen::MailItem& item) { return item.cc_recipients(); }));
}
WANRecipients WANMailItem::bccRecipients() const {
    return WANRecipients(readItem("bccRecipients", core_, [](zorvel_gen::MailItem& item) { return item.bcc_recipients(); }));
}
WANAddressEntry WANMailItem::sender() const {
    return WANAddressEntry(readItem("sender", core_, [](zorvel_gen::MailItem& item) { return item.sender(); }));
}
WANAddressEntry WANMailItem::from() const {
    return WANAddressEntry(readItem("from", core_, [](zorvel_gen::MailItem& item) { return item.from(); }));
}
WANAddressEntry WANMailItem::mailFrom() const {
    return WANAddressEntry(readItem("mailFrom", core_, [](zorvel_gen::MailItem& item) { return item.mail_from(); }));
}
WANFolderItem WANMailItem::folder() const {
    return WANFolderItem(readItem("folder", core_, [](zorvel_gen::MailItem& item) { return item.folder(); }));
}
bool WANMailItem::isSendBySelf() const {
    return readItem("isSendBySelf", core_, [](zorvel_gen::MailItem& item) { return item.is_send_by_self(); });
}
bool WANMailItem::readStatusValid() const {
    return readItem("readStatusValid", core_, [](zorvel_gen::MailItem& item) { return item.read_status_valid(); });
}
WANAttachments WANMailItem::attachments() const {
    return WANAttachments(readItem("attachments", core_, [](zorvel_gen::MailItem& item) { return item.attachments(); }));
}
WANAttachments WANMailItem::resources() const {
    return WANAttachments(readItem("resources", core_, [](zorvel_gen::MailItem& item) { return item.resources(); }));
}
std::optional<WANMailSendStatus> WANMailItem::sendStatus() const {
    return WANMailSendStatus::fromCore(readItem("sendStatus", core_, [](zorvel_gen::MailItem& item) { return item.send_status(); }));
}
WANMailRecipientReadStatus WANMailItem::recipientReadStatus() const {
    return WANMailRecipientReadStatus::fromCore(readItem("recipientReadStatus", core_,
                    [](zorvel_gen::MailItem& item) { return item.recipient_read_status(); }));
}
WANTags WANMailItem::tags() const {
    return WANTags(readItem("tags", core_, [](zorvel_gen::MailItem& item) { return item.tags(); }));
}
qint32 WANMailItem::customTagCount() const {
    return readItem("customTagCount", core_, [](zorvel_gen::MailItem& item) { return item.custom_tag_count(); });
}
std::shared_ptr<zorvel_gen::CalendarEventItem> WANMailItem::calendarEvent() const {
    return readItem("calendarEvent", core_, [](zorvel_gen::MailItem& item) { return item.calendar_event(); });
}

void WANMailItem::Loadbody(QObject* receiver, BodyBlock callback, BaseErrorBlock failback) {
    auto failed = bridge::mail::baseErrorAnswer(receiver, failback);
    answerOnItem("Loadbody", core_, failed, [&](zorvel_gen::MailItem& item) {
        item.Loadbody(callback ? std::make_shared<bridge::mail::BodyAnswer>(receiver, callback) : nullptr, failed);
    });
}

void WANMailItem::ScanSafety(QObject* receiver, ScanBlock callback, BaseErrorBlock failback) {
    auto failed = bridge::mail::baseErrorAnswer(receiver, failback);
    answerOnItem("ScanSafety", core_, failed, [&](zorvel_gen::MailItem& item) {
        item.ScanSafety(callback ? std::make_shared<bridge::mail::ScanAnswer>(receiver, callback) : nullptr, failed);
    });
}

void WANMailItem::Delete(QObject* receiver, BaseErrorBlock callback) {
    auto done = bridge::mail::baseErrorAnswer(receiver, callback);
    answerOnItem("Delete", core_, done, [&](zorvel_gen::MailItem& item) { item.Delete(done); });
}

WANMailDraft WANMailItem::Copy() {
    return WANMailDraft(readItem("Copy", core_, [](zorvel_gen::MailItem& item) { return item.Copy(); }));
}
WANMailDraft WANMailItem::Forward(bool withAttachments) {
    return WANMailDraft(readItem("Forward", core_, [&](zorvel_gen::MailItem& item) { return item.Forward(withAttachments); }));
}
WANMailDraft WANMailItem::Reply() {
    return WANMailDraft(readItem("Reply", core_, [](zorvel_gen::MailItem& item) { return item.Reply(); }));
}
WANMailDraft WANMailItem::ReplyAll() {
    return WANMailDraft(readItem("ReplyAll", core_, [](zorvel_gen::MailItem& item) { return item.ReplyAll(); }));
}

void WANMailItem::MoveTo(const WANFolderItem& folder, QObject* receiver, BaseErrorBlock callback) {
    if (folder.isNull()) {
        if (callback) {
            bridge::mail::baseErrorAnswer(receiver, callback)->call(300, "invalid argument", "");
        }
        return;
    }
    auto done = bridge::mail::baseErrorAnswer(receiver, callback);
    answerOnItem("MoveTo", core_, done, [&](zorvel_gen::MailItem& item) { item.MoveTo(folder.toCore(), done); });
}

void WANMailItem::ReportAsSpam() {
    actOnItem("ReportAsSpam", core_, [](zorvel_gen::MailItem& item) { item.ReportAsSpam(); });
}
WANMailDraft WANMailItem::ForwardAsEml() {
    return WANMailDraft(readItem("ForwardAsEml", core_, [](zorvel_gen::MailItem& item) { return item.ForwardAsEml(); }));
}
WANMailDraft WANMailItem::ReEdit() {
    return WANMailDraft(readItem("ReEdit", core_, [](zorvel_gen::MailItem& item) { return item.ReEdit(); }));
}
void WANMailItem::Resend() {
    actOnItem("Resend", core_, [](zorvel_gen::MailItem& item) { item.Resend(); });
}
bool WANMailItem::revokable() const {
    return readItem("revokable", core_, [](zorvel_gen::MailItem& item) { return item.revokable(); });
}
WANRevokeExecutor WANMailItem::revokeExecutor() const {
    return WANRevokeExecutor(readItem("revokeExecutor", core_, [](zorvel_gen::MailItem& item) { return item.revoke_executor(); }));
}

void WANMailItem::RefreshRecipientStatuses(const std::shared_ptr<zorvel_gen::Recipient>& recipient,
                                           QObject* receiver, BaseErrorBlock callback) {
    auto done = bridge::mail::baseErrorAnswer(receiver, callback);
    answerOnItem("RefreshRecipientStatuses", core_, done,
                 [&](zorvel_gen::MailItem& item) { item.RefreshRecipientStatuses(recipient, done); });
}

void WANMailItem::AddEventListener(const QString& name, QObject* receiver, BaseErrorBlock listener) {
    // The core's listener registry does not guard against a null listener.
    if (!listener) return;
    actOnItem("AddEventListener", core_, [&](zorvel_gen::MailItem& item) {
        item.AddEventListener(toStd(name), bridge::mail::baseErrorAnswer(receiver, listener));
    });
}
