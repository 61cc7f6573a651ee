// The values mail items and conversations answer: a send's status, the
// recipients' read counts, a virus scan's result, a recall's runner and
// result, and a mail's tags. Statuses, counts and recall results are
// copies taken when asked for; the scan result, the runner and the tags are
// values over the core's objects (null reads empty values). "main"'s, the
// GUI thread; a recall result reaches its receiver there, once per finish,
// and not at all once the receiver is gone.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/mail/wan_mail_views.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/records/wan_attendee.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail/zorvel_gen/mail_revoke.h"
#include "src/mail/zorvel_gen/mail_values.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"

// The repair's option record: it has no fields, and nothing takes one (the
// mail service's repair takes its option as an integer).
struct WANRepairOption {};

struct WANMailSendStatus {
    qint64 step = 0;
    qint32 errCode = 0;
    QString errMsg;
    // Absent for a mail that is not sending and has not failed.
    static std::optional<WANMailSendStatus> fromCore(const std::shared_ptr<zorvel_gen::MailSendStatus>& core);
};

struct WANMailRecipientReadStatus {
    qint32 unreadCount = 0;
    qint32 totalCount = 0;
    bool shouldDetail = false;
    static WANMailRecipientReadStatus fromCore(const std::shared_ptr<zorvel_gen::MailRecipientReadStatus>& core);
};

class WANScanResult {
public:
    WANScanResult() = default;
    explicit WANScanResult(std::shared_ptr<zorvel_gen::ScanResult> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    // The scan state of one attachment; 0 for a null result.
    qint32 safety(const QString& attachmentId) const;

private:
    std::shared_ptr<zorvel_gen::ScanResult> core_;
};

struct WANRevokeFailedRecipient {
    // 0 to 6, widened with its sign like the recall's status.
    qint64 reason = 0;
    QString email;
    QString name;
};

struct WANMailRevokeInfo {
    // 1 and 2 running, 3 to 5 ended, 0 no known state.
    qint64 status = 0;
    qint32 successReovkeRecipientCount = 0;
    qint32 totalRecipientCount = 0;
    QList<WANRevokeFailedRecipient> failedRevokeRecipients;
    QList<WANAddressEntry> successRevokeRecipients;
    static std::optional<WANMailRevokeInfo> fromCore(const std::shared_ptr<zorvel_gen::MailRevokeInfo>& core);
};

class WANRevokeExecutor {
public:
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
    using RevokeInfoBlock = std::function<void(const WANMailRevokeInfo& info)>;

    WANRevokeExecutor() = default;
    explicit WANRevokeExecutor(std::shared_ptr<zorvel_gen::RevokeExecutor> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    // Asks the service to recall the mail; `callback` hears whether the
    // recall started (code 0) or the request's error, once.
    void Run(QObject* receiver, BaseErrorBlock callback);
    // The one receiver of the recall's end (replacing an earlier one); the
    // poller's result reaches it on the GUI thread.
    void OnFinish(QObject* receiver, RevokeInfoBlock callback);
    std::optional<WANMailRevokeInfo> result() const;

private:
    std::shared_ptr<zorvel_gen::RevokeExecutor> core_;
};

// One suggestion of the conversation search, a value over the core's. The
// mail list's drop-down keeps the presenter's suggestions in rows of its
// own, grouped by scope as it shows them (kvm::WANSessionSuggestViewModel),
// and so makes none of these; this is the value for a screen that reads
// them through the bridge.
class WANSessionSuggestViewModel {
public:
    WANSessionSuggestViewModel() = default;
    explicit WANSessionSuggestViewModel(std::shared_ptr<zorvel_gen::SessionSuggestViewModel> core)
        : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::SessionSuggestViewModel>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();
    // The suggestions a search presenter hands its screen, in order.
    static QList<WANSessionSuggestViewModel> fromCore(
        const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& cores);

    QString searchTerm() const;
    // The conversation search's scope, widened with its sign.
    qint64 scope() const;
    // New wrappers of the suggestion's attendee rows on every call, in order.
    QList<WANAttendee> attendee() const;

private:
    std::shared_ptr<zorvel_gen::SessionSuggestViewModel> core_;
};

class WANTags {
public:
    WANTags() = default;
    explicit WANTags(std::shared_ptr<zorvel_gen::Tags> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();
    qint32 count() const;
    // Null outside 0 .. count - 1.
    WANTagItem item(qint32 index) const;
    WANTagItem CreateTag(const QString& name, qint32 type);
    // A tag item, not a tag value: the core's collection takes the item, and
    // the bridge passes on what the core takes.
    void AddTag(const WANTagItem& tag);

private:
    std::shared_ptr<zorvel_gen::Tags> core_;
};
