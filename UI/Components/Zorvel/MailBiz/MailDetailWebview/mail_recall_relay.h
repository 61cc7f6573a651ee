// The one receiver of the recall controller's results for the whole
// program. The controller tells a single screen object how each recall
// ended; the relay is that object and passes every result on to everyone
// who listens (the conversation tables of both swapping stacks, the mail
// cells of every open reader window), so no holder misses the result
// because another became the controller's screen after it.
//
// A listener is tied to a QObject and heard until it goes or stops
// listening, also in the middle of passing one result on (one listener may
// close the window of another); a listener added meanwhile hears the next
// result. Each listener decides itself whether the
// mail is one it shows.
//
// Every result, whoever hears it, first takes the "Recalling..." notice
// the recall put up off the main window (once, also for a mail no window
// shows): a loading notice has no time-out. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/mail/wan_mail_revoke_controller.h"

namespace kvm {

struct MailRecallListener {
    std::function<void(const QString& mailId, qint64 status, qint32 failedCount)> finished;
    std::function<void(const QString& mailId)> failed;
    std::function<void(const QString& mailId)> cancelled;
};

class MailRecallRelay final : public WANMailRevokeInterface {
public:
    static MailRecallRelay& shared();

    // `hideLoading` takes the recall's notice away; empty: the shell's bus
    // is told "kMailNotificationHideLoading".
    explicit MailRecallRelay(std::function<void()> hideLoading = {});
    ~MailRecallRelay() override;

    // Makes the relay the controller's screen object (null: none); a
    // controller attached before stops reporting to it.
    void attach(const std::shared_ptr<WANMailRevokeController>& controller);
    const std::shared_ptr<WANMailRevokeController>& controller() const { return controller_; }

    // `owner`'s listener replaces any it had.
    void listen(QObject* owner, MailRecallListener listener);
    void stopListening(QObject* owner);
    int listenerCount() const;

    void OnRevokeTaskFinished(const QString& mailId, qint64 revokeStatus, qint32 failedCount) override;
    void OnRevokeFailed(const QString& mailId) override;
    void OnRevokeCanceld(const QString& mailId) override;

private:
    struct Entry {
        QPointer<QObject> owner;
        std::shared_ptr<MailRecallListener> listener;
        std::shared_ptr<bool> active;
    };
    // The listeners whose owners are alive, as they are now.
    std::vector<Entry> current();
    template <typename Call>
    void passOn(Call call);

    std::vector<Entry> entries_;
    std::shared_ptr<WANMailRevokeController> controller_;
    std::function<void()> hideLoading_;
};

}  // namespace kvm
