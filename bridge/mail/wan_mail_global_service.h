// The account-independent mail service from the Qt side: the background
// crawl policy and the sync configuration it takes, and the delegate told of
// mails worth a notice.
//
// `WANMailCrawlPolicy` and `WANBizConfig` are plain values; an absent one
// (std::nullopt) reaches the core as false and 0 in every field.
// `WANMailNotificationDelegate` is held weakly: the core's notices reach it
// on the GUI thread while it lives, and nothing once it is deleted (its
// parent owns a Qt object: a strong hold could only call it once freed).
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "bridge/mail/wan_mail_item.h"
#include "bridge/user/wan_user.h"

namespace zorvel_gen {
class MailGlobalService;
struct MailCrawlPolicy;
struct BizConfig;
}  // namespace zorvel_gen

struct WANMailCrawlPolicy {
    bool onlyWifi = false;
    bool crawlBody = false;
    bool crawlResource = false;
    qint32 limitCount = 0;
    qint64 mailTimeLimit = 0;
    qint64 itemTimeMax = 0;
    qint64 itemTimeMin = 0;
    qint64 itemCountMax = 0;
    qint64 itemCountMin = 0;
    qint64 sleepInterval = 0;

    static WANMailCrawlPolicy MailCrawlPolicyWithOnlyWifi(bool onlyWifi, bool crawlBody, bool crawlResource,
                                                          qint32 limitCount, qint64 mailTimeLimit, qint64 itemTimeMax,
                                                          qint64 itemTimeMin, qint64 itemCountMax,
                                                          qint64 itemCountMin, qint64 sleepInterval);
    zorvel_gen::MailCrawlPolicy toCore() const;
    static WANMailCrawlPolicy fromCore(const zorvel_gen::MailCrawlPolicy& core);
    // "<WANMailCrawlPolicy 0x… onlyWifi:0|1 crawlBody:0|1 …>".
    QString description() const;
    bool operator==(const WANMailCrawlPolicy& other) const = default;
};

struct WANBizConfig {
    bool syncCancelOnUnreachable = false;
    bool syncRetry = false;
    bool loadDetailCancelOnUnreachable = false;
    bool loadDetailRetry = false;
    bool sendCancelOnUnreachable = false;
    bool sendRetry = false;

    static WANBizConfig bizConfigWithSyncCancelOnUnreachable(bool syncCancelOnUnreachable, bool syncRetry,
                                                             bool loadDetailCancelOnUnreachable, bool loadDetailRetry,
                                                             bool sendCancelOnUnreachable, bool sendRetry);
    zorvel_gen::BizConfig toCore() const;
    static WANBizConfig fromCore(const zorvel_gen::BizConfig& core);
    // "<WANBizConfig 0x… syncCancelOnUnreachable:0|1 syncRetry:0|1 …>".
    QString description() const;
    bool operator==(const WANBizConfig& other) const = default;
};

// Told of new mails (unread ones worth a notice, ones that arrived by push)
// and of mails whose notices should go; on the GUI thread.
class WANMailNotificationDelegate : public QObject {
public:
    using QObject::QObject;
    virtual void OnMailRecieved(const WANMailItem& /*mail*/) {}
    virtual void OnMailShouldNotify(const WANMailItem& /*mail*/) {}
    virtual void OnMailShouldRemoveNotify(const QStringList& /*itemIds*/, const WANUser& /*user*/) {}
};

class WANMailGlobalService {
public:
    static const QStringList& operationNames();
    static std::shared_ptr<WANMailGlobalService> fromCore(const std::shared_ptr<zorvel_gen::MailGlobalService>& core);
    explicit WANMailGlobalService(std::shared_ptr<zorvel_gen::MailGlobalService> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::MailGlobalService>& toCore() const { return core_; }

    void setCrawlPolicy(const std::optional<WANMailCrawlPolicy>& policy);
    void setSyncConfig(const std::optional<WANBizConfig>& config);
    // Replaces the delegate; null removes it.
    void setNotificationDelegate(WANMailNotificationDelegate* delegate);

private:
    const std::shared_ptr<zorvel_gen::MailGlobalService> core_;
};
