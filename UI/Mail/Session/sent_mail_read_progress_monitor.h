// The process's one record of how far the recipients of a sent mail have
// read it (0 to 1), and the poll that keeps it current for the sent mails
// that screens register: every 30 seconds the core is asked for each
// registered mail's recipients, and the screens of a mail whose progress
// changed are told. A mail leaves the poll once everybody has read it or no
// screen is left for it. Screens are held weakly, so a row scrolled away
// (and released) stops its mail's polling. The poll runs on the
// interface's clock. Main thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "UI/Mail/Session/session_row_view_model.h"
#include "bridge/records/wan_mail.h"

namespace kvm {

class SentMailReadProgressMonitor final : public QObject {
public:
    static constexpr qint64 kPollIntervalMs = 30'000;

    // Asks the core for a sent mail's recipients: `done` with the read share,
    // or `fail`. The default asks the mail module for the first account.
    using ReceiverRefresh =
        std::function<void(const WANMail& mail, QObject* receiver, std::function<void(double)> done,
                           std::function<void()> fail)>;

    // The default: asks the mail module for the first account's refresh of
    // the mail's recipients; `fail` without a module or an account.
    static void refreshThroughMailModule(const WANMail& mail, QObject* receiver, std::function<void(double)> done,
                                         std::function<void()> fail);

    // Schedules the start-up poll.
    explicit SentMailReadProgressMonitor(ReceiverRefresh refresh = {});
    ~SentMailReadProgressMonitor() override;

    static SentMailReadProgressMonitor& shared();

    // The last known progress, 0 when none is known.
    double progressForMailID(const QString& mailId) const;
    void cacheProgress(double progress, const QString& mailId);

    // Registers `monitor` for the mail (once per object) and postpones the
    // next poll to 30 seconds from now.
    void monitorSentProgressForMail(const WANMail& mail, const std::shared_ptr<SendMailReadProgressUpdateCallback>& monitor);
    // Removes the first slot holding `monitor`; the mail leaves with its
    // last slot. The poll is not moved.
    void cancelMonitorForMail(const WANMail& mail, const SendMailReadProgressUpdateCallback* monitor);

    // The mails being polled and their live slots, for tests.
    QStringList monitoredMailIds() const;
    size_t slotCount(const QString& mailId) const;
    bool pollPending() const { return pollPending_; }

    // One poll (the timer's work).
    void updateMailSentProgress();

private:
    struct Entry {
        WANMail mail;
        std::vector<std::weak_ptr<SendMailReadProgressUpdateCallback>> monitors;
    };
    struct Poll;

    void schedulePoll();
    void answered(const std::shared_ptr<Poll>& poll, const QString& mailId, const double* progress);
    void finishPoll(const std::shared_ptr<Poll>& poll);

    ReceiverRefresh refresh_;
    QHash<QString, double> cache_;
    // In registration order: polled in that order.
    std::vector<QString> order_;
    QHash<QString, Entry> entries_;
    quint64 pollGeneration_ = 0;
    bool pollPending_ = false;
};

}  // namespace kvm
