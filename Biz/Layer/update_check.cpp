/*
 * Hands the address to `ask_` and turns its answer into at most one notice, while `updating_`
 * turns away further checks until that answer arrives.
 */
#include "Biz/Layer/update_check.h"

namespace biz {

UpdateCheck::Ask UpdateCheck::notAvailable() {
    return [](const QString&, std::function<void(const Answer&)> done) {
        done(Answer{-1, QString(), QStringLiteral("not available")});
    };
}

UpdateCheck::UpdateCheck(Ask ask, std::function<void(const QString&)> notice)
    : ask_(std::move(ask)), notice_(std::move(notice)) {}

void UpdateCheck::checkUpdate(const QString& email, bool hasActiveUser) {
    if (!ready_ || updating_ || !hasActiveUser || !ask_) return;
    updating_ = true;
    ask_(email, [this](const Answer& answer) {
        const bool offered = answer.status >= 1 && answer.status <= 3 && !answer.version.isEmpty();
        if (answer.error.isEmpty() && offered && notice_) notice_(answer.version);
        // Cleared for failures too, or no later check could start; a check begun inside the notice
        // is still turned away.
        updating_ = false;
    });
}

}  // namespace biz
