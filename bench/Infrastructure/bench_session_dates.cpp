// The session list's row time for 10,000 dates, against the baseline of
// one ICU formatter made once and reused for the same dates: what the
// day test, the table lookup of the pattern and the formatter cache cost.
// Most of the dates lie in the year before, whose rows also carry the
// year; a second baseline formats each date with the reused formatter of
// the pattern its row takes, the same formatting work as the rows.
#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>
#include <QTimeZone>
#include <vector>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "Infrastructure/Category/ui_env.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr int kDates = 10000;

std::vector<QDateTime> dates() {
    std::vector<QDateTime> out;
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), QTimeZone("Asia/Shanghai"));
    // Most rows are older than a week, as in a full folder.
    for (int i = 0; i < kDates; ++i) out.push_back(start.addSecs(-static_cast<qint64>(i) * 3571).toUTC());
    return out;
}

void BM_ReusedIcuFormatter(benchmark::State& state) {
    const std::vector<QDateTime> all = dates();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("MMM d"), icu::Locale("en"), status);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    for (auto _ : state) {
        for (const QDateTime& d : all) {
            icu::UnicodeString text;
            format.format(static_cast<UDate>(d.toMSecsSinceEpoch()), text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_ReusedIcuFormatter);

void BM_ReusedIcuFormatterPerPattern(benchmark::State& state) {
    const std::vector<QDateTime> all = dates();
    const qint64 thisYear = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat monthDay(icu::UnicodeString("MMM d"), icu::Locale("en"), status);
    icu::SimpleDateFormat fullDate(icu::UnicodeString("MMM d, yyyy"), icu::Locale("en"), status);
    monthDay.adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    fullDate.adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    for (auto _ : state) {
        for (const QDateTime& d : all) {
            icu::UnicodeString text;
            const qint64 ms = d.toMSecsSinceEpoch();
            (ms >= thisYear ? monthDay : fullDate).format(static_cast<UDate>(ms), text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_ReusedIcuFormatterPerPattern);

void BM_DescriptionForSessionDisplay(benchmark::State& state) {
    const std::vector<QDateTime> all = dates();
    for (auto _ : state) {
        for (const QDateTime& d : all) benchmark::DoNotOptimize(kvm::date::descriptionForSessionDisplay(d));
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_DescriptionForSessionDisplay);

}  // namespace

int main(int argc, char** argv) {
    kvm::UiEnv env;
    const QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(9, 0), QTimeZone("Asia/Shanghai")).toUTC();
    env.now = [now] { return now; };
    env.zone = "Asia/Shanghai";
    env.languages = {"en"};
    env.regionLocale = "en_US";
    kvm::setUiEnv(env);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_DescriptionForSessionDisplay", "BM_ReusedIcuFormatter",
                                "descriptionForSessionDisplay x 10,000 / one reused ICU formatter", "<= 1.5");
    reporter.printRealTimeRatio("BM_DescriptionForSessionDisplay", "BM_ReusedIcuFormatterPerPattern",
                                "descriptionForSessionDisplay x 10,000 / a reused ICU formatter per row pattern",
                                "<= 1.5");
    benchmark::Shutdown();
    return 0;
}
