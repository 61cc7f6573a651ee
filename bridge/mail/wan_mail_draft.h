// `WANMailDraft`: the Qt face of the core's compose draft (subject,
// recipients, sender, attachments, send and save). A value over the core
// object; default-made it is null and reads empty values. "main"'s, the GUI
// thread. `Send` answers once on the GUI thread, `Save` twice (stored
// here, then taken or refused by the server; a refusal here is its only
// answer), nothing once the receiver is gone; a null draft or a throwing
// core answers a failure. Event listeners (`WANMailItemEvent`) are one-shot.
// The drafts, mail-count and between-mails callbacks that carry drafts and
// mails cross as closures (`WANMailService::DraftsBlock`,
// `WANMailModule::CountBlock`, `BetweenMailsBlock`, `BetweenMailsFailBlock`):
// a class that only holds and calls one closure adds nothing in C++.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/mail/wan_mail_values.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_body.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/user/wan_user.h"
#include "src/mail/zorvel_gen/mail_items.h"

class WANMailDraft {
public:
    using BaseErrorBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;

    WANMailDraft() = default;
    explicit WANMailDraft(std::shared_ptr<zorvel_gen::MailDraft> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::MailDraft>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANMailDraft& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    WANUser user() const;
    QString itemId() const;
    WANBody body() const;
    QString subject() const;
    void setSubject(const QString& subject);
    WANRecipients toRecipients() const;
    WANRecipients ccRecipients() const;
    WANRecipients bccRecipients() const;
    WANAddressEntry sender() const;
    void setSender(const WANAddressEntry& sender);
    bool isDirty() const;
    WANAttachments attachments() const;
    WANAttachments resources() const;
    WANTags tags() const;
    bool canSaveDraft() const;
    void Send(QObject* receiver, BaseErrorBlock callback);
    void Save(QObject* receiver, BaseErrorBlock callback);
    void Delete();
    // A null block is not registered.
    void AddEventListener(const QString& event, QObject* receiver, BaseErrorBlock listener);

private:
    std::shared_ptr<zorvel_gen::MailDraft> core_;
};

Q_DECLARE_METATYPE(WANMailDraft)
