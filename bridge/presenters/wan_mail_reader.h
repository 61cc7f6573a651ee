// `WANMailReader`: the Qt face of the mail reader's presenter (one mail at a
// time: its body, recipients, sender, time text, read state and attachment
// list), and `WANMailReaderInterface`, the screen object it hands the body
// to. The reading screens show mails through their own page and do not
// make one; it is here for a screen that lets the presenter read.
//
// Calls run on the caller's thread ("main", where the presenter lives) and
// never change threads; the body reaches the interface on "main". Tokens
// are the core's, null ones left out. A throw in the core is logged and
// gives the empty value; a null reader answers empty values.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_mail.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "presenters/zorvel_gen/mail_reader.h"

class WANMailReaderInterface {
public:
    virtual ~WANMailReaderInterface() = default;
    // The mail's body text with its content type column.
    virtual void OnLoadMailBody(const QString& body, qint32 contentType) = 0;
    // The core's interface over `ui`, the same one while the core holds it
    // (which keeps `ui` alive); null for null.
    static std::shared_ptr<zorvel_gen::MailReaderInterface> coreOf(const std::shared_ptr<WANMailReaderInterface>& ui);
};

// `WANPackAttachmentsContoller`: the Qt face of the core's attachment
// packer. The core has no packer, so the reader hands none out; a packer
// it is given forwards its two operations.
class WANPackAttachmentsContoller {
public:
    explicit WANPackAttachmentsContoller(std::shared_ptr<zorvel_gen::PackAttachmentsContoller> core)
        : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // The one proxy of a core packer while it is held; null for null.
    static std::shared_ptr<WANPackAttachmentsContoller> fromCore(
        const std::shared_ptr<zorvel_gen::PackAttachmentsContoller>& core);
    const std::shared_ptr<zorvel_gen::PackAttachmentsContoller>& toCore() const { return core_; }

    void packAttachments(const QString& itemId, const QString& saveFullPath);
    void getTaskByType();

private:
    const std::shared_ptr<zorvel_gen::PackAttachmentsContoller> core_;
};

class WANMailReader {
public:
    using Tokens = std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>;

    explicit WANMailReader(std::shared_ptr<zorvel_gen::MailReader> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // A new reader for the account; null for a null account.
    static std::shared_ptr<WANMailReader> CreateInstance(const WANAccount& account);
    // The one proxy of a core reader while it is held; null for null.
    static std::shared_ptr<WANMailReader> fromCore(const std::shared_ptr<zorvel_gen::MailReader>& core);
    const std::shared_ptr<zorvel_gen::MailReader>& toCore() const { return core_; }

    // A null mail changes nothing.
    void Load(const WANMail& mail);
    // Null lets the interface go.
    void AddInterface(const std::shared_ptr<WANMailReaderInterface>& ui);
    std::shared_ptr<WANAttachmentsUI> attachmentsUi();
    QString body();
    // 0 the To recipients, 1 the Cc recipients (narrowed to 32 bits); any
    // other kind none.
    Tokens recipient(qint64 kind);
    // Null when the mail has none.
    std::shared_ptr<zorvel_gen::AttendeeToken> sender();
    QString timeDisplay();
    bool isRead();
    // Null: the reader has no recall controller.
    std::shared_ptr<WANMailRevokeController> mailRevokeController();
    // Null: the reader packs no attachments.
    std::shared_ptr<WANPackAttachmentsContoller> packAttachmentsController();

private:
    const std::shared_ptr<zorvel_gen::MailReader> core_;
};
