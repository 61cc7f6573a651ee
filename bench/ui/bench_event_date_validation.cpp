// The event editor's date block checking 1,000 proposed start and end
// times (each proposal moves the start or the end and rewrites the summary
// line), beside a loop of the same date arithmetic on plain QDateTime
// values, in the same run. Goal: under 3x of the baseline.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QLocale>
#include <cstdio>

#include "UI/Calendar/Editor/event_date_model.h"
#include "bench/support/recording_reporter.h"

namespace {

// A multiple of four, so each of the four pickers gets 250 proposals per pass. The summary text in
// main spells out "1,000" by itself and has to be changed together with this value.
constexpr int kProposals = 1000;

// Derives the proposal from the index alone, so both benchmarks see the same sequence. The day
// stays within 1 to 28 March; 7 and 13 share no factor with 24 and 60, so the hours and minutes
// run through all their values. For i = 5 it gives 6 March, 35 % 24 = 11 and 65 % 60 = 5, thus
// 11:05.
QDateTime proposalAt(int i) {
    return QDateTime(QDate(2024, 3, 1).addDays(i % 28), QTime((i * 7) % 24, (i * 13) % 60), Qt::LocalTime);
}

void BM_DateBlockValidatesProposals(benchmark::State& state) {
    kvm::EventDateModel model;
    model.setupForNewEvent(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::LocalTime),
                           QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::LocalTime));
    using Picker = kvm::EventDateModel::Picker;
    // The order matters: even indexes move the start and odd ones the end, and the i % 4 branches
    // of the plain loop follow the same order.
    const Picker pickers[] = {Picker::StartTime, Picker::EndTime, Picker::StartDay, Picker::EndDay};
    for (auto _ : state) {
        int accepted = 0;
        for (int i = 0; i < kProposals; ++i) accepted += model.propose(pickers[i % 4], proposalAt(i)) ? 1 : 0;
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kProposals);
}

// The same arithmetic by hand: combine day and time, keep the length,
// compare with the start, write the line.
void BM_PlainDateArithmetic(benchmark::State& state) {
    // Both values live outside the timed loop, as the model does above, so each pass goes on from
    // the times the last one left.
    QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::LocalTime);
    QDateTime end = start.addSecs(3600);
    const QLocale c = QLocale::c();
    for (auto _ : state) {
        int accepted = 0;
        for (int i = 0; i < kProposals; ++i) {
            const QDateTime proposed = proposalAt(i);
            // Has to be read before the start moves, because the end is then set again from it.
            // From 9:00 to 10:00, proposal 0 (0:00) moves the start to 0:00 and the end to 1:00.
            const qint64 length = start.secsTo(end);
            if (i % 2 == 0) {
                start = QDateTime(i % 4 == 0 ? start.date() : proposed.date(),
                                  i % 4 == 0 ? QTime(proposed.time().hour(), proposed.time().minute()) : start.time(),
                                  Qt::LocalTime);
                end = start.addSecs(length);
                ++accepted;
            } else {
                const QDateTime candidate(i % 4 == 1 ? end.date() : proposed.date(),
                                          i % 4 == 1 ? QTime(proposed.time().hour(), proposed.time().minute())
                                                     : end.time(),
                                          Qt::LocalTime);
                // An end before the start is refused and the old end stays; an end equal to the
                // start is accepted. So the length read in the next round is never negative.
                if (candidate >= start) {
                    end = candidate;
                    ++accepted;
                }
            }
            // Written for refused proposals too. The end carries its date only when it falls on
            // another day: "2024-3-1  9:00 ~ 10:00", but "2024-3-1  9:00 ~ 2024-3-2  8:00".
            const QString line = c.toString(start, QStringLiteral("yyyy-M-d  H:mm")) + QStringLiteral(" ~ ") +
                                 c.toString(end, start.date() == end.date() ? QStringLiteral("H:mm")
                                                                            : QStringLiteral("yyyy-M-d  H:mm"));
            benchmark::DoNotOptimize(line);
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kProposals);
}

BENCHMARK(BM_PlainDateArithmetic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DateBlockValidatesProposals)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto block = reporter.realTime("BM_DateBlockValidatesProposals");
    const auto plain = reporter.realTime("BM_PlainDateArithmetic");
    // The ratio needs both times, so nothing is printed unless both lookups give a value.
    if (block && plain) {
        std::printf("1,000 proposed dates: the date block %.0f us, the plain arithmetic %.0f us, ratio %.2f "
                    "(goal: under 3x)\n",
                    *block, *plain, *block / *plain);
    }
    benchmark::Shutdown();
    return 0;
}
