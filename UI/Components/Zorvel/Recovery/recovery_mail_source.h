// What the recovery view shows: the safe-box mails of the first account and
// mails rebuilt from a stored body row. Neither is a stored mail the
// reader's own source can find by its item id, so the view gives each one
// an address of its own (under the reader's "mail" host) and serves those
// addresses itself, passing every other address to the reader's source, so
// the reading pane keeps working while the view is open.
//
// Threads: the GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_mail.h"

namespace zorvel {

// What the view reads through the mail module. An empty member takes the
// default over the process's mail module, the SDK context's first account
// and the mail detail view model.
struct RecoveryMails {
    std::function<std::optional<WANAccount>()> firstAccount;
    std::function<QList<WANMail>(const WANAccount&)> listSafeBox;
    // A mail over the body row `bodyRid`; a null mail when none is made.
    std::function<WANMail(const WANAccount&, qint32 bodyRid)> createMailWithBodyRid;
    // The body and inline images of one of those mails, with the reader
    // source's contract: once, on the GUI thread, unless `receiver` is gone.
    std::function<void(const WANMail&, QObject* receiver, ReaderMailSource::Done done)> loadMail;
};
RecoveryMails withDefaults(RecoveryMails mails);

class RecoveryMailSource final : public ReaderMailSource {
public:
    // `others` serves every address this source did not give out (may be
    // null: those are not found).
    RecoveryMailSource(std::shared_ptr<ReaderMailSource> others,
                       std::function<void(const WANMail&, QObject*, Done)> loadMail);

    // A new address for `mail`, served from now on until `forget`.
    ReaderMailAddress add(const QString& account, const WANMail& mail);
    void forget(const ReaderMailAddress& address);
    const std::shared_ptr<ReaderMailSource>& others() const { return others_; }

    void load(const ReaderMailAddress& mail, QObject* receiver, Done done) override;

private:
    std::shared_ptr<ReaderMailSource> others_;
    std::function<void(const WANMail&, QObject*, Done)> loadMail_;
    QHash<QString, WANMail> mails_;
};

}  // namespace zorvel
