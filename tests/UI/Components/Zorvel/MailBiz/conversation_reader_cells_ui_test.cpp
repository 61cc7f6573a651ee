// The reading pane's mail cells as a conversation follows another: a cell
// shows only its own mail's body, "Loading…" until that body comes, and each
// body is loaded once however often its row is asked again meanwhile.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <map>

#include "UI/Components/Common/accessible_scroll_areas.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace conversation_reader_cells_ui_test {

const QString kAccount = QStringLiteral("demo@quenrak.test");

std::shared_ptr<wan::MutableMail> mailRow(const std::string& itemId, int64_t sendDate) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setName("Ann");
    sender->setEmail("ann@x.test");
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setSubject("Plan " + itemId);
    row->setSendDate(sendDate);
    row->setSender(sender);
    return row;
}

acd::ACDVariant mailObject(const std::string& itemId, int64_t sendDate) {
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(mailRow(itemId, sendDate)));
}

QString bodyText(const std::string& itemId) {
    return QStringLiteral("The body of mail %1 alone").arg(QString::fromStdString(itemId));
}

// Answers a mail's page when the test releases it; counts the pages asked.
class HeldMailSource final : public zorvel::ReaderMailSource {
public:
    void load(const zorvel::ReaderMailAddress& mail, QObject* receiver, Done done) override {
        ++asked[mail.itemId];
        QPointer<QObject> to(receiver);
        auto answer = [to, done, itemId = mail.itemId] {
            if (!to) return;
            done(zorvel::ReaderMail{.bodyHtml = QStringLiteral("<p>%1</p>").arg(bodyText(itemId.toStdString())),
                                    .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}});
        };
        if (held.contains(mail.itemId)) {
            waiting.push_back(answer);
        } else {
            QTimer::singleShot(0, receiver, answer);
        }
    }
    void release() {
        held.clear();
        auto ready = std::move(waiting);
        waiting.clear();
        for (auto& answer : ready) answer();
    }
    QSet<QString> held;
    std::vector<std::function<void()>> waiting;
    std::map<QString, int> asked;
};

// The text the cell's page shows: none while its body view is hidden.
QString shownText(kvm::KVMMailComplexCellView& cell) {
    QWebEngineView& view = cell.readerView()->webView();
    if (!view.isVisibleTo(&cell)) return QString();
    return quenrak::test::runScriptAndWait(*view.page(), QStringLiteral("document.body ? document.body.innerText : ''"),
                                           QWebEngineScript::ApplicationWorld)
        .toString();
}

class ConversationReaderCellsTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    ConversationReaderCellsTest() {
        bridge::mail::loadMailClassMap();
        kvm::MailDetailSources s;
        s.firstAccount = [] { return readertest::accountWithEmail(kAccount); };
        s.includesUserEmail = [](const QString&) { return false; };
        s.runInBackground = [](std::function<void()>) {};
        kvm::setMailDetailSources(s);
        source = std::make_shared<HeldMailSource>();
        zorvel::readerSchemeHandler().setMailSource(source);
        environment.post = [](std::function<void()> work) { QTimer::singleShot(0, std::move(work)); };
    }
    ~ConversationReaderCellsTest() override {
        zorvel::readerSchemeHandler().setMailSource(nullptr);
        kvm::setMailDetailSources({});
    }

    static bool loaded(kvm::KVMMailComplexCellView& cell) {
        return cell.controller().isInitialed() && !cell.controller().isLoading();
    }

    std::shared_ptr<HeldMailSource> source;
    kvm::ConversationDetailEnvironment environment;
};

TEST_F(ConversationReaderCellsTest, ACellBoundToAnotherMailShowsNothingOfTheLastUntilItsOwnBodyComes) {
    struct Case {
        const char* name;
        bool reused;  // the table's reset before the binding, or a plain binding
    };
    int round = 0;
    for (const Case c : {Case{"reused", true}, Case{"bound again", false}}) {
        SCOPED_TRACE(c.name);
        const std::string first = "first-" + std::to_string(round);
        const std::string next = "next-" + std::to_string(round++);
        kvm::KVMMailComplexCellView cell;
        cell.resize(640, 400);
        cell.show();
        cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(WANMail(mailRow(first, 1))), 0, 640, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(cell); }, 15000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownText(cell).contains(bodyText(first)); }, 5000));

        source->held.insert(QString::fromStdString(next));
        if (c.reused) {
            cell.prepareForReuse();
            // Reset, it shows no page: the page still holds the last document.
            ASSERT_FALSE(cell.readerView()->webView().isVisibleTo(&cell));
        }
        cell.setupWithViewModel(kvm::MailDetailViewModel::viewModelWithMail(WANMail(mailRow(next, 2))), 0, 640, 1);
        // Past the page's one-second load wait: still nothing of the last
        // mail, and the loading text.
        QElapsedTimer watching;
        watching.start();
        while (watching.elapsed() < 1600) {
            QTest::qWait(100);
            const QString text = shownText(cell);
            ASSERT_FALSE(text.contains(bodyText(first))) << "after " << watching.elapsed() << " ms";
            ASSERT_TRUE(cell.controller().isLoading()) << "after " << watching.elapsed() << " ms";
            // The loading text comes once the body has kept it waiting half
            // a second.
            if (watching.elapsed() > 700) ASSERT_TRUE(cell.loadingLabel()->isVisibleTo(&cell));
            ASSERT_EQ(cell.loadingLabel()->text(), QStringLiteral("Loading…"));
        }
        source->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(cell) && shownText(cell).contains(bodyText(next)); }, 15000));
        EXPECT_FALSE(cell.loadingLabel()->isVisibleTo(&cell));
        EXPECT_FALSE(shownText(cell).contains(bodyText(first)));
    }
}

TEST_F(ConversationReaderCellsTest, AConversationAfterAnotherLoadsEachBodyOnceAndShowsOnlyItsOwn) {
    kvm::ConversationDetailColumn column(environment, 0, nullptr, kvm::ConversationDetailColumn::mailCellFactory());
    column.resize(700, 900);
    column.show();
    auto cells = [&] {
        QList<kvm::KVMMailComplexCellView*> out;
        for (QWidget* widget : column.rowWidgets()) {
            if (auto* cell = qobject_cast<kvm::KVMMailComplexCellView*>(widget)) out << cell;
        }
        return out;
    };
    auto allShow = [&](const std::vector<std::string>& ids) {
        const auto shown = cells();
        if (shown.size() != static_cast<int>(ids.size())) return false;
        for (int row = 0; row < shown.size(); ++row) {
            if (!loaded(*shown[row]) || !shownText(*shown[row]).contains(bodyText(ids[row]))) return false;
        }
        return true;
    };
    column.table()->updateWithModel(std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{mailObject("a1", 100), mailObject("a2", 200), mailObject("a3", 300)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return allShow({"a3", "a2", "a1"}); }, 20000));

    // The next conversation, its bodies held while its rows are asked again
    // (a mail of it marked read, say).
    for (const char* id : {"b1", "b2", "b3"}) source->held.insert(QString::fromLatin1(id));
    auto next = std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{mailObject("b1", 400), mailObject("b2", 500), mailObject("b3", 600)});
    column.table()->updateWithModel(next);
    QTest::qWait(300);
    auto marked = mailRow("b2", 500);
    marked->setIsRead(true);
    ASSERT_TRUE(next->updateObjects({acd::ACDVariant(std::shared_ptr<acd::IACDKV>(marked))}, {makeACDIP(0, 1)}));
    QTest::qWait(300);
    for (kvm::KVMMailComplexCellView* cell : cells()) {
        const QString text = shownText(*cell);
        for (const char* id : {"a1", "a2", "a3"}) EXPECT_FALSE(text.contains(bodyText(id))) << id;
    }
    source->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return allShow({"b3", "b2", "b1"}); }, 20000));
    QTest::qWait(200);
    for (const char* id : {"b1", "b2", "b3"}) EXPECT_EQ(source->asked[QString::fromLatin1(id)], 1) << id;
}

// A screen reader walks the reading pane's tree while conversations follow
// one another in its two columns: every node it reaches is a live widget's
// (ASan reports a node of a gone one).
TEST_F(ConversationReaderCellsTest, WalkingThePaneForAScreenReaderWhileConversationsSwitchReachesOnlyLiveNodes) {
    kvm::installScrollAreaAccessibility();
    QAccessible::setActive(true);
    kvm::ConversationDetailStack stack(environment, 0, nullptr, kvm::ConversationDetailColumn::mailCellFactory());
    stack.resize(700, 900);
    stack.show();
    int nodes = 0;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 40) return;
        ++nodes;
        (void)node->text(QAccessible::Name);
        (void)node->role();
        (void)node->state();
        (void)node->rect();
        const int count = node->childCount();
        for (int i = 0; i < count; ++i) walk(node->child(i), depth + 1);
    };
    // A reader over the bus names a node by its id and asks for a child by
    // the index it was told on its last walk: each walk asks the nodes of
    // the one before again, by their old counts, before walking afresh.
    std::vector<std::pair<QAccessible::Id, int>> told;
    std::function<void(QAccessibleInterface*, int)> remember = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 40) return;
        const int count = node->childCount();
        told.emplace_back(QAccessible::uniqueId(node), count);
        for (int i = 0; i < count; ++i) remember(node->child(i), depth + 1);
    };
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        for (const auto& [id, count] : told) {
            QAccessibleInterface* node = QAccessible::accessibleInterface(id);
            if (!node || !node->isValid()) continue;
            for (int i = 0; i < count; ++i) {
                if (QAccessibleInterface* child = node->child(i)) (void)child->role();
            }
        }
        told.clear();
        walk(QAccessible::queryAccessibleInterface(&stack), 0);
        remember(QAccessible::queryAccessibleInterface(&stack), 0);
    });
    reader.start(10);
    int64_t date = 1000;
    for (int round = 0; round < 50; ++round) {
        std::vector<acd::ACDVariant> rows;
        for (int i = 0; i <= round % 4; ++i) rows.push_back(mailObject("c" + std::to_string(round) + "-" + std::to_string(i), ++date));
        stack.hiddenColumn()->table()->updateWithModel(std::make_shared<acd::ManualListModel>(std::move(rows)));
        stack.swapColumns();
        QTest::qWait(20 + (round % 3) * 15);
    }
    QTest::qWait(300);
    reader.stop();
    QAccessible::setActive(false);
    EXPECT_GT(nodes, 0);
}

}  // namespace conversation_reader_cells_ui_test
