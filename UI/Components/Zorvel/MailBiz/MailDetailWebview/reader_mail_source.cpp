#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

#include <QPointer>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"

namespace kvm {

namespace {

constexpr int kCidPrefixLength = 4;  // "cid:"

QHash<QString, QString> inlineSourcesByContentId(const QList<MailInlineImageSource>& sources) {
    QHash<QString, QString> out;
    for (const MailInlineImageSource& source : sources) {
        QString id = source.cid;
        if (id.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive)) id = id.mid(kCidPrefixLength);
        if (id.isEmpty() || source.src.isEmpty()) continue;
        out.insert(id, source.src);
    }
    return out;
}

// Whether the body already holds the quoted or forwarded mail a draft
// keeps apart from it: a body the service sent whole, or one an accepted
// save joined with the quote (marked whole since, but stored before that
// without the mark). Handed to the page as well, that mail would show twice.
bool bodyHoldsReferredMail(const WANMailBody& row, const QString& body, const WANMail& mail) {
    if (!row.isNull() && row.isFullBody()) return true;
    const QString& quoted = mail.referHtmlMailBody();
    return quoted.isEmpty() ? body.contains(mail.referHtmlHeader()) : body.contains(quoted);
}

// What the page is told of the mail beside its body.
void describeMail(const MailDetailViewModel& model, const QString& body, zorvel::ReaderMail& out) {
    const WANMail& mail = model.mail();
    out.hasReferMail = model.hasReferMail();
    out.contentType = model.contentType();
    out.hideBigAttachment = !mail.isNull() && model.calendarEvent().isNull() && !mail.bigAttachList().isEmpty();
    out.isDraft = model.isDraft();
    if (out.isDraft && model.shouldPopulateForward() && !bodyHoldsReferredMail(model.mailBody(), body, mail)) {
        out.forwardedBody = mail.referHtmlMailBody();
        out.forwardHeader = mail.referHtmlHeader();
    }
}

}  // namespace

zorvel::ReaderMailAddress MailDetailReaderMailSource::addressOf(const MailDetailViewModel& model) {
    zorvel::ReaderMailAddress address;
    std::optional<WANAccount> account = model.account();
    if (!account && mailDetailSources().firstAccount) account = mailDetailSources().firstAccount();
    if (account) address.account = account->email();
    if (!model.mail().isNull()) {
        address.itemId = model.mail().itemID();
        // A mail only this computer holds has no item id until the service
        // takes it; its page is the local row's.
        if (address.itemId.isEmpty() && !model.mail().localID().isEmpty()) {
            address.itemId = QLatin1String(kLocalMailPagePrefix) + model.mail().localID();
        }
    } else if (!model.calendarEvent().isNull()) {
        // An event standing alone (an invitation's description) has a page
        // of its own, named apart from every mail's.
        const WANCalendarEvent& event = model.calendarEvent();
        const QString own = event.rid() != 0 || model.calendarItemID().isEmpty() ? QString::number(event.rid())
                                                                                 : model.calendarItemID();
        address.itemId = QStringLiteral("%1%2").arg(QLatin1String(kCalendarEventPagePrefix), own);
    }
    return address;
}

void MailDetailReaderMailSource::registerViewModel(const zorvel::ReaderMailAddress& mail,
                                                   const std::shared_ptr<MailDetailViewModel>& model) {
    if (!mail.isValid() || !model) return;
    // Entries of view models that went are dropped as new ones come, so the
    // table stays as large as the cells alive.
    for (auto it = registered_.begin(); it != registered_.end();) {
        it = it.value().expired() ? registered_.erase(it) : std::next(it);
    }
    registered_.insert(mail.key(), model);
}

std::shared_ptr<MailDetailViewModel> MailDetailReaderMailSource::viewModelFor(const zorvel::ReaderMailAddress& mail) {
    if (auto found = registered_.value(mail.key()).lock()) return found;
    const MailDetailSources& sources = mailDetailSources();
    const std::optional<WANAccount> account = sources.firstAccount ? sources.firstAccount() : std::nullopt;
    if (!account || account->email() != mail.account || !sources.readMailWithItemID) return nullptr;
    const WANMail stored = sources.readMailWithItemID(*account, mail.itemId);
    if (stored.isNull()) return nullptr;
    auto model = MailDetailViewModel::viewModelWithMail(stored);
    model->setAccount(account);
    return model;
}

void MailDetailReaderMailSource::load(const zorvel::ReaderMailAddress& mail, QObject* receiver, Done done) {
    if (!done) return;
    QPointer<QObject> answerTo(receiver);
    std::shared_ptr<MailDetailViewModel> model = mail.isValid() ? viewModelFor(mail) : nullptr;
    if (!model) {
        if (answerTo) done(std::nullopt);
        return;
    }
    if (!model->account()) model->setAccount(mailDetailSources().firstAccount());
    // The body first: a fetch stores the inline attachments with it, so
    // their sources are read after it. Both answers hold the view model,
    // which the inline read does not do by itself.
    model->loadMailBody(receiver, [model, answerTo, done](const QString&, const std::optional<QString>& body) {
        if (!answerTo) return;
        if (!body) {
            done(std::nullopt);
            return;
        }
        const QString html = *body;
        model->loadInlineAttachment(answerTo, [model, answerTo, done, html](const QList<MailInlineImageSource>& found) {
            if (!answerTo) return;
            zorvel::ReaderMail mail;
            mail.bodyHtml = html;
            mail.inlineSources = inlineSourcesByContentId(found);
            describeMail(*model, html, mail);
            done(std::move(mail));
        });
    });
}

std::shared_ptr<MailDetailReaderMailSource> sharedReaderMailSource() {
    static const auto source = std::make_shared<MailDetailReaderMailSource>();
    return source;
}

void installReaderMailSource() { zorvel::readerSchemeHandler().setMailSource(sharedReaderMailSource()); }

zorvel::ReaderLinkDispatch readerLinkDispatch() {
    return [](const QUrl& url) { dispatchMailLink(url); };
}

}  // namespace kvm
