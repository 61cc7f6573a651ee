// The one account-independent mail service of the process (slot 17): it
// announces the mails that a sync pass created after the service started
// ("PushMailReceiverd", the notification delegate) and recounts unread mail
// after every pass; it turns push payloads into delegate calls; it records
// the answer to a calendar invitation in the mail that carried it; and it
// passes the crawl policy to the crawler delegate (slot 2) and the sync
// configuration to the mail module.
//
// A payload whose "MsgBody" has fewer than three fields, or whose address
// names no signed-in user, is ignored, and so is a tag refresh for an
// address without a user.
//
// Threads: increments on "main"; push payloads on the push caller's
// thread, their mail look-ups answer on "main"; the notification handlers
// on the poster's thread; the invitation answer on the write queue of the
// given connection. The delegate is locked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/event/notification_center.h"
#include "src/mail/global/mail_crawl_policy.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail_common/push/push_payload.h"

namespace wan {

class SDKRoot;

class MailGlobalServiceImpl final : public MailGlobalServiceApi,
                                    public PushPayloadHandler,
                                    public std::enable_shared_from_this<MailGlobalServiceImpl> {
public:
    static constexpr const char* kLogModule = "MailGlobalServiceImpl";
    static constexpr int32_t kSyncedMsgType = 100;

    explicit MailGlobalServiceImpl(SDKRoot* root);
    ~MailGlobalServiceImpl() override;

    // The crawl policy installed at set-up.
    static zorvel_gen::MailCrawlPolicy DefaultPolicy();

    // Called once, right after construction.
    void Init(bool phoneMode);
    void SetUp(bool phone) override { Init(phone); }

    void setCrawlPolicy(const zorvel_gen::MailCrawlPolicy& policy) override;
    void setSyncConfig(const zorvel_gen::BizConfig& config) override;
    void setNotificationDelegate(const std::shared_ptr<zorvel_gen::MailNotificationDelegate>& delegate) override;

    void OnReceivePayload(const json11::Json& payload, int32_t action, bool fromSync) override;
    void OnIncrement(const std::shared_ptr<const IncrementDataGroup>& group) override;
    void OnResponseUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                          const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    int64_t startTime() const { return startTime_; }

private:
    std::shared_ptr<zorvel_gen::MailNotificationDelegate> delegate() const;
    void onReadChanged(const std::shared_ptr<Notification>& notification);
    void onTagSync(const std::shared_ptr<Notification>& notification);

    SDKRoot* const root_;
    const int64_t startTime_;
    std::atomic<bool> phoneMode_{true};
    mutable std::mutex mutex_;  // guards the delegate
    std::shared_ptr<zorvel_gen::MailNotificationDelegate> delegate_;
    std::shared_ptr<NotificationRegistration> readChange_;
    std::shared_ptr<NotificationRegistration> tagSync_;
};

// Makes the mail kit's factory create this service for slot 17, the mail
// service's finders `MailFinder`s, and the mail module's crawlMails seam
// start the module's crawler.
void InstallMailGlobalService();

}  // namespace wan
