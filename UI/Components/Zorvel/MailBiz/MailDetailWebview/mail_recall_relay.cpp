/*
 * Hands each recall result from one controller to a list of listeners kept by owner. The three
 * result callbacks differ in which function of a listener they call; they share passOn, which
 * first clears the notice and then walks a copy of the list made by current(). The copied entries
 * share their listener and their active flag with the originals, so a stop made during the walk is
 * still seen. attach decides which controller reports here, and the destructor detaches from it.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"

#include <algorithm>

#include "Infrastructure/Shell/notification_bus.h"

namespace kvm {

MailRecallRelay::MailRecallRelay(std::function<void()> hideLoading) : hideLoading_(std::move(hideLoading)) {
    if (!hideLoading_) {
        hideLoading_ = [] { biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationHideLoading")); };
    }
}

MailRecallRelay& MailRecallRelay::shared() {
    // Never destroyed: controllers may still hold it while the program ends.
    static MailRecallRelay* const relay = new MailRecallRelay;
    return *relay;
}

MailRecallRelay::~MailRecallRelay() {
    if (controller_) controller_->changeUI(nullptr);
}

void MailRecallRelay::attach(const std::shared_ptr<WANMailRevokeController>& controller) {
    if (controller_ == controller) {
        // Setting the relay again matters even for the same controller: another object may have
        // become its screen since.
        if (controller_) controller_->changeUI(this);
        return;
    }
    // The old controller is told before the pointer to it is replaced; if someone else still holds
    // it, it would otherwise go on reporting here.
    if (controller_) controller_->changeUI(nullptr);
    controller_ = controller;
    if (controller_) controller_->changeUI(this);
}

void MailRecallRelay::listen(QObject* owner, MailRecallListener listener) {
    if (!owner) return;
    stopListening(owner);
    entries_.push_back({QPointer<QObject>(owner), std::make_shared<MailRecallListener>(std::move(listener)),
                        std::make_shared<bool>(true)});
}

void MailRecallRelay::stopListening(QObject* owner) {
    for (Entry& e : entries_) {
        // Erasing below does not reach the copy passOn may be walking; the shared flag does.
        if (e.owner == owner) *e.active = false;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [owner](const Entry& e) { return !e.owner || e.owner == owner; }),
                   entries_.end());
}

int MailRecallRelay::listenerCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.owner.isNull(); }));
}

std::vector<MailRecallRelay::Entry> MailRecallRelay::current() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.owner; }),
                   entries_.end());
    return entries_;
}

template <typename Call>
void MailRecallRelay::passOn(Call call) {
    hideLoading_();
    // A copy is walked because a listener may call listen or stopListening, which change entries_
    // and would invalidate its iterators. The copy also keeps a listener's functions alive while
    // they run, even if it stops itself.
    for (const Entry& e : current()) {
        // Gone or stopped while an earlier listener ran: not called.
        if (!e.owner || !*e.active) continue;
        call(*e.listener);
    }
}

void MailRecallRelay::OnRevokeTaskFinished(const QString& mailId, qint64 revokeStatus, qint32 failedCount) {
    passOn([&](MailRecallListener& l) {
        if (l.finished) l.finished(mailId, revokeStatus, failedCount);
    });
}

void MailRecallRelay::OnRevokeFailed(const QString& mailId) {
    passOn([&](MailRecallListener& l) {
        if (l.failed) l.failed(mailId);
    });
}

void MailRecallRelay::OnRevokeCanceld(const QString& mailId) {
    passOn([&](MailRecallListener& l) {
        if (l.cancelled) l.cancelled(mailId);
    });
}

}  // namespace kvm
