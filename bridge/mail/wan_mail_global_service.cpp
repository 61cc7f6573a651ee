/*
 * Passes the core's mail notices on to a Qt delegate. Each notice is first turned into Qt-side
 * values, then handed as a closure to the delegate's thread, where the matching method is called.
 * The proxy that does this is made anew by each setNotificationDelegate call with a non-null
 * delegate.
 */
#include "bridge/mail/wan_mail_global_service.h"

#include <QPointer>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "src/mail/global/mail_crawl_policy.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "src/mail/zorvel_gen/mail_items.h"

// The service's forwarders and records are generated
// (wan_mail_global_service_ops.cpp, from wan_mail_global_service.proxy.json);
// here is the notification delegate.

namespace {

// The core's delegate over one delegate of the Qt side, held weakly.
class NotificationProxy final : public zorvel_gen::MailNotificationDelegate {
public:
    explicit NotificationProxy(WANMailNotificationDelegate* delegate) : delegate_(delegate) {}
    void OnMailRecieved(const std::shared_ptr<zorvel_gen::MailItem>& mail) override {
        // The item is wrapped before delivery and captured by value, so the closure shares
        // ownership of the core's mail until it has run.
        tell([item = WANMailItem(mail)](WANMailNotificationDelegate& d) { d.OnMailRecieved(item); });
    }
    void OnMailShouldNotify(const std::shared_ptr<zorvel_gen::MailItem>& mail) override {
        tell([item = WANMailItem(mail)](WANMailNotificationDelegate& d) { d.OnMailShouldNotify(item); });
    }
    void OnMailShouldRemoveNotify(const std::vector<std::string>& itemIds,
                                  const std::shared_ptr<zorvel_gen::User>& user) override {
        // Both arguments are references that need not outlive this call, so the closure carries
        // converted copies instead.
        tell([ids = bridge::toQStringList(itemIds), who = WANUser(user)](WANMailNotificationDelegate& d) {
            d.OnMailShouldRemoveNotify(ids, who);
        });
    }

private:
    template <class Tell>
    void tell(Tell&& what) {
        QPointer<WANMailNotificationDelegate> delegate = delegate_;
        bridge::deliver(bridge::Receiver(delegate.data()), [delegate, what = std::forward<Tell>(what)] {
            // Tested at delivery, because the delegate can be deleted after the notice was raised.
            if (delegate) what(*delegate);
        });
    }

    const QPointer<WANMailNotificationDelegate> delegate_;
};

}  // namespace

void WANMailGlobalService::setNotificationDelegate(WANMailNotificationDelegate* delegate) {
    bridge::guardedVoid("setNotificationDelegate", [&] {
        core_->setNotificationDelegate(delegate ? std::make_shared<NotificationProxy>(delegate) : nullptr);
    });
}
