#include "src/mail/global/mail_global_service.h"

#include <string>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "attendee.h"
#include "calendar.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/connection.h"
#include "mail.h"
#include "session.h"
#include "src/mail/crawler/crawler_delegate.h"
#include "src/mail/finder/mail_finder.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/session/session_util.h"
#include "src/mail/zorvel_gen/mail_service.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {
constexpr const char* kReadChange = "MAIL_READ_CHANGE_NOTIFICATION";
constexpr const char* kTagSync = "TagNeedsSyncNotification";
constexpr const char* kNewMails = "PushMailReceiverd";
constexpr const char* kUnreadChanged = "FolderUnreadCountChanged";
constexpr int32_t kInvitationBizType = 1;

void Info(const char* module, const char* point, const std::string& message) {
    zorvel::Logger::info(zorvel::GenerateLogPrefix(module, point, message, ""));
}

std::string TextOf(const json11::Json::object& info, const char* key) {
    auto found = info.find(key);
    return found == info.end() ? std::string() : found->second.string_value();
}

// Every "|"-separated field, empty ones included ("0|0||a" has four).
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

class ItemAnswer final : public zorvel_gen::MailItemCallback {
public:
    explicit ItemAnswer(std::function<void(const std::shared_ptr<zorvel_gen::MailItem>&)> done)
        : done_(std::move(done)) {}
    void call(const std::shared_ptr<zorvel_gen::MailItem>& item) override {
        if (done_) done_(item);
    }

private:
    const std::function<void(const std::shared_ptr<zorvel_gen::MailItem>&)> done_;
};
}  // namespace

MailGlobalServiceImpl::MailGlobalServiceImpl(SDKRoot* root) : root_(root), startTime_(NowSeconds()) {}

MailGlobalServiceImpl::~MailGlobalServiceImpl() {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    if (readChange_) center->removeObserver(readChange_);
    if (tagSync_) center->removeObserver(tagSync_);
}

zorvel_gen::MailCrawlPolicy MailGlobalServiceImpl::DefaultPolicy() { return zorvel_gen::MailCrawlPolicy(); }

void MailGlobalServiceImpl::Init(bool phoneMode) {
    phoneMode_ = phoneMode;
    setCrawlPolicy(DefaultPolicy());
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    std::weak_ptr<MailGlobalServiceImpl> weak = weak_from_this();
    if (!phoneMode) {
        readChange_ = center->addObserver(kReadChange, [weak](const std::shared_ptr<Notification>& n) {
            if (auto self = weak.lock()) self->onReadChanged(n);
        });
    }
    tagSync_ = center->addObserver(kTagSync, [weak](const std::shared_ptr<Notification>& n) {
        if (auto self = weak.lock()) self->onTagSync(n);
    });
}

void MailGlobalServiceImpl::setCrawlPolicy(const zorvel_gen::MailCrawlPolicy& policy) {
    ObjectPool* pool = root_;
    if (!pool) pool = SDKRoot::Process().get();
    if (!pool) return;
    auto delegate = std::dynamic_pointer_cast<CrawlerDelegateImpl>(pool->Get(kRootSlotCrawlerDelegateImpl));
    if (!delegate) {
        delegate = std::make_shared<CrawlerDelegateImpl>();
        delegate->RegisterNetworkObserver();
        pool->Set(delegate);
    }
    delegate->UpdatePolicy(policy);
}

void MailGlobalServiceImpl::setSyncConfig(const zorvel_gen::BizConfig& config) {
    if (auto module = MailModule::GetInstance()) module->setSyncConfig(config);
}

void MailGlobalServiceImpl::setNotificationDelegate(
    const std::shared_ptr<zorvel_gen::MailNotificationDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<zorvel_gen::MailNotificationDelegate> MailGlobalServiceImpl::delegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_;
}

void MailGlobalServiceImpl::onReadChanged(const std::shared_ptr<Notification>& notification) {
    auto found = notification->userInfo.find("itemIds");
    if (found == notification->userInfo.end() || !found->second.is_array()) return;
    std::vector<std::string> ids;
    std::string text = "Mails (";
    for (const auto& id : found->second.array_items()) {
        if (!id.is_string()) continue;
        ids.push_back(id.string_value());
        text += id.string_value() + ",";
    }
    text += ") read status changed";
    Info("PushService", "HandleMailReadStatusChnaged", text);
    auto target = delegate();
    if (!target) return;
    auto cache = SDKRoot::GetUserCache();
    auto user = cache ? cache->GetUser(TextOf(notification->userInfo, "email"), false) : nullptr;
    target->OnMailShouldRemoveNotify(ids, user);
}

void MailGlobalServiceImpl::onTagSync(const std::shared_ptr<Notification>& notification) {
    const std::string email = TextOf(notification->userInfo, "email");
    Info(kLogModule, "HandleNeedTagSync", FormatText("refresh tag for account(%s)", email.c_str()));
    auto cache = SDKRoot::GetUserCache();
    auto user = cache ? cache->GetUser(email, false) : nullptr;
    auto module = MailModule::GetInstance();
    // No user: no account whose tags could be refreshed.
    if (!user || !user->account() || !module) return;
    module->refreshTags(user->account(), nullptr, nullptr);
}

void MailGlobalServiceImpl::OnReceivePayload(const json11::Json& payload, int32_t action, bool fromSync) {
    const auto fields = Fields(payload["MsgBody"].string_value());
    // Without a third field the payload names no mail.
    if (fields.size() < 3) return;
    const std::string itemId = fields[2];
    Info(kLogModule, "OnReceivePayload",
         FormatText("receive mail(%s) from_sync = %d", itemId.c_str(), fromSync ? 1 : 0));
    auto cache = SDKRoot::GetUserCache();
    auto user = cache ? cache->GetUser(payload["Email"].string_value(), true) : nullptr;
    if (!user) return;
    auto service = zorvel_gen::MailService::GetInstance(user);
    if (!service) return;
    std::weak_ptr<MailGlobalServiceImpl> weak = weak_from_this();
    service->QueryMailWithId(
        itemId, std::make_shared<ItemAnswer>([weak, action, fromSync](const std::shared_ptr<zorvel_gen::MailItem>& item) {
            auto self = weak.lock();
            if (!self || !item) return;
            if (action == 2) {
                item->set_unread(false);
            } else if (action == 1) {
                item->Delete(nullptr);
            } else if (action == 0) {
                auto target = self->delegate();
                if (!target) return;
                if (item->unread()) target->OnMailShouldNotify(item);
                if (!fromSync) target->OnMailRecieved(item);
            }
        }));
}

void MailGlobalServiceImpl::OnIncrement(const std::shared_ptr<const IncrementDataGroup>& group) {
    if (!group) return;
    const std::string& email = group->serviceName;
    if (group->kind == IncrementDataGroup::kNormal) {
        json11::Json::array ids;
        std::vector<PushPayload> payloads;
        for (const auto& row : group->created) {
            auto mail = std::dynamic_pointer_cast<Mail>(row);
            if (!mail || mail->sendDate() <= startTime_) continue;
            if (!mail->itemID().empty()) ids.push_back(mail->itemID());
            PushPayload payload(email, kSyncedMsgType);
            auto sender = mail->sender();
            payload.Build(mail->subject(), mail->brief(), sender ? sender->email() : std::string(), mail->itemID());
            payloads.push_back(std::move(payload));
        }
        if (!ids.empty()) {
            if (auto center = NotificationCenter::defaultCenter()) {
                center->postNotification(kNewMails, json11::Json::object{{"email", email}, {"items", ids}});
            }
        }
        if (!phoneMode_.load()) {
            for (const auto& payload : payloads) OnReceivePayload(json11::Json(payload.object), 0, true);
        }
    }
    if (auto source = MailboxDataSource::GetInstance(SDKContext::sharedInstance())) {
        source->UpdateMailboxUnreadCountSinceLastVisited(email);
    }
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(kUnreadChanged, {});
}

void MailGlobalServiceImpl::OnResponseUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                                             const std::shared_ptr<MutableCalendarEvent>&, int32_t status,
                                             const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    if (!calendar || !connection) return;
    auto q = Mail::queryWithCondition("bizType = ? AND bizKey = ? ORDER BY sendDate DESC LIMIT 1", connection);
    if (!q) return;
    q->bind(static_cast<int32_t>(kInvitationBizType));
    q->bind(calendar->itemID());
    if (!q->next()) return;
    auto mail = Mail::objectFromQuery(q, 0, false);
    q.reset();
    if (!mail) return;
    std::string parseError;
    auto parsed = json11::Json::parse(mail->bizExtension(), parseError);
    json11::Json::object members = parsed.is_object() ? parsed.object_items() : json11::Json::object();
    members["response_status"] = status;
    const std::string text = json11::Json(members).dump();
    auto copy = mail->mutableCopy();
    copy->setBizExtension(text);
    copy->updateObject(connection);
    auto session = SessionUtil::sessionWithSessionID(connection, mail->sessionID());
    if (!session || session->bizKey() != mail->bizKey()) return;
    auto sessionCopy = session->mutableCopy();
    sessionCopy->setBizExtension(text);
    sessionCopy->updateObject(connection);
}

void InstallMailGlobalService() {
    MailKitSeams::Update([](MailKitSeams& seams) {
        seams.globalService = [](ObjectPool* pool) -> std::shared_ptr<MailGlobalServiceApi> {
            return std::make_shared<MailGlobalServiceImpl>(dynamic_cast<SDKRoot*>(pool));
        };
        seams.finder = [](const std::shared_ptr<User>& user) -> std::shared_ptr<zorvel_gen::MailFinder> {
            return std::make_shared<MailFinder>(user);
        };
    });
    auto seams = MailModuleTaskSeams::Get();
    seams.crawlMails = [](const std::shared_ptr<Account>&) {
        if (auto module = MailModule::GetInstance()) module->crawlMails();
    };
    MailModuleTaskSeams::Set(seams);
}

}  // namespace wan
