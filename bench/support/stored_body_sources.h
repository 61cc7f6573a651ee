#pragma once
// The reader's detail sources of a benchmark whose mails' bodies are stored:
// one account, bodies by item id from memory, and no attachments, inline
// images or recalls, so that only the reading path is measured.
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "account.h"
#include "bridge/records/wan_mail_body.h"
#include "mail_body.h"

namespace quenrak::bench {

// Installs the sources over `bodies` (item id → HTML), which must outlive
// the run, and the reader's mail source over them.
inline void installStoredBodySources(const QString& account, const std::map<QString, QString>* bodies) {
    kvm::MailDetailSources sources;
    sources.firstAccount = [account]() -> std::optional<WANAccount> {
        auto row = std::make_shared<wan::MutableAccount>();
        row->setEmail(account.toStdString());
        return WANAccount(row);
    };
    sources.readMailBody = [bodies](const WANAccount&, const WANMail& mail) {
        const auto found = bodies->find(mail.itemID());
        if (found == bodies->end()) return WANMailBody();
        auto row = std::make_shared<wan::MutableMailBody>();
        row->setBody(found->second.toStdString());
        return WANMailBody(row);
    };
    sources.queryAttachments = [](const WANAccount&, qint64, qint32, qint32) { return QList<WANAttachment>(); };
    sources.inlineImageSources = [](const WANAccount&, const QString&, const QString&, const QList<WANAttachment>&) {
        return QList<kvm::MailInlineImageSource>();
    };
    sources.includesUserEmail = [](const QString&) { return false; };
    sources.revokeStatus = [](const QString&) -> qint64 { return 0; };
    sources.revokeFailCount = [](const QString&) -> qint32 { return 0; };
    kvm::setMailDetailSources(sources);
    kvm::installReaderMailSource();
}

}  // namespace quenrak::bench
