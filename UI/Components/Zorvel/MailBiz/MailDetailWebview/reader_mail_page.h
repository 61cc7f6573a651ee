// The reader's page of one mail and its addresses, all under the
// application's scheme:
//   quenrak://mail/<account>/<item id>                 the page
//   quenrak://mail/<account>/<item id>/cid/<content id> an inline image
//   quenrak://mail/<account>/<item id>/remote/<n>       the n-th remote image
// (each component percent-encoded). One address per account and mail lets
// the scheme handler know which mail asks for an image, and the page's own
// request filter let through only its own mail's addresses.
//
// The page is ours: the body goes through the core's mail sanitiser, then
// every image source is rewritten: "cid:" to the mail's cid address, http
// and https to its remote addresses (numbered in order of first use, the
// same address once), "data:" images kept, anything else dropped. A
// content security policy lets images come from our scheme and "data:"
// only and allows no script, frame, font, object, form or base.
//
// Pure functions; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace zorvel {

inline constexpr char kReaderMailHost[] = "mail";

struct ReaderMailAddress {
    QString account;
    QString itemId;

    bool operator==(const ReaderMailAddress& other) const {
        return account == other.account && itemId == other.itemId;
    }
    bool isValid() const { return !account.isEmpty() && !itemId.isEmpty(); }
    // "<account>/<item id>", a key per mail.
    QString key() const { return account + QLatin1Char('/') + itemId; }

    QUrl pageUrl() const;
    QUrl cidUrl(const QString& contentId) const;
    QUrl remoteUrl(int index) const;
};

// A request under a mail's address: the page, one of its inline images or
// one of its remote images.
struct ReaderMailRequest {
    enum class Kind { Page, Cid, Remote };
    ReaderMailAddress mail;
    Kind kind = Kind::Page;
    QString contentId;  // Cid
    int remoteIndex = -1;  // Remote
};

// None for any address that is not exactly one of the three forms.
std::optional<ReaderMailRequest> parseReaderMailUrl(const QUrl& url);

struct ReaderMailPage {
    QString html;
    // The body alone (sanitised and rewritten), as the template's script is
    // given it.
    QString body;
    // The remote image addresses, by their number.
    QList<QUrl> remoteImages;
    // The content ids the body names.
    QList<QString> contentIds;
};

ReaderMailPage buildReaderMailPage(const ReaderMailAddress& mail, const QString& bodyHtml);

}  // namespace zorvel
