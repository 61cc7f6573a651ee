// The invitation screens' costs, each beside its baseline in the same run:
//   - the reading pane's column bound to a conversation of bob's invitation
//     to its first painted body (the invitation cell: tokens, time, place,
//     the answer pop-up, the body in the reader's view), beside the same
//     column showing the same mail and body as a plain mail cell. Each
//     iteration shows the other of two conversations, whose body colours
//     differ, and ends when the first cell's body shows its colour.
//     Goal: at most 1.3 times the mail cell.
//   - the calendar conversation's list of 500 invitations scrolled from its
//     top to its end a screen at a time, each screen painted (the cards of
//     the rows near the viewport made, bound and their bodies asked for),
//     beside a list view of as many plain painted rows of the cards' height
//     scrolled the same way; and the proportional set size of this process
//     and its web engine processes with the list at its end, its cards'
//     pages loaded, beside the same at its top. Goal: under 60 MiB more.
// The core's answers (the invitation's event, the stored bodies) are fed to
// the widgets' environments directly; the web engine is warm before the
// timing starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QWebEngineView>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "UI/Calendar/Invitation/kvm_calendar_mail_detail_cell_view.h"
#include "UI/Calendar/Invitation/kvm_calendar_session_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "account.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bench/support/stored_body_sources.h"
#include "bench/support/tree_pss.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/web_paint.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/records/wan_mail_body.h"
#include "mail.h"
#include "mail_body.h"
#include "session.h"
#include "tests/UI/Calendar/Invitation/invitation_fakes.h"

namespace {

const QColor kColours[2] = {QColor(200, 20, 20), QColor(20, 20, 200)};
constexpr int kTextPixels = 300;
constexpr int kInvitations = 500;
constexpr int kViewportHeight = 800;
const QString kAccount = QStringLiteral("bench@quenrak.test");

invitation_fakes::FakeInvitation* fake = nullptr;
std::map<QString, QString>* storedBodies = nullptr;

QString bodyOf(int set) {
    QString html = QStringLiteral("<div style=\"color:%1\">").arg(kColours[set].name());
    for (int i = 0; i < 5; ++i) {
        html += QStringLiteral("<p>Hello, let's walk through the new screens together: part %1, the list, the "
                               "reader and the <b>calendar</b>.</p>")
                    .arg(i + 1);
    }
    return html + QStringLiteral("</div>");
}

std::shared_ptr<wan::MutableAttendee> bob() {
    auto who = std::make_shared<wan::MutableAttendee>();
    who->setName("Bob");
    who->setEmail("bob@quenrak.test");
    return who;
}

std::shared_ptr<wan::MutableMail> mailRow(const std::string& itemId, int bizType, int64_t sendDate) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(itemId);
    row->setSubject("Design review");
    row->setSendDate(sendDate);
    row->setSender(bob());
    row->setFrom(bob());
    row->setIsRead(true);
    row->setBizType(bizType);
    if (bizType == 1) row->setBizExtension("{\"calendar\":{}}");
    return row;
}

std::string itemIdOf(int set, int bizType) { return "invitation-" + std::to_string(set) + "-" + std::to_string(bizType); }

std::shared_ptr<acd::ManualListModel> conversationOf(int set, int bizType) {
    auto model = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{});
    model->appendObjects({acd::ACDVariant(std::shared_ptr<acd::IACDKV>(mailRow(itemIdOf(set, bizType), bizType, 1000 + set)))});
    return model;
}

QWidget* firstBody(kvm::ConversationDetailColumn& column) {
    const auto rows = column.rowWidgets();
    if (rows.isEmpty()) return nullptr;
    if (auto* invitation = qobject_cast<kvm::calendar::KVMCalendarMailDetailCellView*>(rows.first())) {
        return &invitation->readerView()->webView();
    }
    if (auto* mail = qobject_cast<kvm::KVMMailComplexCellView*>(rows.first())) return &mail->readerView()->webView();
    return nullptr;
}

// The column showing two conversations of one mail each, in turns.
void showInTurns(benchmark::State& state, int bizType) {
    kvm::ConversationDetailColumn column({}, 0, nullptr, kvm::ConversationDetailColumn::mailCellFactory());
    column.resize(720, 900);
    column.show();
    std::shared_ptr<acd::ManualListModel> sets[2] = {conversationOf(0, bizType), conversationOf(1, bizType)};
    auto body = [&] { return firstBody(column); };
    for (int set = 0; set < 2; ++set) {
        column.table()->updateWithModel(sets[set]);
        if (!quenrak::bench::waitForText(body, kColours[set], kTextPixels)) state.SkipWithError("the warm-up never painted");
    }
    int set = 1;
    for (auto _ : state) {
        set ^= 1;
        column.table()->updateWithModel(sets[set]);
        if (!quenrak::bench::waitForText(body, kColours[set], kTextPixels)) {
            state.SkipWithError("the body never painted");
            break;
        }
    }
}

void BM_PlainMailCellToPaintedBody(benchmark::State& state) { showInTurns(state, 0); }
void BM_InvitationCellToPaintedBody(benchmark::State& state) { showInTurns(state, 1); }

// ---- the calendar conversation's 500 invitations

acd::ACDVariant invitationChild(int i) {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID("child-" + std::to_string(i));
    row->setParentSessionID("calendar-parent");
    row->setSendDate(1'800'000'000 - i);
    row->setBizType(1);
    row->setBizKey("item-" + std::to_string(i));
    row->setSubject("Invitation " + std::to_string(i));
    row->setSender(bob());
    row->setFrom(bob());
    row->setBizExtension("{\"calendar\":{}}");
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row));
}

kvm::calendar::CalendarSessionEnvironment listEnvironment(const std::shared_ptr<acd::Model>& source) {
    kvm::calendar::CalendarSessionEnvironment env;
    env.services = fake->services();
    env.children = [source](const WANSession&) {
        return std::pair<std::shared_ptr<acd::Model>, std::shared_ptr<void>>{source, nullptr};
    };
    env.readMail = [](const QString& bizKey, const QString&) {
        return WANMail(mailRow("card-" + bizKey.toStdString(), 1, 1000));
    };
    env.toast = [](const QString&) {};
    env.openSession = [](const WANSession&) {};
    env.makeContactCard = [](const QString&, const QString&) { return nullptr; };
    return env;
}

// What one turn of the program's event loop does: the pending events, then
// the objects released meanwhile (the cards leaving the band), which
// `processEvents` alone leaves for a loop this program never enters.
void pump() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From the top to the end, a screen at a time, each painted (and handed to
// `eachScreen`); the view is left at its end.
template <typename Scrolled>
void scrollDown(Scrolled& view, const std::function<void()>& eachScreen = {}) {
    QScrollBar* bar = view.verticalScrollBar();
    for (int value = 0;; value += kViewportHeight) {
        bar->setValue(std::min(value, bar->maximum()));
        pump();
        view.viewport()->repaint();
        if (eachScreen) eachScreen();
        if (value >= bar->maximum()) break;
    }
}

// One pass from the top to the end and back to the top.
template <typename Scrolled>
void scrollToTheEnd(Scrolled& view) {
    scrollDown(view);
    view.verticalScrollBar()->setValue(0);
    pump();
}

// Lets the shown cards' pages load and settle.
void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::optional<double> topMiB, endMiB, topOwnMiB, endOwnMiB;
std::optional<size_t> mostCards;

void BM_InvitationListScrolledEndToEnd(benchmark::State& state) {
    std::vector<acd::ACDVariant> rows;
    for (int i = 0; i < kInvitations; ++i) rows.push_back(invitationChild(i));
    auto source = std::make_shared<acd::ManualListModel>(rows);
    kvm::calendar::KVMCalendarSessionViewController view(WANSession(), listEnvironment(source));
    view.resize(900, kViewportHeight);
    view.show();
    settle(3000);
    topMiB = quenrak::bench::treePss(0).kib / 1024.0;
    topOwnMiB = quenrak::bench::rollupOf(::getpid()).pss / 1024.0;
    // Warm: the engine has made and dropped cards once.
    scrollToTheEnd(view);
    size_t most = 0;
    for (auto _ : state) {
        scrollDown(view, [&] { most = std::max(most, view.liveCards().size()); });
        state.PauseTiming();
        view.verticalScrollBar()->setValue(0);
        pump();
        state.ResumeTiming();
    }
    mostCards = most;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    settle(3000);
    endMiB = quenrak::bench::treePss(0).kib / 1024.0;
    endOwnMiB = quenrak::bench::rollupOf(::getpid()).pss / 1024.0;
    state.counters["PSS_top_MiB"] = *topMiB;
    state.counters["PSS_end_MiB"] = *endMiB;
    state.counters["most_cards"] = static_cast<double>(most);
    state.counters["processes"] = quenrak::bench::treePss(0).processes;
    state.counters["widgets"] = QApplication::allWidgets().size();
    state.counters["web_views"] = view.findChildren<QWebEngineView*>().size();
    if (qEnvironmentVariableIsSet("QUENRAK_BENCH_PASSES")) {
        // How the memory grows pass after pass.
        for (int pass = 0; pass < qEnvironmentVariableIntValue("QUENRAK_BENCH_PASSES"); ++pass) {
            scrollToTheEnd(view);
            settle(1000);
            std::printf("pass %d: own %.1f MiB, tree %.1f MiB, widgets %d\n", pass,
                        quenrak::bench::rollupOf(::getpid()).pss / 1024.0, quenrak::bench::treePss(0).kib / 1024.0,
                        int(QApplication::allWidgets().size()));
            std::fflush(stdout);
        }
        malloc_trim(0);
        std::printf("after giving the heap's free pages back: own %.1f MiB, tree %.1f MiB\n",
                    quenrak::bench::rollupOf(::getpid()).pss / 1024.0, quenrak::bench::treePss(0).kib / 1024.0);
    }
}

// Rows of the cards' first height with a subject, a sender and a time line.
class PlainRowDelegate final : public QStyledItemDelegate {
public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(QColor(51, 51, 51));
        const QRect text = option.rect.adjusted(16, 12, -16, -12);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        painter->drawText(text.adjusted(0, 24, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Bob"));
        painter->drawText(text.adjusted(0, 48, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          QStringLiteral("Time: 2017-3-5  9:00 ~ 10:30"));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {900, 435}; }
};

void BM_PlainRowsScrolledEndToEnd(benchmark::State& state) {
    QStringList subjects;
    for (int i = 0; i < kInvitations; ++i) subjects << QStringLiteral("Invitation %1").arg(i);
    QStringListModel model(subjects);
    QListView view;
    PlainRowDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.resize(900, kViewportHeight);
    view.show();
    QCoreApplication::processEvents();
    scrollToTheEnd(view);
    for (auto _ : state) {
        scrollDown(view);
        state.PauseTiming();
        view.verticalScrollBar()->setValue(0);
        pump();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainMailCellToPaintedBody)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_InvitationCellToPaintedBody)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PlainRowsScrolledEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InvitationListScrolledEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quenrak::bench::prepareWebViews();
    QApplication app(argc, argv);
    quenrak::bench::useBenchFont();
    bridge::mail::loadMailClassMap();
    auto pinned = invitation_fakes::pinnedUiEnv();

    // Bob's invitation: next week, two required attendees, one optional.
    invitation_fakes::FakeInvitation invitation;
    invitation.event.setStartTime(invitation_fakes::at(2017, 3, 5, 9, 0));
    invitation.event.setEndTime(invitation_fakes::at(2017, 3, 5, 10, 30));
    invitation.event.setLocation(QStringLiteral("Studio"));
    invitation.event.setOrganizerEmail(QStringLiteral("bob@quenrak.test"));
    QList<WANCalendarAttendee> people;
    for (const auto& [email, name, role] : {std::tuple{"demo@quenrak.test", "Demo", 1}, {"lin@x.test", "Lin Wei", 1},
                                            {"ann@x.test", "Ann Lee", 2}}) {
        WANMutableCalendarAttendee a;
        a.setEmail(QString::fromLatin1(email));
        a.setName(QString::fromLatin1(name));
        a.setRole(role);
        people << a;
    }
    bridge::calendar::setAttendeeList(invitation.event, people);
    invitation.calendar.setItemID(QStringLiteral("item-1"));
    fake = &invitation;

    kvm::ConversationDetailColumn::setCalendarCellMaker(
        [](kvm::ConversationDetailView::CellKind, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* {
            kvm::calendar::InvitationCellEnvironment environment;
            environment.services = fake->services();
            environment.loadAttachments = [](auto&&...) {};
            return new kvm::calendar::KVMCalendarMailDetailCellView(std::move(environment), parent);
        });

    // The stored bodies, read on the pool as the program reads them: the
    // same body for the invitation and for the plain mail of each set, and
    // one for every card of the list.
    std::map<QString, QString> stored;
    for (int set = 0; set < 2; ++set) {
        for (int biz : {0, 1}) stored[QString::fromStdString(itemIdOf(set, biz))] = bodyOf(set);
    }
    for (int i = 0; i < kInvitations; ++i) stored[QStringLiteral("card-item-%1").arg(i)] = bodyOf(i % 2);
    storedBodies = &stored;
    quenrak::bench::installStoredBodySources(kAccount, storedBodies);

    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto invitationCell = reporter.realTime("BM_InvitationCellToPaintedBody");
    const auto mailCell = reporter.realTime("BM_PlainMailCellToPaintedBody");
    if (invitationCell && mailCell) {
        std::printf("Bob's invitation to its painted body, warm: invitation cell %.1f ms, plain mail cell %.1f ms, "
                    "ratio %.2f (goal: at most 1.3)\n",
                    *invitationCell, *mailCell, *invitationCell / *mailCell);
    }
    const auto list = reporter.realTime("BM_InvitationListScrolledEndToEnd");
    const auto plain = reporter.realTime("BM_PlainRowsScrolledEndToEnd");
    if (list && plain) {
        std::printf("%d invitations scrolled end to end: cards %.0f ms, plain painted rows %.0f ms, ratio %.1f; "
                    "at most %zu cards alive\n",
                    kInvitations, *list, *plain, *list / *plain, mostCards.value_or(0));
    }
    if (topMiB && endMiB) {
        std::printf("PSS of the process and its web engine: %.1f MiB at the top, %.1f MiB at the end, %.1f MiB more "
                    "(goal: under 60)\n",
                    *topMiB, *endMiB, *endMiB - *topMiB);
        std::printf("  of which this process: %.1f MiB at the top, %.1f MiB at the end\n", topOwnMiB.value_or(0),
                    endOwnMiB.value_or(0));
    }
    benchmark::Shutdown();
    kvm::ConversationDetailColumn::setCalendarCellMaker({});
    zorvel::readerSchemeHandler().setMailSource(nullptr);
    kvm::setMailDetailSources({});
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
