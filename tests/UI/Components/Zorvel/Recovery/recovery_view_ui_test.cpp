// The recovery view over a stand-in mail module and reader source: its rows
// (subject or the no-subject text over the send date, 40 pixels high), the chosen
// safe-box mail and a mail rebuilt from a body row id painted in the
// reader's web view, a cleared selection loading nothing, and the reader's
// own mails served by the reader's source while the view is open and
// after it has gone. The default loader is checked over the detail view
// model's sources: body and inline images, answered after the view model's
// last outside reference is gone.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QWebEngineView>
#include <map>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/bridge/qt_test_app.h"

namespace recovery_view_ui_test {

using zorvel::KVMRecoveryViewController;
using zorvel::ReaderMail;
using zorvel::ReaderMailAddress;

const QString kAccount = QStringLiteral("ann@x.test");

WANMail mail(const QString& subject, qint64 sendDate) {
    WANMutableMail made;
    made.setSubject(subject);
    made.setSendDate(sendDate);
    return made;
}

// The reader's own mails, by item id.
class StandInReaderSource final : public zorvel::ReaderMailSource {
public:
    void load(const ReaderMailAddress& address, QObject* receiver, Done done) override {
        asked << address.itemId;
        std::optional<ReaderMail> found;
        if (auto it = mails.find(address.itemId); it != mails.end()) found = it->second;
        QTimer::singleShot(0, receiver, [done, found] { done(found); });
    }
    std::map<QString, ReaderMail> mails;
    QStringList asked;
};

// The mail module of the first account: its safe box, the mails it makes
// over body rows, and each mail's body named after its subject.
struct StandInMailModule {
    bool hasAccount = true;
    QList<WANMail> safeBox;
    QList<qint32> bodyRidsAsked;
    QStringList loaded;

    zorvel::RecoveryMails seams() {
        zorvel::RecoveryMails m;
        m.firstAccount = [this]() -> std::optional<WANAccount> {
            if (!hasAccount) return std::nullopt;
            WANMutableAccount account;
            account.setEmail(kAccount);
            return WANAccount(account);
        };
        m.listSafeBox = [this](const WANAccount& account) {
            return account.email() == kAccount ? safeBox : QList<WANMail>();
        };
        m.createMailWithBodyRid = [this](const WANAccount&, qint32 bodyRid) {
            bodyRidsAsked << bodyRid;
            return mail(QStringLiteral("rebuilt %1").arg(bodyRid), 0);
        };
        m.loadMail = [this](const WANMail& asked, QObject* receiver, zorvel::ReaderMailSource::Done done) {
            loaded << asked.subject();
            const ReaderMail body{.bodyHtml = QStringLiteral("<p>Body of %1</p>").arg(asked.subject()),
                                  .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}};
            QTimer::singleShot(0, receiver, [done, body] { done(body); });
        };
        return m;
    }
};

QString pageText(QWebEnginePage& page) {
    QString text;
    bool done = false;
    page.toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    quenrak::test::runEventsUntil([&] { return done; });
    return text.trimmed();
}

class RecoveryViewTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    void SetUp() override {
        reader_ = std::make_shared<StandInReaderSource>();
        reader_->mails[QStringLiteral("inbox-1")] =
            ReaderMail{.bodyHtml = QStringLiteral("<p>An inbox mail</p>"), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}};
        zorvel::readerSchemeHandler().setMailSource(reader_);
    }
    void TearDown() override { zorvel::readerSchemeHandler().setMailSource(nullptr); }

    // Waits for `view`'s page to finish loading after `act`; its text.
    static QString shownAfter(zorvel::KVMMailReaderView& view, const std::function<void()>& act) {
        QSignalSpy finished(&view.page(), &QWebEnginePage::loadFinished);
        act();
        if (!finished.wait(20000)) return QStringLiteral("<no load>");
        return pageText(view.page());
    }

    std::shared_ptr<StandInReaderSource> reader_;
    StandInMailModule module_;
};

TEST_F(RecoveryViewTest, EachSafeBoxMailIsARowOfItsSubjectOverItsSendDate) {
    const qint64 sent = QDateTime(QDate(2026, 3, 4), QTime(9, 30)).toSecsSinceEpoch();
    module_.safeBox = {mail(QStringLiteral("Quarterly plan"), sent), mail(QString(), sent - 86400 * 40)};
    KVMRecoveryViewController view(reader_, module_.seams());
    ASSERT_EQ(view.mailList().size(), 2);
    ASSERT_EQ(view.tableView().count(), 2);
    const QStringList expected{
        QStringLiteral("Quarterly plan\n") + kvm::date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(sent)),
        QStringLiteral("[No Subject]\n") +
            kvm::date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(sent - 86400 * 40)),
    };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(view.tableView().item(row)->text(), expected[row]);
        EXPECT_EQ(view.tableView().item(row)->sizeHint().height(), KVMRecoveryViewController::kRowHeight);
        EXPECT_FALSE(view.tableView().item(row)->text().startsWith(QLatin1Char('\n')));
    }
    // Nothing is shown before a row is chosen.
    EXPECT_TRUE(module_.loaded.isEmpty());

    // Without an account there is no safe box, and the button makes nothing.
    module_.hasAccount = false;
    KVMRecoveryViewController none(reader_, module_.seams());
    EXPECT_EQ(none.tableView().count(), 0);
    none.textField().setText(QStringLiteral("42"));
    none.recoveryButton().click();
    EXPECT_TRUE(module_.bodyRidsAsked.isEmpty());
}

TEST_F(RecoveryViewTest, TheChosenRowAndARebuiltMailArePaintedInTheReader) {
    module_.safeBox = {mail(QStringLiteral("First"), 1700000000), mail(QStringLiteral("Second"), 1700000100)};
    KVMRecoveryViewController view(reader_, module_.seams());
    view.resize(900, 500);
    view.show();
    auto& reader = view.webview();

    EXPECT_EQ(shownAfter(reader, [&] { view.tableView().setCurrentRow(1); }), QStringLiteral("Body of Second"));
    EXPECT_EQ(shownAfter(reader, [&] { view.tableView().setCurrentRow(0); }), QStringLiteral("Body of First"));
    // The view's mails never reach the reader's own source.
    EXPECT_TRUE(reader_->asked.isEmpty());

    // A cleared selection loads nothing.
    {
        const QUrl before = reader.page().url();
        QSignalSpy started(&reader.page(), &QWebEnginePage::loadStarted);
        view.tableView().clearSelection();
        quenrak::test::runEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(reader.page().url(), before);
    }

    EXPECT_EQ(shownAfter(reader,
                         [&] {
                             view.textField().setText(QStringLiteral("42"));
                             view.recoveryButton().click();
                         }),
              QStringLiteral("Body of rebuilt 42"));
    EXPECT_EQ(module_.bodyRidsAsked, (QList<qint32>{42}));
    // Showing the same mail again asks for its body again.
    module_.loaded.clear();
    EXPECT_EQ(shownAfter(reader, [&] { view.recoveryButton().click(); }), QStringLiteral("Body of rebuilt 42"));
    EXPECT_EQ(module_.loaded, QStringList{QStringLiteral("rebuilt 42")});
}

TEST_F(RecoveryViewTest, OnlyAPositiveBodyRowIdIsAskedFor) {
    struct Case {
        const char* text;
        QList<qint32> asked;
    };
    const Case cases[] = {
        {"7", {7}},         {" 8 ", {8}}, {"", {}}, {"abc", {}}, {"0", {}}, {"-3", {}},
        {"99999999999", {}}, {"2147483647", {2147483647}},
    };
    KVMRecoveryViewController view(reader_, module_.seams());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        module_.bodyRidsAsked.clear();
        view.textField().setText(QString::fromUtf8(k.text));
        view.onRecovery();
        EXPECT_EQ(module_.bodyRidsAsked, k.asked);
    }
}

TEST_F(RecoveryViewTest, TheReadersOwnMailsAreServedWhileTheViewIsOpenAndAfter) {
    module_.safeBox = {mail(QStringLiteral("Kept"), 1700000000)};
    zorvel::KVMMailReaderView pane;
    pane.resize(500, 300);
    pane.show();
    const ReaderMailAddress inbox{kAccount, QStringLiteral("inbox-1")};
    ReaderMailAddress recovered;
    {
        KVMRecoveryViewController view(reader_, module_.seams());
        EXPECT_EQ(shownAfter(pane, [&] { pane.showMail(inbox); }), QStringLiteral("An inbox mail"));
        EXPECT_EQ(shownAfter(view.webview(), [&] { view.tableView().setCurrentRow(0); }), QStringLiteral("Body of Kept"));
        recovered = view.webview().controller().mail();
        ASSERT_TRUE(recovered.isValid());
        EXPECT_NE(recovered.itemId, inbox.itemId);
    }
    // Gone with the view: its mails are not found, the reader's still are.
    reader_->asked.clear();
    module_.loaded.clear();
    zorvel::KVMMailReaderView other;
    other.resize(500, 300);
    other.show();
    shownAfter(other, [&] { other.showMail(recovered); });
    EXPECT_TRUE(module_.loaded.isEmpty());
    EXPECT_EQ(reader_->asked, QStringList{recovered.itemId});
    EXPECT_EQ(shownAfter(pane, [&] { pane.showMail({kAccount, QStringLiteral("absent")}); pane.showMail(inbox); }),
              QStringLiteral("An inbox mail"));
}

TEST_F(RecoveryViewTest, TheDefaultLoaderGivesTheBodyAndInlineImagesOfTheDetailViewModel) {
    kvm::MailDetailSources sources;
    sources.firstAccount = []() -> std::optional<WANAccount> {
        WANMutableAccount account;
        account.setEmail(kAccount);
        return WANAccount(account);
    };
    sources.readMailBody = [](const WANAccount&, const WANMail& asked) {
        WANMutableMailBody body;
        body.setBody(QStringLiteral("<p>Stored body of %1</p>").arg(asked.subject()));
        return WANMailBody(body);
    };
    sources.queryAttachments = [](const WANAccount&, qint64, qint32, qint32) { return QList<WANAttachment>(); };
    sources.inlineImageSources = [](const WANAccount&, const QString&, const QString&, const QList<WANAttachment>&) {
        return QList<kvm::MailInlineImageSource>{
            {QStringLiteral("cid:logo@x"), QStringLiteral("file:///tmp/logo.png"), true},
            {QStringLiteral("chart@x"), QStringLiteral("file:///tmp/chart.png"), true},  // no "cid:": not a content id
        };
    };
    sources.runInBackground = [](std::function<void()> work) { QTimer::singleShot(5, std::move(work)); };
    kvm::setMailDetailSources(sources);

    const zorvel::RecoveryMails defaults = zorvel::withDefaults({});
    QObject receiver;
    std::optional<ReaderMail> answer;
    int answers = 0;
    defaults.loadMail(mail(QStringLiteral("Plan"), 0), &receiver, [&](const std::optional<ReaderMail>& m) {
        answer = m;
        ++answers;
    });
    EXPECT_TRUE(quenrak::test::runEventsUntil([&] { return answers > 0; }));
    quenrak::test::runEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bodyHtml, QStringLiteral("<p>Stored body of Plan</p>"));
    EXPECT_EQ(answer->inlineSources, (QHash<QString, QString>{{"logo@x", "file:///tmp/logo.png"}}));

    // An asker gone before the answer hears nothing.
    answers = 0;
    {
        QObject gone;
        defaults.loadMail(mail(QStringLiteral("Plan"), 0), &gone, [&](const std::optional<ReaderMail>&) { ++answers; });
    }
    quenrak::test::runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(answers, 0);
    kvm::setMailDetailSources({});
}

}  // namespace recovery_view_ui_test
