// The detail pane's notice of a contact change the service refused,
// headless: what it says for a refused create and a refused edit, how it
// follows the stored row when the refusal comes after the page showed the
// contact, and Send again and Drop: pressed once while under way, their
// failures said, the page shown afresh when they end.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Contacts/contact_detail.h"
#include "contact.h"
#include "gem/context.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

// A stored row: it has a row id, which the page follows.
WANMutableContact stored(qint32 unsent, const QString& reason = {}) {
    static const WANMutableContact row = [] {
        auto context = std::make_shared<gem::Context>();
        wan::Contact::registerClass(context);
        return WANMutableContact::withContext(GemContext(context));
    }();
    WANMutableContact c = row.mutableCopy();
    c.setName(QStringLiteral("Bob"));
    c.setEmail(QStringLiteral("bob@quenrak.test"));
    c.setUnsentChange(unsent);
    c.setUnsentReason(reason);
    return c;
}

class NoticeView final : public ContactDetailView {
public:
    void showHeader(const QString&, const QString&) override {}
    void showActions(const ContactActionState&) override {}
    void showRows(const QList<ContactDetailRow>&) override {}
    void showUnsent(const ContactUnsentNotice& n) override { notice = n; }
    ContactUnsentNotice notice;
};

TEST(ContactUnsentNotice, SaysWhatWaitsAndWhy) {
    quenrak::test::uiApp();
    const QString create = localized(QStringLiteral("contact.detail.unsent.create"));
    const QString update = localized(QStringLiteral("contact.detail.unsent.update"));
    const QString discard = localized(QStringLiteral("contact.detail.unsent.discard"));
    const QString drop = localized(QStringLiteral("contact.detail.unsent.drop"));
    struct Case {
        WANContact contact;
        QString text, drop;
    };
    const Case cases[] = {
        {WANContact(), {}, {}},
        {stored(0, QStringLiteral("stale")), {}, {}},
        {stored(1, QStringLiteral("The address book is full")), create + QStringLiteral(": The address book is full"),
         discard},
        {stored(2), update, drop},
    };
    for (const auto& c : cases) {
        const ContactUnsentNotice notice = contactUnsentNotice(c.contact, false);
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.drop, c.drop);
        if (!c.text.isEmpty()) EXPECT_EQ(notice.resend, localized(QStringLiteral("contact.detail.unsent.resend")));
    }
    EXPECT_TRUE(contactUnsentNotice(stored(2), true).busy);
    // Every text is translated, not shown as its key.
    for (const QString& text : {create, update, discard, drop}) EXPECT_FALSE(text.startsWith(QStringLiteral("contact.")));
}

// The refusal of an edit comes after the page showed the contact: the
// watch of the stored row brings the notice; a watch report that changes
// nothing the page shows does not show it afresh (which asks the service
// for the card again).
TEST(ContactUnsentNotice, ThePageFollowsTheStoredRow) {
    quenrak::test::uiApp();
    NoticeView view;
    WANContact row = stored(0);
    std::function<void()> changed;
    int watches = 0, cardRequests = 0;
    ContactDetailSource source;
    source.storedCopy = [&](const WANContact&) { return row; };
    source.fetchCard = [&](const QString&, auto, auto) { ++cardRequests; };
    source.watch = [&](const WANContact&, std::function<void()> tell) -> std::shared_ptr<void> {
        ++watches;
        changed = std::move(tell);
        return std::make_shared<int>(0);
    };
    ContactDetailController page(view, source);
    page.setContact(row);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(view.notice.text.isEmpty());
    const int requests = cardRequests;
    changed();
    EXPECT_EQ(cardRequests, requests) << "a report that changed nothing showed the page afresh";

    row = stored(2, QStringLiteral("The address book is full"));
    changed();
    EXPECT_TRUE(view.notice.text.endsWith(QStringLiteral(": The address book is full"))) << view.notice.text.toStdString();
    EXPECT_EQ(watches, 1) << "the same row was watched again";
}

TEST(ContactUnsentNotice, SendAgainAndDropRunOnceAndEndWithThePageShownAfresh) {
    quenrak::test::uiApp();
    NoticeView view;
    WANContact row = stored(2, QStringLiteral("The address book is full"));
    std::vector<std::function<void()>> resendDone, dropDone;
    std::vector<std::function<void(const QString&)>> resendFailed, dropFailed;
    ContactDetailSource source;
    source.storedCopy = [&](const WANContact&) { return row; };
    source.resend = [&](const WANContact&, std::function<void()> done, std::function<void(const QString&)> failed) {
        resendDone.push_back(std::move(done));
        resendFailed.push_back(std::move(failed));
    };
    source.drop = [&](const WANContact&, std::function<void()> done, std::function<void(const QString&)> failed) {
        dropDone.push_back(std::move(done));
        dropFailed.push_back(std::move(failed));
    };
    QSignalSpy toasts(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    ContactDetailController page(view, source);
    page.setContact(row);
    ASSERT_FALSE(view.notice.text.isEmpty());

    page.resendChange();
    EXPECT_TRUE(view.notice.busy);
    page.resendChange();
    page.dropChange();
    EXPECT_EQ(resendDone.size(), 1u) << "a second press sent again";
    EXPECT_TRUE(dropDone.empty()) << "Drop ran while the change was being sent";
    resendFailed.front()(QStringLiteral("The address book is full"));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_TRUE(toasts.first().at(1).toMap().value(QStringLiteral("msg")).toString().endsWith(
        QStringLiteral(": The address book is full")));
    EXPECT_FALSE(view.notice.busy);
    EXPECT_FALSE(view.notice.text.isEmpty());

    page.resendChange();
    ASSERT_EQ(resendDone.size(), 2u);
    row = stored(0);
    resendDone.back()();
    EXPECT_TRUE(view.notice.text.isEmpty());
    page.dropChange();
    EXPECT_TRUE(dropDone.empty()) << "Drop ran with nothing waiting";

    row = stored(1);
    page.setContact(row);
    page.dropChange();
    ASSERT_EQ(dropDone.size(), 1u);
    dropFailed.front()(QStringLiteral("sending"));
    ASSERT_EQ(toasts.count(), 2);
    EXPECT_EQ(toasts.last().at(1).toMap().value(QStringLiteral("msg")).toString(),
              localized(QStringLiteral("contact.detail.unsent.dropFailed")) + QStringLiteral(": sending"));
}

}  // namespace
