#include "bridge/mail/wan_mail_revoke_controller.h"

#include <QPointer>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "presenters/zorvel_gen/mail_revoke_controller.h"

// The forwarders that follow the rules are generated
// (wan_mail_revoke_controller_ops.cpp, from wan_mail_revoke_controller.proxy.json);
// here are those that hand the core a screen object.

namespace {

// The core's callback object over one screen object of the Qt side, held
// weakly: the core may keep it longer than the screen lives.
class ScreenProxy final : public zorvel_gen::MailRevokeInterface {
public:
    explicit ScreenProxy(WANMailRevokeInterface* screen) : screen_(screen) {}
    void OnRevokeTaskFinished(const std::string& mailId, int32_t revokeStatus, int32_t failedCount) override {
        tell([id = bridge::toQString(mailId), revokeStatus, failedCount](WANMailRevokeInterface& s) {
            s.OnRevokeTaskFinished(id, static_cast<qint64>(revokeStatus), failedCount);
        });
    }
    void OnRevokeFailed(const std::string& mailId) override {
        tell([id = bridge::toQString(mailId)](WANMailRevokeInterface& s) { s.OnRevokeFailed(id); });
    }
    void OnRevokeCanceld(const std::string& mailId) override {
        tell([id = bridge::toQString(mailId)](WANMailRevokeInterface& s) { s.OnRevokeCanceld(id); });
    }

private:
    template <class Tell>
    void tell(Tell&& what) {
        QPointer<WANMailRevokeInterface> screen = screen_;
        bridge::deliver(bridge::Receiver(screen.data()), [screen, what = std::forward<Tell>(what)] {
            if (screen) what(*screen);
        });
    }

    const QPointer<WANMailRevokeInterface> screen_;
};

std::shared_ptr<zorvel_gen::MailRevokeInterface> screenOf(WANMailRevokeInterface* ui) {
    return ui ? std::make_shared<ScreenProxy>(ui) : nullptr;
}

}  // namespace

std::shared_ptr<WANMailRevokeController> WANMailRevokeController::createInstance(const WANAccount& account,
                                                                                 WANMailRevokeInterface* ui) {
    if (account.isNull()) return nullptr;
    return bridge::guarded("WANMailRevokeController.createInstance", [&] {
        return fromCore(zorvel_gen::MailRevokeController::createInstance(account.toCore(), screenOf(ui)));
    });
}

void WANMailRevokeController::changeUI(WANMailRevokeInterface* ui) {
    if (!core_) return;
    bridge::guardedVoid("changeUI", [&] { core_->changeUI(screenOf(ui)); });
}
