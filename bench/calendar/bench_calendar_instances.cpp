// Expanding 1,000 recurring events (daily, weekly on three days, monthly on
// the last Friday, in Berlin, New York and Shanghai) over March 2025,
// against a plain loop that inserts the same rows, taken from the first
// expansion, with one prepared statement; each in one transaction. And a
// month view of 5,000 occurrences, from ResetRange until its items are
// installed on "main", against the raw range query of the same month.
// Every read and write runs on a database queue while the calling thread
// waits, so each benchmark uses real time: counted in the caller's CPU,
// a minimum time of 2 s took minutes.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timezone_provider.h"
#include "acd/list_model.h"
#include "account.h"
#include "account_config.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar/service/calendar_persistent_service.h"
#include "calendar/view/calendar_data_view.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "folder.h"
#include "local_time.h"
#include "platform/linux/main_loop.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace {

constexpr int kSeries = 1000;
constexpr int kViewEvents = 5000;
constexpr const char* kEmail = "bench-calendar@example.com";

// Pins the system zone to the one march(), april() and marchSet() use, so the results don't change
// with the zone of the machine. main installs it before the fixture is built.
class ShanghaiZone final : public zorvel_gen::PlatformTimezoneProvider {
public:
    std::string CurrentSystemTimeZoneID() override { return "Asia/Shanghai"; }
};

std::string benchDir() { return (std::filesystem::temp_directory_path() / "quenrak_bench_calendar_instances").string(); }

// With april(), bounds the month as a half-open range in Shanghai time: it begins at 16:00 UTC on
// 28 February and spans 31 * 86400 = 2,678,400 seconds.
int64_t march() { return zorvel::DateTime(2025, 3, 1, 0, 0, 0, "Asia/Shanghai").secSince1970(); }
int64_t april() { return zorvel::DateTime(2025, 4, 1, 0, 0, 0, "Asia/Shanghai").secSince1970(); }

// Shared by the benchmarks. The expansion fills rows and the plain insert replays them, so the
// expansion has to run first; the order of the BENCHMARK lines gives that.
struct Fixture {
    std::shared_ptr<gem::Context> context;
    std::vector<std::shared_ptr<wan::Calendar>> calendars;
    // The rows of one expansion: start, end, folder, calendar, event.
    std::vector<std::array<int64_t, 5>> rows;
};

Fixture& fixture() {
    // The function-local static runs this lambda once, on the first call, and later calls get the
    // same database and calendars.
    static Fixture f = [] {
        Fixture made;
        std::filesystem::create_directories(benchDir());
        made.context = quenrak::bench::freshMailCommonDatabase(
            benchDir() + "/calendar.sqlite", kEmail,
            // The calendar tables as a user database holds them, with the
            // calendar kit's own indexes and triggers.
            [](const std::shared_ptr<gem::Context>& ctx) { wan::CalendarPersistentService().RegisterTables(ctx); },
            [](const std::shared_ptr<gem::Context>& ctx, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
                wan::CalendarPersistentService().SetupTables(ctx, rw);
            });
        static const char* const zones[] = {"Europe/Berlin", "America/New_York", "Asia/Shanghai"};
        // The call waits for the queue, which the by-reference capture of the local needs: made
        // must be complete before it is returned.
        made.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            for (int i = 0; i < kSeries; ++i) {
                auto calendar = std::make_shared<wan::MutableCalendar>(made.context);
                calendar->setIsRecurrent(true);
                // Inserted before its event is made, because the event stores the calendar's rid.
                calendar->insertObject(rw);
                auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
                rule->setDurationInSecond(3600);
                // The same i % 3 picks the zone below, so rule and zone go in pairs: 334 daily
                // series in Berlin, 333 weekly in New York and 333 monthly in Shanghai.
                switch (i % 3) {
                    case 0: rule->setFreq(0); break;
                    case 1:
                        rule->setFreq(1);
                        rule->setByDayListOfWeek({1, 3, 5});
                        break;
                    default:
                        rule->setFreq(2);
                        rule->setByDayListOfWeek({wan::WeekdayCode(5, -1)});
                        break;
                }
                const std::string zone = zones[i % 3];
                auto event = std::make_shared<wan::MutableCalendarEvent>(made.context);
                event->setCalendarRID(calendar->rid());
                event->setStartTZID(zone);
                // Starts are spread over 1 to 28 January and 8:00 to 17:00, local to the series'
                // zone: i = 29 gives 2 January, 17:00, in Shanghai. Every series has thus begun
                // before March, and the month holds the clock changes of both New York (9 March)
                // and Berlin (30 March), so expansion has to handle them.
                event->setStartTime(zorvel::DateTime(2025, 1, 1 + i % 28, 8 + i % 10, 0, 0, zone).secSince1970());
                event->setEndTime(event->startTime() + 3600);
                event->setSubject("Series " + std::to_string(i));
                event->setRecurrenceRule(rule);
                event->insertObject(rw);
                made.calendars.push_back(calendar);
            }
        });
        return made;
    }();
    return f;
}

// The start has to be midnight in the zone named beside it; march() is computed in that same zone.
wan::MonthSet marchSet() {
    wan::MonthSet months;
    months.zone = "Asia/Shanghai";
    months.starts = {march()};
    return months;
}

// Runs on the caller's connection, so the delete belongs to the caller's transaction. Both the
// expansion and the plain insert call it inside their timed loops, which puts its cost on both
// sides of the ratio.
void clearInstances(const std::shared_ptr<gem::ReadWriteConnection>& rw) {
    sqlite3_exec(rw->handle(), "DELETE FROM CalendarInstance", nullptr, nullptr, nullptr);
}

void BM_Expand1000SeriesOverMarch(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            clearInstances(rw);
            for (const auto& calendar : f.calendars) wan::CalendarInstanceBuilder::expandCalendar(rw, calendar, marchSet());
        });
    }
    // Outside the timed loop, this saves what the last iteration wrote. The library may call the
    // function several times while it settles on an iteration count, hence the clear: without it
    // the rows of each call would pile up.
    f.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        f.rows.clear();
        // Ordering by rid lets the baseline insert in the order the rows were numbered, and the
        // five columns match its five parameters in sequence.
        auto query = gem::SQLQuery::prepare(
            c, "SELECT startTime, endTime, folderRID, calendarRID, eventRID FROM CalendarInstance ORDER BY rid", false);
        while (query->next()) {
            f.rows.push_back({query->int64ValueAtIndex(0), query->int64ValueAtIndex(1), query->int64ValueAtIndex(2),
                              query->int64ValueAtIndex(3), query->int64ValueAtIndex(4)});
        }
    });
    state.counters["rows"] = static_cast<double>(f.rows.size());
}
BENCHMARK(BM_Expand1000SeriesOverMarch)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_InsertTheSameRowsPlainly(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            clearInstances(rw);
            sqlite3_stmt* insert = nullptr;
            // notificationId is a literal, which leaves five parameters for the five values of a
            // saved row. Preparing happens once per iteration and is part of the baseline.
            sqlite3_prepare_v2(rw->handle(),
                               "INSERT INTO CalendarInstance (startTime, endTime, notificationId, folderRID, "
                               "calendarRID, eventRID) VALUES (?, ?, '', ?, ?, ?)",
                               -1, &insert, nullptr);
            for (const auto& row : f.rows) {
                // SQLite numbers parameters from 1 and the array counts from 0, so the start time,
                // row[0], binds to parameter 1.
                for (int i = 0; i < 5; ++i) sqlite3_bind_int64(insert, i + 1, row[static_cast<size_t>(i)]);
                sqlite3_step(insert);
                // A stepped statement must be reset before it can take new bindings for the next
                // row.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        });
    }
    state.counters["rows"] = static_cast<double>(f.rows.size());
}
BENCHMARK(BM_InsertTheSameRowsPlainly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// ---- the month view

struct ListSource final : wan::CalendarDataViewSource {
    std::shared_ptr<acd::ListModel> model;
    // Answers at once, on the calling thread, with no system events, so the view's items come from
    // the list model alone.
    void GetSystemInstanceInRange(int64_t, int64_t, const std::set<int64_t>&,
                                  std::function<void(const wan::SystemEventInstances&)> callback) override {
        callback({});
    }
    std::shared_ptr<acd::Model> GetInstanceModel() override { return model; }
    std::shared_ptr<wan::Folder> GetFolderForSystemCalendar(const std::string&) override { return nullptr; }
    void UpdateFilteredFolder(const std::set<std::string>&) override {}
};

// Counts the view's change notices. Waiters compare the count with an earlier value instead of
// clearing a flag; it is atomic, so it can be read and raised from different threads.
struct Installed final : zorvel_gen::BaseCallback {
    std::atomic<int> calls{0};
    void call() override { ++calls; }
};

struct MonthView {
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
    std::shared_ptr<Installed> installed = std::make_shared<Installed>();
    std::shared_ptr<wan::CalendarDataView> view;
};

// Replaces the expansion's rows in the shared database, and the expansion benchmarks clear the
// table in turn, so they have to run before the first call here.
MonthView& monthView() {
    static MonthView v = [] {
        MonthView made;
        auto& f = fixture();
        // 5,000 single events of March, one occurrence each.
        std::vector<acd::ACDVariant> rows;
        f.context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            clearInstances(rw);
            auto calendar = std::make_shared<wan::MutableCalendar>(f.context);
            calendar->insertObject(rw);
            for (int i = 0; i < kViewEvents; ++i) {
                auto event = std::make_shared<wan::MutableCalendarEvent>(f.context);
                event->setCalendarRID(calendar->rid());
                // Spreads the events over 31 days and 20 half-hour slots: i = 45 gives day offset
                // 14 and slot 5, which is 15 March at 02:30. The latest one ends at 10:00 on 31
                // March, so all 5,000 lie inside the month.
                event->setStartTime(march() + (i % 31) * 86400 + (i % 20) * 1800);
                event->setEndTime(event->startTime() + 1800);
                event->setSubject("Event " + std::to_string(i));
                event->insertObject(rw);
                auto row = std::make_shared<wan::MutableCalendarInstance>(f.context);
                row->setStartTime(event->startTime());
                row->setEndTime(event->endTime());
                row->setEventRID(event->rid());
                row->setCalendarRID(calendar->rid());
                row->insertObject(rw);
                // The list gets the same row objects that were just inserted, so the view and the
                // raw query work on equal data.
                rows.emplace_back(std::static_pointer_cast<acd::IACDKV>(row));
            }
        });
        made.source->model = std::make_shared<acd::ListModel>(rows);
        auto account = std::make_shared<wan::MutableAccount>();
        account->setEmail(kEmail);
        // Registered under the account's email before the user and view are built on that account;
        // main removes it by the same key.
        wan::SDKContext::sharedInstance()->SetDataContext(kEmail, f.context);
        auto user = std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
        auto work = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()->CreateThread(
            "CalendarServiceBG", zorvel_gen::ThreadType::SERIAL);
        made.view = std::make_shared<wan::CalendarDataView>(user, march(), april(), work);
        // Set before the source, so that a notice caused by attaching the source is counted and
        // can end the wait below.
        made.view->SetDataChangeListener(made.installed);
        made.view->set_source(made.source);
        // Runs the main loop until the first load has arrived, or 60 seconds pass, to keep that
        // load out of the timed loop.
        zorvel::platform::MainLoop::instance()->runUntil([&] { return made.installed->calls > 0; },
                                                         std::chrono::seconds(60));
        return made;
    }();
    return v;
}

void BM_MonthViewFromResetRangeToItemsOnMain(benchmark::State& state) {
    auto& v = monthView();
    for (auto _ : state) {
        // Read before ResetRange: a notice that came during the call would otherwise be counted as
        // old, and the wait would go on for another one.
        const int before = v.installed->calls;
        v.view->ResetRange(march(), april());
        zorvel::platform::MainLoop::instance()->runUntil([&] { return v.installed->calls > before; },
                                                         std::chrono::seconds(60));
    }
    state.counters["items"] = static_cast<double>(v.view->instances().size());
}
BENCHMARK(BM_MonthViewFromResetRangeToItemsOnMain)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_RawRangeQueryOfTheMonth(benchmark::State& state) {
    auto& f = fixture();
    // Makes sure the table holds the 5,000 single events, also when a filter selects this
    // benchmark alone. The call sits outside the timed loop.
    monthView();
    size_t rows = 0;
    for (auto _ : state) {
        // The first condition finds rows that overlap the month, including ones that began
        // earlier. The second adds a row of zero length at the month's first second, whose end is
        // not greater than the bound. Hence march() is bound twice, around april().
        f.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = wan::CalendarInstance::queryWithCondition(
                "(endTime > ? AND startTime < ?) OR startTime == ? ORDER by startTime", c, false);
            query->bind(march());
            query->bind(april());
            query->bind(march());
            // Building the row objects is part of the timed work, not just stepping through the
            // query.
            rows = wan::CalendarInstance::objectsFromQuery(query).size();
        });
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawRangeQueryOfTheMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider = std::make_shared<ShanghaiZone>();
    fixture();  // the events are written before any timing
    benchmark::Initialize(&argc, argv);
    // Keyed by function name because the library adds the minimum time and real-time settings to
    // the full benchmark names, which the plain names below would not match.
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_Expand1000SeriesOverMarch", "BM_InsertTheSameRowsPlainly",
                                "expansion of 1,000 series over March / inserting the same rows plainly", "at most 3");
    reporter.printRealTimeRatio("BM_MonthViewFromResetRangeToItemsOnMain", "BM_RawRangeQueryOfTheMonth",
                                "month view of 5,000 occurrences, ResetRange to items on main / the raw range query",
                                "the view under 30 ms");
    // The view sits in a static that would last until after main returns, so it is dropped here,
    // while its data context is still registered and the database folder exists.
    monthView().view.reset();
    wan::SDKContext::sharedInstance()->RemoveDataContext(kEmail);
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
