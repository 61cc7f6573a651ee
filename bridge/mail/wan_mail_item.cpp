#include "bridge/mail/wan_mail_item.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"

// The item's forwarders are generated (wan_mail_item_ops.cpp, from
// wan_mail_item.proxy.json); here is the error answer the mail kit's items,
// drafts and services share.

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
