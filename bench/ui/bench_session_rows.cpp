// Painting one screen of 40 mail-list rows through the list's delegate
// (avatars, dot, sender, date, subject, summary, icons, tags, badges),
// beside a QPainter drawing only the same texts, elided, in the same fonts:
// the floor of any row drawing. Both paint into the same offscreen image.
// The delegate is measured twice: repainting rows whose answers it keeps
// (a scroll or hover), and filling them afresh (a folder just shown).
// The figures printed at the end come from the three taken in turns.
// Goal: the kept repaint at most 1.5 times the bare texts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <chrono>
#include <cstdio>
#include <functional>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "UI/Mail/Session/session_row_delegate.h"
#include "attendee.h"
#include "bench/support/painting_bench.h"
#include "bench/support/recording_reporter.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "session.h"

namespace {

constexpr int kRows = 40;
constexpr int kWidth = 360;
constexpr int kRole = Qt::UserRole + 1;

struct Screen {
    QStandardItemModel model;
    std::unique_ptr<kvm::SentMailReadProgressMonitor> monitor;
    std::unique_ptr<kvm::SessionRowDelegate> delegate;
    QImage image{kWidth, kRows * kvm::SessionRowDelegate::kRowHeight, QImage::Format_ARGB32_Premultiplied};
    // The baseline's texts, as the rows show them.
    struct Texts {
        QString sender, date, subject, summary;
    };
    std::vector<Texts> texts;
};

Screen* screen = nullptr;

std::shared_ptr<wan::Attendee> person(int i) {
    static const char* names[] = {"Olivia Park", "Ben Ortiz", "Mia Chen", "Lars Berg", "Ana Silva"};
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName(names[i % 5]);
    row->setEmail("user" + std::to_string(i % 7) + "@x.test");
    return row;
}

void makeScreen() {
    bridge::mail::loadMailClassMap();
    kvm::setFolderRidLookup([](qint32 type) -> qint64 { return 10 + type; });
    kvm::MailRulesEnvironment environment;
    environment.displayName = [](const WANAttendee& attendee) { return kvm::placeholderDisplayName(attendee); };
    environment.tagWithValue = [](const QString& value) -> std::optional<kvm::RowTag> {
        return kvm::RowTag{value, value, 0, value == "t1" ? "#3366ff" : "#33aa33"};
    };
    environment.folderDisplayName = [](quint64) { return std::optional<QString>(QStringLiteral("Inbox")); };
    environment.latestSentMail = [](const WANSession&) { return WANMail(); };
    kvm::setMailRulesEnvironment(environment);

    screen = new Screen;
    screen->monitor = std::make_unique<kvm::SentMailReadProgressMonitor>(
        [](const WANMail&, QObject*, std::function<void(double)>, std::function<void()>) {});
    screen->delegate = std::make_unique<kvm::SessionRowDelegate>(kRole);
    screen->delegate->setProgressMonitor(screen->monitor.get());
    screen->delegate->setDisplayNameMatcher([](const WANDisplayNameMaps&, QObject*, std::function<void()>) {});
    const qint64 now = kvm::date::now().toSecsSinceEpoch();
    for (int i = 0; i < kRows; ++i) {
        auto row = std::make_shared<wan::MutableSession>();
        row->setSenders({person(i), person(i + 1)});
        row->setSubject("Quarterly planning " + std::to_string(i) + ": agenda, rooms and the travel budget");
        row->setBrief("Here is the draft agenda for Thursday; please add your items before noon " + std::to_string(i));
        row->setSendDate(now - i * 5000);
        row->setMailCount(1 + i % 4);
        row->setIsRead(i % 3 == 0);
        row->setHasAttach(i % 2 == 0);
        row->setHasRedFlag(i % 5 == 0);
        row->setHasReply(i % 3 == 1);
        if (i % 4 == 0) row->setTags({"t1", "t2"});
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(WANSession(row)), kRole);
        screen->model.appendRow(item);
    }
    // The baseline draws what the rows answer.
    for (int i = 0; i < kRows; ++i) {
        const auto model = screen->delegate->modelFor(screen->model.index(i, 0));
        const kvm::SessionRowAnswers& a = model->answers();
        screen->texts.push_back({a.senderName, kvm::date::descriptionForSessionDisplay(a.sendDate), a.subject, a.brief});
    }
}

void paintDelegate() {
    QPainter painter(&screen->image);
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled;
    for (int i = 0; i < kRows; ++i) {
        option.rect = QRect(0, i * kvm::SessionRowDelegate::kRowHeight, kWidth, kvm::SessionRowDelegate::kRowHeight);
        screen->delegate->paint(&painter, option, screen->model.index(i, 0));
    }
}

void BM_DelegateRowsKept(benchmark::State& state) {
    paintDelegate();  // answers made once
    for (auto _ : state) {
        screen->image.fill(Qt::white);
        paintDelegate();
        benchmark::ClobberMemory();
    }
}

void BM_DelegateRowsFilled(benchmark::State& state) {
    for (auto _ : state) {
        screen->image.fill(Qt::white);
        screen->delegate->invalidateAll();
        paintDelegate();
        benchmark::ClobberMemory();
    }
}

void paintTexts() {
    static const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    static const QFont sender = ui.m14Font(), subject = ui.r12Font(), summary = ui.r12Font(), date = ui.l12Font();
    static const QFontMetrics senderMetrics(sender), subjectMetrics(subject), summaryMetrics(summary),
        dateMetrics(date);
    QPainter painter(&screen->image);
    for (int i = 0; i < kRows; ++i) {
        const int top = i * kvm::SessionRowDelegate::kRowHeight;
        const Screen::Texts& t = screen->texts[size_t(i)];
        painter.setFont(sender);
        painter.setPen(Qt::black);
        painter.drawText(QRect(72, top + 12, 180, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         senderMetrics.elidedText(t.sender, Qt::ElideRight, 180));
        painter.setFont(date);
        painter.drawText(QRect(280, top + 12, 64, 20), Qt::AlignRight | Qt::AlignVCenter, t.date);
        painter.setFont(subject);
        painter.drawText(QRect(72, top + 36, 238, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         subjectMetrics.elidedText(t.subject, Qt::ElideRight, 238));
        painter.setFont(summary);
        painter.drawText(QRect(72, top + 57, 272, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         summaryMetrics.elidedText(t.summary, Qt::ElideRight, 272));
    }
}

void BM_QPainterTexts(benchmark::State& state) {
    for (auto _ : state) {
        screen->image.fill(Qt::white);
        paintTexts();
        benchmark::ClobberMemory();
    }
}

// The three paintings taken in turns within each iteration, so that the
// machine's load at any moment weighs on all three alike; the ratios below
// come from these sums.
double sumTexts = 0, sumKept = 0, sumFilled = 0;
int64_t turns = 0;

double timed(const std::function<void()>& paint) {
    screen->image.fill(Qt::white);
    const auto begin = std::chrono::steady_clock::now();
    paint();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

void BM_InTurns(benchmark::State& state) {
    paintDelegate();
    for (auto _ : state) {
        sumTexts += timed(paintTexts);
        const double kept = timed(paintDelegate);
        sumKept += kept;
        sumFilled += timed([] {
            screen->delegate->invalidateAll();
            paintDelegate();
        });
        paintDelegate();  // answers kept again for the next turn
        ++turns;
        state.SetIterationTime(kept / 1e6);
    }
}

BENCHMARK(BM_QPainterTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelegateRowsKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelegateRowsFilled)->Unit(benchmark::kMicrosecond);
// A fixed number of turns: a turn paints four times but reports only the
// kept repaint, so a minimum time of that repaint alone ran about 2,500
// turns, trials included, for 50 s; the averages of 300 turns hold as
// still from one run to the next.
BENCHMARK(BM_InTurns)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = quenrak::bench::runPaintingBenchmarks(argc, argv, makeScreen, [](const quenrak::bench::RecordingReporter&) {
        if (turns > 0) {
            const double texts = sumTexts / double(turns), kept = sumKept / double(turns),
                         filled = sumFilled / double(turns);
            std::printf("40 rows through the delegate, answers kept: %.1f us, QPainter texts alone %.1f us, ratio %.2f "
                        "(goal: at most 1.5)\n",
                        kept, texts, kept / texts);
            std::printf("40 rows through the delegate, answers filled: %.1f us, QPainter texts alone %.1f us, "
                        "ratio %.2f\n",
                        filled, texts, filled / texts);
        }
    });
    delete screen;
    return status;
}
