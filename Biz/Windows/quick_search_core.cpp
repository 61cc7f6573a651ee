// The quick search over the core's combined search module.
#include <QDateTime>
#include <QPointer>

#include "Biz/Windows/quick_search_window.h"
#include "bridge/presenters/wan_reader_services.h"
#include "bridge/foundation/deliver.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_contact.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "bridge/records/wan_mail.h"
#include "presenters/zorvel_gen/search_module.h"

namespace biz {

namespace {

// The preview is built in blocks: the subject, a sender line, then the brief after a blank line.
// An empty sender or brief adds nothing, not even its line breaks.
QuickSearchRow mailRow(const WANMail& mail) {
    const WANAttendee sender = mail.sender().value<WANAttendee>();
    QString from = sender.name();
    // A sender with both parts reads as the name, a space and the email in angle brackets; without
    // a name the space is dropped too.
    if (!sender.email().isEmpty()) from += (from.isEmpty() ? QString() : QStringLiteral(" ")) + u'<' + sender.email() + u'>';
    QString preview = mail.subject();
    if (!from.isEmpty()) preview += QStringLiteral("\n") + QuickSearchWindow::tr("From: %1").arg(from);
    if (!mail.brief().isEmpty()) preview += QStringLiteral("\n\n") + mail.brief();
    // Results of one subject are told apart by who sent them and when.
    QString detail = sender.name().isEmpty() ? sender.email() : sender.name();
    // A send date of 0 counts as unknown, as it would otherwise be shown as a day around the start
    // of 1970. The separator is added only after a sender, so a detail with a date alone starts
    // with the date.
    if (mail.sendDate() > 0) {
        const QString date = kvm::date::descriptionForSessionDisplay(QDateTime::fromSecsSinceEpoch(mail.sendDate()));
        detail += (detail.isEmpty() ? QString() : QStringLiteral(" · ")) + date;
    }
    return QuickSearchRow{false, QuickSearchRow::Mail, mail.subject(), preview, QVariant::fromValue(mail), detail};
}

QuickSearchRow eventRow(const WANCalendarEvent& event) {
    QString preview = event.subject();
    QString detail;
    // Without a start time the detail stays empty and the preview goes straight from the subject
    // to the location.
    if (event.startTime() > 0) {
        detail = QDateTime::fromSecsSinceEpoch(event.startTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        preview += QStringLiteral("\n") + detail;
    }
    if (!event.location().isEmpty()) preview += QStringLiteral("\n") + event.location();
    return QuickSearchRow{false, QuickSearchRow::Event, event.subject(), preview, QVariant::fromValue(event), detail};
}

QuickSearchRow contactRow(const WANContact& contact) {
    QString preview = contact.displayName();
    if (!contact.email().isEmpty()) preview += QStringLiteral("\n") + contact.email();
    return QuickSearchRow{false,   QuickSearchRow::Contact,     contact.displayName(),
                          preview, QVariant::fromValue(contact), contact.email()};
}

// Carries the result of one search from the core's callback to the controller's answer function.
// The three record lists are copied into the delivered function, because the references passed to
// call need not outlive it.
class Answer final : public zorvel_gen::SearchSuccessCallback {
public:
    Answer(QObject* receiver, std::function<void(const QuickSearchAnswer&)> answer)
        : receiver_(receiver), answer_(std::move(answer)) {}
    void call(const std::string&, const zorvel_gen::SearchMails& mails, const zorvel_gen::SearchEvents& events,
              const zorvel_gen::SearchContacts& contacts) override {
        // The records are wrapped on the GUI thread, where they are read.
        bridge::deliver(receiver_, [answer = answer_, mails, events, contacts] {
            QuickSearchAnswer rows;
            for (const auto& mail : mails) rows.mails.push_back(mailRow(WANMail(mail)));
            for (const auto& event : events) rows.events.push_back(eventRow(WANCalendarEvent(event)));
            for (const auto& contact : contacts) rows.contacts.push_back(contactRow(WANContact(contact)));
            answer(rows);
        });
    }

private:
    const bridge::Receiver receiver_;
    const std::function<void(const QuickSearchAnswer&)> answer_;
};

}  // namespace

// The returned function keeps its own copy of the account but only a QPointer to the receiver, so
// it may outlive the window that asked for it. The search module is looked up at each search, not
// once here.
QuickSearchController::Search QuickSearchWindow::coreSearch(const WANAccount& account, QObject* receiver) {
    return [account, receiver = QPointer<QObject>(receiver)](const QString& keyword,
                                                              std::function<void(const QuickSearchAnswer&)> answer)
               -> std::function<void()> {
        auto module = WANSearchModule::GetInstance();
        // An empty function tells the controller that nothing was started: no answer follows, and
        // its cancel() tests for an empty function before calling.
        if (!module || account.isNull() || !receiver) return {};
        // A failed search leaves the window's last results as they are.
        auto handle = module->search(keyword, account, std::make_shared<Answer>(receiver.data(), std::move(answer)), {});
        // The handle is captured by value, so it stays at hand for as long as the controller keeps
        // this function.
        return [handle] {
            if (handle) handle->cancel();
        };
    };
}

}  // namespace biz
