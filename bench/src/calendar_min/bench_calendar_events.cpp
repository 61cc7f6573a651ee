// Reading 10,000 calendar events: through the generated rows with the row
// cache off (every row built, its five BLOB columns decoded by their
// getters) next to a raw prepared statement that reads the same columns and
// parses the same five BLOBs as event messages. The raw reader stops at the
// messages, while the getters hand out rows (the two local times, the rule
// and the attendees, each with its stored values): a second raw reader goes
// on to build those rows too, and its figure shows what the generated rows
// cost beyond that same work. The writer connection is the one whose row
// cache is off, so the cold readers run there. A reader connection always
// caches: asked not to look rows up, it still keeps each row it builds and
// lets the oldest of its 1,000 go, and that figure is printed beside the
// goal. Warm reads through the row cache are measured on a 500-row window,
// which the cache holds whole, next to the raw reader on the same window.
// Every read and write runs on a database queue while the calling thread
// waits, so each benchmark uses real time: counted in the caller's CPU,
// a minimum time of 2 s took minutes.
// The repetitions of the seven take turns in a random order and each ratio
// is taken of the medians: run one after the other, a change of load on a
// shared machine fell on one side of a ratio alone.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CalendarEvent.pb.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "local_time.h"

namespace {

constexpr int kEvents = 10000;
constexpr const char* kAll = "SELECT * FROM CalendarEvent";
constexpr const char* kWindow = "SELECT * FROM CalendarEvent ORDER BY rid LIMIT 500";

std::string benchDir() { return (std::filesystem::temp_directory_path() / "quenrak_bench_calendar").string(); }

std::shared_ptr<wan::MutableLocalTime> localTime(int day, int hour) {
    auto t = std::make_shared<wan::MutableLocalTime>();
    t->setYear(2026);
    t->setMonth(6);
    t->setDay(day);
    t->setHour(hour);
    return t;
}

std::shared_ptr<gem::Context> filledDatabase() {
    static const auto context = [] {
        std::filesystem::create_directories(benchDir());
        auto c = quenrak::bench::freshMailCommonDatabase(
            benchDir() + "/events.sqlite", "bench@example.com",
            [](const std::shared_ptr<gem::Context>& ctx) {
                wan::Calendar::registerClass(ctx);
                wan::CalendarEvent::registerClass(ctx);
                wan::CalendarRecurrence::registerClass(ctx);
                wan::CalendarAttendee::registerClass(ctx);
                wan::LocalTime::registerClass(ctx);
            },
            [](const std::shared_ptr<gem::Context>& ctx, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
                wan::Calendar::setupTable(ctx, rw);
                wan::CalendarEvent::setupTable(ctx, rw);
                wan::CalendarRecurrence::setupTable(ctx, rw);
                wan::CalendarAttendee::setupTable(ctx, rw);
                wan::LocalTime::setupTable(ctx, rw);
            });
        c->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            for (int i = 0; i < kEvents; ++i) {
                auto e = std::make_shared<wan::MutableCalendarEvent>(c);
                e->setSubject("Event " + std::to_string(i));
                e->setBody("<p>An agenda of some length for the meeting.</p>");
                e->setLocation("Room " + std::to_string(i % 40));
                e->setOrganizerEmail("organizer@example.com");
                e->setOrganizerName("Organizer");
                e->setStartTime(1780306200 + i * 3600LL);
                e->setEndTime(1780309800 + i * 3600LL);
                e->setStartTZID("Asia/Shanghai");
                e->setEndTZID("Asia/Shanghai");
                e->setAlarm(900);
                e->setDtStart(localTime(1 + i % 28, 9));
                e->setDtEnd(localTime(1 + i % 28, 10));
                e->setExceptionDateList({1781515800, 1782120600, 1782725400});
                auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
                rule->setFreq(1);
                rule->setInterval(1);
                rule->setByDayListOfWeek({1, 3});
                rule->setDurationInSecond(3600);
                e->setRecurrenceRule(rule);
                std::vector<std::shared_ptr<wan::CalendarAttendee>> attendees;
                for (int a = 0; a < 4; ++a) {
                    auto at = std::make_shared<wan::MutableCalendarAttendee>();
                    at->setEmail("person" + std::to_string(a) + "@example.com");
                    at->setName("Person " + std::to_string(a));
                    at->setRole(1);
                    at->setStatus(a % 3);
                    attendees.push_back(at);
                }
                e->setAttendeeList(std::move(attendees));
                e->insertObject(rw);
            }
        });
        return c;
    }();
    return context;
}

enum class On { Reader, Writer };

// Runs `fn` on a reader connection, or on the writer (inside a transaction
// that changes nothing).
template <typename Fn>
void onConnection(const std::shared_ptr<gem::Context>& context, On on, Fn&& fn) {
    if (on == On::Writer) {
        context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { fn(c); });
    } else {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { fn(c); });
    }
}

// Builds every row and asks for its five BLOB columns.
size_t readGenerated(const std::shared_ptr<gem::Context>& context, On on, const char* sql, bool useCache) {
    size_t touched = 0;
    onConnection(context, on, [&](const auto& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        while (query->next()) {
            auto row = wan::CalendarEvent::objectFromQuery(query, 0, useCache);
            touched += (row->dtStart() ? 1 : 0) + (row->dtEnd() ? 1 : 0) + row->exceptionDateList().size() +
                       (row->recurrenceRule() ? 1 : 0) + row->attendeeList().size();
        }
    });
    return touched;
}

// The same columns with a hand-written statement loop: integers and texts
// copied out, each of the five BLOBs parsed as an event message.
struct RawEvent {
    int64_t integers[13];
    std::string texts[6];
    wan::CalendarEventMessage blobs[5];
};

// The current row of a raw read: its integers, texts and parsed BLOBs.
RawEvent rawEventAt(sqlite3_stmt* s) {
    static const int integerColumns[11] = {0, 1, 2, 3, 5, 6, 10, 11, 20, 21, 22};
    static const int textColumns[6] = {4, 7, 8, 9, 14, 15};
    static const int blobColumns[5] = {12, 13, 17, 18, 19};
    RawEvent row;
    for (int i = 0; i < 11; ++i) row.integers[i] = sqlite3_column_int64(s, integerColumns[i]);
    for (int i = 0; i < 6; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, textColumns[i]));
        row.texts[i].assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, textColumns[i])));
    }
    for (int i = 0; i < 5; ++i) {
        row.blobs[i].ParseFromArray(sqlite3_column_blob(s, blobColumns[i]), sqlite3_column_bytes(s, blobColumns[i]));
    }
    return row;
}

size_t readRaw(const std::shared_ptr<gem::Context>& context, On on, const char* sql) {
    size_t touched = 0;
    onConnection(context, on, [&](const auto& c) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c->handle(), sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            RawEvent row = rawEventAt(s);
            touched += (row.blobs[0].has_dtstart() ? 1 : 0) + (row.blobs[1].has_dtend() ? 1 : 0) +
                       static_cast<size_t>(row.blobs[2].exceptiondatelist_size()) +
                       (row.blobs[3].has_recurrencerule() ? 1 : 0) + static_cast<size_t>(row.blobs[4].attendeelist_size());
        }
        sqlite3_finalize(s);
    });
    return touched;
}

// The raw reader again, going on to build from the parsed messages the
// rows the getters hand out and the date list: the generated read's work,
// less what the generated rows add (the event row and its values, the
// copies of the BLOBs kept for a later decode, the decode's lock).
size_t readRawRows(const std::shared_ptr<gem::Context>& context, On on, const char* sql) {
    size_t touched = 0;
    onConnection(context, on, [&](const auto& c) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c->handle(), sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            RawEvent row = rawEventAt(s);
            auto dtStart = row.blobs[0].has_dtstart()
                               ? wan::LocalTime::fromMessage(std::move(*row.blobs[0].mutable_dtstart()))
                               : nullptr;
            auto dtEnd =
                row.blobs[1].has_dtend() ? wan::LocalTime::fromMessage(std::move(*row.blobs[1].mutable_dtend())) : nullptr;
            const std::vector<int64_t> dates(row.blobs[2].exceptiondatelist().begin(),
                                             row.blobs[2].exceptiondatelist().end());
            auto rule = row.blobs[3].has_recurrencerule()
                            ? wan::CalendarRecurrence::fromMessage(std::move(*row.blobs[3].mutable_recurrencerule()))
                            : nullptr;
            std::vector<std::shared_ptr<wan::CalendarAttendee>> attendees;
            attendees.reserve(static_cast<size_t>(row.blobs[4].attendeelist_size()));
            for (auto& element : *row.blobs[4].mutable_attendeelist()) {
                attendees.push_back(wan::CalendarAttendee::fromMessage(std::move(element)));
            }
            touched += (dtStart ? 1 : 0) + (dtEnd ? 1 : 0) + dates.size() + (rule ? 1 : 0) + attendees.size();
        }
        sqlite3_finalize(s);
    });
    return touched;
}

// Times `read` over the filled database and reports how many values it
// touched.
template <typename Read>
void timeReads(benchmark::State& state, Read read) {
    auto context = filledDatabase();
    size_t touched = 0;
    for (auto _ : state) touched = read(context);
    state.counters["values"] = static_cast<double>(touched);
}

void BM_Read10k_Generated(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readGenerated(c, On::Writer, kAll, false); });
}
BENCHMARK(BM_Read10k_Generated)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

void BM_Read10k_RawParsed(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readRaw(c, On::Writer, kAll); });
}
BENCHMARK(BM_Read10k_RawParsed)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

void BM_Read10k_RawRows(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readRawRows(c, On::Writer, kAll); });
}
BENCHMARK(BM_Read10k_RawRows)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

void BM_Read10k_ReaderNoLookUp(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readGenerated(c, On::Reader, kAll, false); });
}
BENCHMARK(BM_Read10k_ReaderNoLookUp)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

void BM_Read10k_ReaderRawParsed(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readRaw(c, On::Reader, kAll); });
}
BENCHMARK(BM_Read10k_ReaderRawParsed)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

void BM_Read500_WarmCache(benchmark::State& state) {
    readGenerated(filledDatabase(), On::Reader, kWindow, true);  // fills the cache
    timeReads(state, [](const auto& c) { return readGenerated(c, On::Reader, kWindow, true); });
}
BENCHMARK(BM_Read500_WarmCache)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->UseRealTime();

void BM_Read500_RawParsed(benchmark::State& state) {
    timeReads(state, [](const auto& c) { return readRaw(c, On::Reader, kWindow); });
}
BENCHMARK(BM_Read500_RawParsed)->Unit(benchmark::kMicrosecond)->MinTime(0.3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    filledDatabase();  // the rows are written before any timing
    // Defaults that the command line may override (later flags win).
    quenrak::bench::initializeInterleaved(argc, argv, 9);
    quenrak::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_Read10k_Generated", "BM_Read10k_RawParsed",
                              "read of 10,000 events, generated rows without cache / raw statements parsing the BLOBs",
                              "at most 1.5", "ms");
    reporter.printMedianRatio("BM_Read10k_Generated", "BM_Read10k_RawRows",
                              "read of 10,000 events, generated rows without cache / raw statements building the same "
                              "rows from the parsed BLOBs",
                              nullptr, "ms");
    reporter.printMedianRatio("BM_Read10k_ReaderNoLookUp", "BM_Read10k_ReaderRawParsed",
                              "read of 10,000 events on a reader, no look-ups but every row kept / raw statements",
                              nullptr, "ms");
    reporter.printMedianRatio("BM_Read500_WarmCache", "BM_Read500_RawParsed",
                              "read of 500 events, warm row cache / raw statements parsing the BLOBs", nullptr, "us");
    benchmark::Shutdown();
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
