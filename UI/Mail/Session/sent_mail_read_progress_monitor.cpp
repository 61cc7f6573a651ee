/*
 * Polls the core for the read share of each registered sent mail and tells its screens when the
 * share changed. Control runs in a loop: `schedulePoll` leads to `updateMailSentProgress`, which
 * sends one request per mail, the replies go to `answered`, and the one that completes the round
 * calls `finishPoll`, which schedules the next. A poll that finds no mails ends the loop until the
 * next registration restarts it. `entries_` and `order_` hold the same ids and have to change
 * together. `cache_` keeps its values after a mail has left the poll.
 */
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"

#include <QPointer>
#include <cmath>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm {

namespace {

// Cached values are read back in single precision, which moves 0.3 by about 0.00000001. The
// tolerance keeps such rounding from counting as a change.
constexpr double kProgressEpsilon = 0.0001;

}  // namespace

void SentMailReadProgressMonitor::refreshThroughMailModule(const WANMail& mail, QObject* receiver,
                                                           std::function<void(double)> done,
                                                           std::function<void()> fail) {
    auto module = WANMailModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) {
        // Called before this function returns, so an answer can arrive while the round is still
        // sending its requests.
        fail();
        return;
    }
    module->refreshMailReceiverList(mail, *account, receiver, std::move(done),
                                    [fail = std::move(fail)](const WANError&) { fail(); });
}

// One round of requests: every answer or failure counts once, and the round
// ends when the count reaches the number of entries at that moment.
struct SentMailReadProgressMonitor::Poll {
    size_t answered = 0;
    // Ids to drop when the round ends. One id may be listed twice, as removing it again does
    // nothing.
    QStringList finished;
    bool over = false;
};

SentMailReadProgressMonitor::SentMailReadProgressMonitor(ReceiverRefresh refresh)
    : refresh_(refresh ? std::move(refresh) : ReceiverRefresh(refreshThroughMailModule)) {
    schedulePoll();
}

SentMailReadProgressMonitor::~SentMailReadProgressMonitor() = default;

SentMailReadProgressMonitor& SentMailReadProgressMonitor::shared() {
    // Created on first use and never deleted, so its destructor does not run during program exit.
    static SentMailReadProgressMonitor* const monitor = new SentMailReadProgressMonitor();
    return *monitor;
}

double SentMailReadProgressMonitor::progressForMailID(const QString& mailId) const {
    // Kept as the single-precision value it is shown with.
    return static_cast<float>(cache_.value(mailId, 0.0));
}

void SentMailReadProgressMonitor::cacheProgress(double progress, const QString& mailId) { cache_.insert(mailId, progress); }

void SentMailReadProgressMonitor::monitorSentProgressForMail(
    const WANMail& mail, const std::shared_ptr<SendMailReadProgressUpdateCallback>& monitor) {
    if (mail.isNull() || !monitor) return;
    const QString id = mail.itemID();
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        entries_.insert(id, Entry{mail, {monitor}});
        order_.push_back(id);
    } else {
        // A released screen locks to null, and `monitor` is not null here, so dead slots cannot
        // match.
        const bool known = std::any_of(found->monitors.begin(), found->monitors.end(),
                                       [&](const auto& slot) { return slot.lock() == monitor; });
        if (!known) found->monitors.push_back(monitor);
    }
    schedulePoll();
}

void SentMailReadProgressMonitor::cancelMonitorForMail(const WANMail& mail,
                                                       const SendMailReadProgressUpdateCallback* monitor) {
    if (mail.isNull()) return;
    const QString id = mail.itemID();
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    auto& held = found->monitors;
    const auto slot = std::find_if(held.begin(), held.end(), [&](const auto& s) { return s.lock().get() == monitor; });
    if (slot != held.end()) held.erase(slot);
    // Slots of released screens still count here. They are cleared in `answered`, which also lets
    // a mail go when no living screen is left.
    if (held.empty()) {
        entries_.erase(found);
        order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    }
}

QStringList SentMailReadProgressMonitor::monitoredMailIds() const { return QStringList(order_.begin(), order_.end()); }

size_t SentMailReadProgressMonitor::slotCount(const QString& mailId) const {
    const auto found = entries_.find(mailId);
    return found == entries_.end() ? 0 : found->monitors.size();
}

void SentMailReadProgressMonitor::schedulePoll() {
    // A later schedule replaces the earlier one: only the newest fires.
    const quint64 generation = ++pollGeneration_;
    pollPending_ = true;
    uiClock().schedule(kPollIntervalMs, this, [this, generation] {
        // Scheduled at 0 s and again at 10 s, the first timer fires at 30 s, finds a newer
        // generation and returns; the poll runs at 40 s.
        if (generation != pollGeneration_) return;
        pollPending_ = false;
        updateMailSentProgress();
    });
}

void SentMailReadProgressMonitor::updateMailSentProgress() {
    if (entries_.isEmpty()) return;
    auto poll = std::make_shared<Poll>();
    // A copy, because answers given during the loop can finish the round and change `order_`. For
    // the same reason each id is looked up again before its request.
    const std::vector<QString> ids = order_;
    QPointer<SentMailReadProgressMonitor> self(this);
    for (const QString& id : ids) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) continue;
        refresh_(
            found->mail, this,
            [self, poll, id](double progress) {
                // The address is good for this call only; a null pointer in its place means
                // failure.
                if (self) self->answered(poll, id, &progress);
            },
            [self, poll, id] {
                if (self) self->answered(poll, id, nullptr);
            });
    }
}

void SentMailReadProgressMonitor::answered(const std::shared_ptr<Poll>& poll, const QString& mailId,
                                           const double* progress) {
    // Replies that arrive after the round has closed are dropped, values included.
    if (poll->over) return;
    if (progress) {
        const double p = *progress;
        auto found = entries_.find(mailId);
        if (found != entries_.end()) {
            // A mail with no cached value compares as 0, so a first answer of 0 tells nobody.
            const bool changed = std::fabs(p - progressForMailID(mailId)) > kProgressEpsilon;
            // Stored before the screens are told, so one that reads the progress inside its
            // callback gets the new value.
            if (changed) cacheProgress(p, mailId);
            auto& held = found->monitors;
            // Copied: a screen told of the change may unregister.
            std::vector<std::shared_ptr<SendMailReadProgressUpdateCallback>> live;
            for (const auto& slot : held) {
                if (auto monitor = slot.lock()) live.push_back(monitor);
            }
            held.erase(std::remove_if(held.begin(), held.end(), [](const auto& s) { return s.expired(); }),
                        held.end());
            if (changed) {
                for (const auto& monitor : live) monitor->mailIDProgressUpdated(mailId, p);
            }
            // Looked up afresh because a callback may have removed the entry, which would leave
            // `found` and `held` dangling.
            found = entries_.find(mailId);
            if (found == entries_.end() || found->monitors.empty()) poll->finished.push_back(mailId);
        }
        // 0.99995 counts as fully read and 0.999 does not.
        if (std::fabs(p - 1.0) < kProgressEpsilon) poll->finished.push_back(mailId);
    }
    ++poll->answered;
    // Three mails asked and one cancelled meanwhile: two answers close the round, and the third is
    // ignored.
    if (poll->answered >= static_cast<size_t>(entries_.size())) finishPoll(poll);
}

void SentMailReadProgressMonitor::finishPoll(const std::shared_ptr<Poll>& poll) {
    poll->over = true;
    // Removal waits until here because the round's end is measured against the size of `entries_`.
    // With two mails, dropping the first at its answer would leave a size of 1 and close the round
    // before the second answered.
    for (const QString& id : poll->finished) {
        entries_.remove(id);
        order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    }
    schedulePoll();
}

}  // namespace kvm
