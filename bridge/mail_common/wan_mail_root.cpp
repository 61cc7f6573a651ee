#include "bridge/mail_common/wan_mail_root.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/push/push_interfaces.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/zorvel_gen/address_entry.h"
#include "src/mail_common/zorvel_gen/folder_item.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/mail_common/zorvel_gen/platform.h"
#include "src/mail_common/zorvel_gen/recipients.h"
#include "src/mail_common/zorvel_gen/signature.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {

const QString kNoRootText = QStringLiteral("");

QList<WANFolderItem> folderItems(const std::vector<std::shared_ptr<zorvel_gen::FolderItem>>& items) {
    QList<WANFolderItem> out;
    for (const auto& item : items) {
        if (item) out.push_back(WANFolderItem(item));
    }
    return out;
}

QList<WANAddressEntry> addressEntries(const std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>& entries) {
    QList<WANAddressEntry> out;
    for (const auto& entry : entries) {
        if (entry) out.push_back(WANAddressEntry(entry));
    }
    return out;
}

// Answers of an address search: repeated (one per settled key), each
// delivered to the GUI thread.
class EntriesAnswer final : public zorvel_gen::AddressEntryCallback {
public:
    EntriesAnswer(QObject* receiver, WANMailRoot::EntriesBlock block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::string& key, const std::vector<std::shared_ptr<zorvel_gen::AddressEntry>>& entries) override {
        bridge::deliver(receiver_, [block = block_, key = toQString(key), entries = addressEntries(entries)] {
            if (block) block(key, entries);
        });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailRoot::EntriesBlock block_;
};

class InstructionAdapter final : public zorvel_gen::SystemInstruction {
public:
    InstructionAdapter(std::shared_ptr<WANSystemInstruction> instruction, int32_t type)
        : instruction_(std::move(instruction)), type_(type) {}
    int32_t type() override { return type_; }
    void ExecuteInstruction(const std::string& address, const std::string& params) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        bridge::deliver(app, [instruction = instruction_, address = toQString(address), params = toQString(params)] {
            bridge::guardedVoid("SystemInstruction.ExecuteInstruction",
                                [&] { instruction->ExecuteInstruction(address, params); });
        });
    }

private:
    const std::shared_ptr<WANSystemInstruction> instruction_;
    const int32_t type_;
};

template <class Call>
void runRootStatus(const char* operation, QObject* receiver, bridge::StatusBlock done, Call&& call) {
    auto closure = bridge::statusClosure(receiver, std::move(done));
    bridge::guardedAsync(operation, [&] { call(closure); }, [&](const WANError& error) { bridge::failWith(closure, error); });
}

}  // namespace

QString WANAddressEntry::email() const {
    return core_ ? guarded("AddressEntry.email", [&] { return toQString(bridge::need(core_)->email()); }, kNoRootText) : kNoRootText;
}
QString WANAddressEntry::name() const {
    return core_ ? guarded("AddressEntry.name", [&] { return toQString(bridge::need(core_)->name()); }, kNoRootText) : kNoRootText;
}
WANUser WANAddressEntry::fromUser() const {
    return core_ ? guarded("AddressEntry.fromUser", [&] { return WANUser(bridge::need(core_)->fromUser()); }) : WANUser();
}

QString WANRecipient::name() const {
    return core_ ? guarded("Recipient.name", [&] { return toQString(bridge::need(core_)->name()); }, kNoRootText) : kNoRootText;
}
QString WANRecipient::email() const {
    return core_ ? guarded("Recipient.email", [&] { return toQString(bridge::need(core_)->email()); }, kNoRootText) : kNoRootText;
}
qint32 WANRecipient::position() const { return core_ ? guarded("Recipient.position", [&] { return bridge::need(core_)->position(); }) : 0; }
qint32 WANRecipient::type() const { return core_ ? guarded("Recipient.type", [&] { return bridge::need(core_)->type(); }) : 0; }
qint32 WANRecipient::status() const { return core_ ? guarded("Recipient.status", [&] { return bridge::need(core_)->status(); }) : 0; }
bool WANRecipient::isValid() const { return core_ && guarded("Recipient.isValid", [&] { return bridge::need(core_)->isValid(); }); }
void WANRecipient::Delete() {
    if (core_) bridge::guardedVoid("Recipient.Delete", [&] { bridge::need(core_)->Delete(); });
}

qint32 WANRecipients::count() { return guarded("Recipients.count", [&] { return bridge::need(core_)->count(); }); }
WANRecipient WANRecipients::item(qint32 index) {
    return guarded("Recipients.item", [&] { return WANRecipient(bridge::need(core_)->item(index)); });
}
WANRecipient WANRecipients::Add(const QString& email, const QString& name) {
    return guarded("Recipients.Add", [&] { return WANRecipient(bridge::need(core_)->Add(toStd(email), toStd(name))); });
}
void WANRecipients::Clear() { bridge::guardedVoid("Recipients.Clear", [&] { bridge::need(core_)->Clear(); }); }

bool WANPushConfiguration::enablePush() { return guarded("PushConfiguration.enablePush", [&] { return bridge::need(core_)->enablePush(); }); }
void WANPushConfiguration::setEnablePush(bool v) {
    bridge::guardedVoid("PushConfiguration.setEnablePush", [&] { bridge::need(core_)->setEnablePush(v); });
}
bool WANPushConfiguration::enablePushDnd() {
    return guarded("PushConfiguration.enablePushDnd", [&] { return bridge::need(core_)->enablePushDnd(); });
}
void WANPushConfiguration::setEnablePushDnd(bool v) {
    bridge::guardedVoid("PushConfiguration.setEnablePushDnd", [&] { bridge::need(core_)->setEnablePushDnd(v); });
}
qint64 WANPushConfiguration::dndStart() { return guarded("PushConfiguration.dndStart", [&] { return bridge::need(core_)->dndStart(); }); }
void WANPushConfiguration::setDndStart(qint64 v) {
    bridge::guardedVoid("PushConfiguration.setDndStart", [&] { bridge::need(core_)->setDndStart(v); });
}
qint64 WANPushConfiguration::dndDuration() {
    return guarded("PushConfiguration.dndDuration", [&] { return bridge::need(core_)->dndDuration(); });
}
void WANPushConfiguration::setDndDuration(qint64 v) {
    bridge::guardedVoid("PushConfiguration.setDndDuration", [&] { bridge::need(core_)->setDndDuration(v); });
}
qint32 WANPushConfiguration::timeZone() { return guarded("PushConfiguration.timeZone", [&] { return bridge::need(core_)->timeZone(); }); }
void WANPushConfiguration::setTimeZone(qint32 v) {
    bridge::guardedVoid("PushConfiguration.setTimeZone", [&] { bridge::need(core_)->setTimeZone(v); });
}
bool WANPushConfiguration::showBadge() { return guarded("PushConfiguration.showBadge", [&] { return bridge::need(core_)->showBadge(); }); }
void WANPushConfiguration::setShowBadge(bool v) {
    bridge::guardedVoid("PushConfiguration.setShowBadge", [&] { bridge::need(core_)->setShowBadge(v); });
}
void WANPushConfiguration::setPushFoldersChanged(bool changed) {
    bridge::guardedVoid("PushConfiguration.setPushFoldersChanged", [&] { bridge::need(core_)->setPushFoldersChanged(changed); });
}
void WANPushConfiguration::Sync(QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("PushConfiguration.Sync", receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->Sync(cb); });
}

qint32 WANPushService::ReceivePayload(const QString& payload, qint32 action) {
    return guarded("PushService.ReceivePayload", [&] { return bridge::need(core_)->ReceivePayload(toStd(payload), action); });
}
void WANPushService::StartPushService(const QString& address) {
    bridge::guardedVoid("PushService.StartPushService", [&] { bridge::need(core_)->StartPushService(toStd(address)); });
}
void WANPushService::StopPushService(const QString& address) {
    bridge::guardedVoid("PushService.StopPushService", [&] { bridge::need(core_)->StopPushService(toStd(address)); });
}
qint32 WANCoreSystemInstruction::type() {
    return guarded("SystemInstruction.type", [&] { return core_ ? core_->type() : 0; });
}

void WANCoreSystemInstruction::ExecuteInstruction(const QString& address, const QString& params) {
    bridge::guardedVoid("SystemInstruction.ExecuteInstruction", [&] {
        if (core_) core_->ExecuteInstruction(toStd(address), toStd(params));
    });
}

void WANPushService::AddSystemInstruction(const std::shared_ptr<WANSystemInstruction>& instruction) {
    if (!instruction) return;
    // The core's own instruction goes back to the core unwrapped.
    if (auto own = std::dynamic_pointer_cast<WANCoreSystemInstruction>(instruction)) {
        if (!own->core()) return;
        bridge::guardedVoid("PushService.AddSystemInstruction",
                            [&] { bridge::need(core_)->AddSystemInstruction(own->core()); });
        return;
    }
    const int32_t type = guarded("SystemInstruction.type", [&] { return instruction->type(); });
    bridge::guardedVoid("PushService.AddSystemInstruction",
                        [&] { bridge::need(core_)->AddSystemInstruction(std::make_shared<InstructionAdapter>(instruction, type)); });
}
void WANPushService::BindAPNSDeviceToken(const WANUser& user, const QString& token, const QString& pelgrid,
                                         const QString& rqDeviceId, QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("PushService.BindAPNSDeviceToken", receiver, std::move(done), [&](const auto& cb) {
        bridge::need(core_)->BindAPNSDeviceToken(user.toCore(), toStd(token), toStd(pelgrid), toStd(rqDeviceId), cb);
    });
}
void WANPushService::UnBindAPNSDeviceToken(const WANUser& user, const QString& token, const QString& pelgrid,
                                           const QString& rqDeviceId, QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("PushService.UnBindAPNSDeviceToken", receiver, std::move(done), [&](const auto& cb) {
        bridge::need(core_)->UnBindAPNSDeviceToken(user.toCore(), toStd(token), toStd(pelgrid), toStd(rqDeviceId), cb);
    });
}

void WANMailRoot::Setup(QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("MailRoot.Setup", receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->Setup(cb); });
}
void WANMailRoot::ResetData(QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("MailRoot.ResetData", receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->ResetData(cb); });
}
void WANMailRoot::Sync(QObject* receiver, bridge::StatusBlock done) {
    runRootStatus("MailRoot.Sync", receiver, std::move(done), [&](const auto& cb) { bridge::need(core_)->Sync(cb); });
}
std::shared_ptr<WANSignatures> WANMailRoot::allSignatures() {
    auto found = guarded("MailRoot.allSignatures", [&] { return bridge::need(core_)->allSignatures(); });
    return found ? std::make_shared<WANSignatures>(found) : nullptr;
}
std::shared_ptr<WANPushConfiguration> WANMailRoot::pushSetting() {
    auto found = guarded("MailRoot.pushSetting", [&] { return bridge::need(core_)->pushSetting(); });
    return found ? std::make_shared<WANPushConfiguration>(found) : nullptr;
}
void WANMailRoot::setMailboxName(const QString& name) {
    bridge::guardedVoid("MailRoot.setMailboxName", [&] { bridge::need(core_)->setMailboxName(toStd(name)); });
}
QString WANMailRoot::mailboxName() {
    return guarded("MailRoot.mailboxName", [&] { return toQString(bridge::need(core_)->mailboxName()); }, kNoRootText);
}
qint32 WANMailRoot::unreadCount() { return guarded("MailRoot.unreadCount", [&] { return bridge::need(core_)->unreadCount(); }); }
qint32 WANMailRoot::unreadCountSinceLastVisited() {
    return guarded("MailRoot.unreadCountSinceLastVisited", [&] { return bridge::need(core_)->unreadCountSinceLastVisited(); });
}
void WANMailRoot::SetLocalStorePath(const QString& path) {
    bridge::guardedVoid("MailRoot.SetLocalStorePath", [&] { bridge::need(core_)->SetLocalStorePath(toStd(path)); });
}
WANFolderItem WANMailRoot::GetFolderByEntryId(const QString& entryId) {
    return guarded("MailRoot.GetFolderByEntryId", [&] { return WANFolderItem(bridge::need(core_)->GetFolderByEntryId(toStd(entryId))); });
}
WANFolderItem WANMailRoot::GetFolderByIdAndType(const QString& folderId, qint32 type) {
    return guarded("MailRoot.GetFolderByIdAndType",
                   [&] { return WANFolderItem(bridge::need(core_)->GetFolderByIdAndType(toStd(folderId), type)); });
}
WANFolderItem WANMailRoot::GetAnyFolderByType(qint32 type) {
    return guarded("MailRoot.GetAnyFolderByType", [&] { return WANFolderItem(bridge::need(core_)->GetAnyFolderByType(type)); });
}
QList<WANFolderItem> WANMailRoot::FoldersWithPushAbility() {
    return guarded("MailRoot.FoldersWithPushAbility", [&] { return folderItems(bridge::need(core_)->FoldersWithPushAbility()); });
}
QList<WANFolderItem> WANMailRoot::FoldersWithPush(bool includeInbox) {
    return guarded("MailRoot.FoldersWithPush", [&] { return folderItems(bridge::need(core_)->FoldersWithPush(includeInbox)); });
}
void WANMailRoot::Weekup() { bridge::guardedVoid("MailRoot.Weekup", [&] { bridge::need(core_)->Weekup(); }); }

std::shared_ptr<WANICancel> WANMailRoot::SearchAddressEntries(const QString& keyword, const QSet<QString>& exclude,
                                                              QObject* receiver, EntriesBlock entries) {
    std::unordered_set<std::string> excluded;
    for (const QString& address : exclude) excluded.insert(toStd(address));
    auto answer = std::make_shared<EntriesAnswer>(receiver, std::move(entries));
    return WANICancel::fromCore(guarded("MailRoot.SearchAddressEntries", [&] {
        return bridge::need(core_)->SearchAddressEntries(toStd(keyword), excluded, answer);
    }));
}

QString WANMailRoot::GetAvatarURL(const QString& email, qint32 avatarSpec, qint32 quality) {
    return guarded("MailRoot.GetAvatarURL", [&] {
        return toQString(bridge::need(core_)->GetAvatarURL(toStd(email), avatarSpec, static_cast<zorvel_gen::AvatarQulity>(quality)));
    }, kNoRootText);
}

std::shared_ptr<WANICancel> WANMailRoot::DownloadAvatar(const QString& email, qint32 avatarSpec, qint32 quality,
                                                        QObject* receiver, WANDataBlock data,
                                                        bridge::StatusBlock failure) {
    using DataAnswer = bridge::Closure<zorvel_gen::DataCallback, bridge::Shots::Once, const std::vector<uint8_t>&,
                                       const std::string&>;
    auto failed = bridge::statusClosure(receiver, std::move(failure));
    auto image = DataAnswer::make(receiver, [data](std::vector<uint8_t> bytes, std::string mime) {
        if (data) data(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                       toQString(mime));
    });
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "MailRoot.DownloadAvatar",
        [&] {
            handle = bridge::need(core_)->DownloadAvatar(toStd(email), avatarSpec, static_cast<zorvel_gen::AvatarQulity>(quality), image,
                                           failed);
        },
        [&](const WANError& error) { bridge::failWith(failed, error); });
    return WANICancel::fromCore(handle);
}

std::shared_ptr<WANPlatform> WANPlatform::GetPlatform() {
    auto core = guarded("Platform.GetInstance", [] { return wan::Platform::GetInstance(); });
    return core ? std::make_shared<WANPlatform>(core) : nullptr;
}
WANMailRoot WANPlatform::GetRoot(const WANUser& user) {
    return guarded("Platform.GetRoot", [&] { return WANMailRoot(bridge::need(core_)->GetRoot(user.toCore())); });
}
WANMailRoot WANPlatform::GetRootByEmail(const QString& email) {
    return guarded("Platform.GetRootByEmail", [&] { return WANMailRoot(bridge::need(core_)->GetRootByEmail(toStd(email))); });
}
QList<WANAddressEntry> WANPlatform::AddressEntriesForSend() {
    return guarded("Platform.AddressEntriesForSend", [&] { return addressEntries(bridge::need(core_)->AddressEntriesForSend()); });
}
std::shared_ptr<WANPushService> WANPlatform::pushService() {
    auto found = guarded("Platform.pushService", [&] { return bridge::need(core_)->pushService(); });
    return found ? std::make_shared<WANPushService>(found) : nullptr;
}
