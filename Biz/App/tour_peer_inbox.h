// What the service holds in another mailbox of the run, for the tour's
// checks of what a send and a recall did on the far side: the run gives the
// service a token for that mailbox and the program the same token
// (QUENRAK_TOUR_PEER_TOKEN); the tour lists the mailbox's mails the way the
// client lists its own, a signed "v1/items/search" of the api service.
#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace biz {

struct PeerInboxAnswer {
    // The mails of the mailbox (their list form: "subject", "attachList",
    // ...); none when the service could not be asked or refused.
    std::optional<QJsonArray> mails;
    QString error;
};

// The token of the run's other mailbox; empty when the run gave none.
QString tourPeerToken();

// Lists the mailbox `peerToken` belongs to, signing with the client
// identity of `signedInAccount`'s configuration; `done` on `receiver`'s
// thread, never after `receiver` is gone.
void askPeerInbox(const QString& signedInAccount, const QString& peerToken, QObject* receiver,
                  std::function<void(const PeerInboxAnswer&)> done);

// The mails of `mails` with that subject; with `attachment`, only those
// that carry an attachment of that name.
int countPeerMails(const QJsonArray& mails, const QString& subject, const QString& attachment = QString());

}  // namespace biz
