// The database layer against raw sqlite3 prepared statements doing the same
// work in the same run: a bulk insert of 10,000 mail-like rows (20 columns, 2
// protobuf BLOBs) in one transaction, point reads (hot: the same row again,
// served by the row cache; cold: rows spread over 100,000), and 50- and
// 500-row window queries over 100,000 rows. A point read is measured as a
// waiting read on one connection, as the table model's lookup through the
// context (which picks the connection), and inside a job already on the
// connection's queue (no hand-over); the hand-over alone is an empty waiting
// read. After the benchmarks each Gem_* figure is printed as a ratio to its
// Raw_* baseline (medians when run with --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gem/context.h"
#include "gem/engine.h"
#include "mail.h"

namespace {

namespace fs = std::filesystem;
// The point reads draw their rids from 1 to kRows, so the range they ask for follows the size of
// the big fixture.
constexpr int kRows = 100000;
// Folder numbers run from 1 to 4. Over rids 1 to 100,000 that puts 25,000 rows in each folder, far
// more than the largest window of 500.
constexpr int kFolders = 4;
// Shared by both window benchmarks so that they run the same condition. The placeholders are bound
// by position, the folder first and then the limit; rid breaks ties in sendDate and makes the
// order total.
const char* const kWindow = "folderRID = ? ORDER BY sendDate DESC, rid LIMIT ?";

// The static is set on the first call, so the directory is created once and later calls return the
// same path. The process id keeps two runs at the same time out of each other's files.
std::string benchDir() {
    static const std::string dir = [] {
        auto path = fs::temp_directory_path() / ("gem-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return dir;
}

// The values depend on i alone, so both sides store the same content for the same number. For i =
// 5: priority 0, flagType 1, session-1, folder 2, not read and without attachment.
void fill(gemtest::MutableMail& mail, int64_t i) {
    mail.setItemID("item-" + std::to_string(i));
    mail.setLocalID("local-" + std::to_string(i));
    mail.setSubject("Subject of mail number " + std::to_string(i));
    // The product is reduced before the base is added: i = 3000 gives 111000 % 100000 = 11000, so
    // 1700011000. Dates therefore wrap around within a span of 100,000 and do not simply follow
    // the insertion order, which leaves the window query's ORDER BY something to sort.
    mail.setSendDate(1700000000 + i * 37 % 100000);
    mail.setIsRead(i % 3 == 0);
    mail.setPriority(static_cast<int32_t>(i % 5));
    mail.setFlagType(static_cast<int32_t>(i % 2));
    mail.setBrief("A short preview of the body text that a list shows under the subject");
    mail.setMessageID("<" + std::to_string(i) + "@example.com>");
    mail.setSessionID("session-" + std::to_string(i / 4));
    mail.setLastVisitDate(i);
    gemtest::AttendeeMessage to;
    to.set_name("Recipient");
    to.set_email("someone" + std::to_string(i % 100) + "@example.com");
    mail.setToRecipients({to, to});
    mail.setFolderRID(static_cast<uint64_t>(1 + i % kFolders));
    mail.setContentType(0);
    mail.setTags({"inbox", "work"});
    mail.setHasAttachment(i % 7 == 0);
    mail.setMailfrom("sender@example.com");
}

// A context on a database holding `rows` mails, made once per size.
struct GemFixture {
    std::shared_ptr<gem::Context> context;
    std::string path;

    // The file's path is settled first, then the context gets its name, class, path and versions
    // before the setup call, and rows are inserted last, once the table's setup has been
    // requested. The callback captures this, so the fixture has to stay in place while it can run.
    explicit GemFixture(const std::string& name, int rows) : path(benchDir() + "/" + name + ".sqlite") {
        // Removing a file that does not exist is no error here, so a first start passes as well.
        fs::remove(path);
        context = std::make_shared<gem::Context>();
        context->setName(name);
        gemtest::Mail::registerClass(context);
        context->setDBPath(path, nullptr);
        context->setLatestVersion(1);
        context->setMinimumVersion(1);
        context->setupWithTableMigrationCB(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { gemtest::Mail::setupTable(context, c); });
        insert(rows);
    }

    // Inserts the given number of rows in a single write job. The job captures the count by
    // reference, which works because the call waits for it; zero rows gives an empty job.
    void insert(int rows) {
        context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < rows; ++i) {
                gemtest::MutableMail mail(context);
                // The rid is already set before the insert, and the content is derived from it.
                fill(mail, static_cast<int64_t>(mail.rid()));
                mail.insertObject(c);
            }
        });
    }
};

// Built on first use and then shared. Callers ask for it ahead of their timed loops, so the
// 100,000 inserts are not part of a figure.
GemFixture& bigGem() {
    static GemFixture fixture("big", kRows);
    return fixture;
}

// A raw handle: on the big database itself (reads), or on a new file with
// the same schema (inserts).
struct RawFixture {
    sqlite3* db = nullptr;
    std::string path;
    // With onBig set, the initializer calls bigGem(), so the file exists and is filled before it
    // is opened here. It also means that a static RawFixture on it finishes construction after the
    // big fixture and is destroyed before it.
    explicit RawFixture(const std::string& name, bool onBig)
        : path(onBig ? bigGem().path : benchDir() + "/" + name + ".sqlite") {
        if (!onBig) fs::remove(path);
        // Opens with the layer's own flags, so that the two sides do not differ in how the handle
        // is opened.
        sqlite3_open_v2(path.c_str(), &db, gem::kOpenFlags, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
        // The schema is the one the table class gives; the big database already has its table.
        if (!onBig) sqlite3_exec(db, gemtest::Mail::tableSchema().c_str(), nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses while a statement is still open, so each benchmark finalizes its
    // statements before the handle goes.
    ~RawFixture() { sqlite3_close(db); }
};

// Fills only the recipients of a MailMessage. Since encodeTags uses the same message type,
// readRawRow can parse either BLOB without knowing which column it is in.
std::string encodeRecipients(const gemtest::MutableMail& mail) {
    gemtest::MailMessage m;
    for (const auto& r : mail.toRecipients()) *m.add_torecipients() = r;
    return m.SerializeAsString();
}

std::string encodeTags(const gemtest::MutableMail& mail) {
    gemtest::MailMessage m;
    for (const auto& t : mail.tags()) m.add_tags(t);
    return m.SerializeAsString();
}

// The fixture starts empty, and each iteration leaves the table empty again, so the inserts never
// run into rows of an earlier iteration.
void Gem_BulkInsert10k(benchmark::State& state) {
    GemFixture fixture("bulk", 0);
    for (auto _ : state) {
        fixture.insert(10000);
        state.PauseTiming();
        // Deleting is not timed. The WHERE clause keeps SQLite from using its shortcut for
        // emptying a whole table; the raw side sends the same statement.
        fixture.context->executeReadWriteAndWait(
            [](const std::shared_ptr<gem::ReadWriteConnection>& c) { c->query("DELETE FROM Mail WHERE 1")->execute(); });
        state.ResumeTiming();
    }
}

void Raw_BulkInsert10k(benchmark::State& state) {
    // No context is created in this benchmark, so it applies the engine's configuration itself
    // before opening its handle.
    gem::configureEngine();
    RawFixture raw("rawbulk", false);
    // Keeps counting across iterations: the second one starts at rid 10001.
    int64_t rid = 0;
    for (auto _ : state) {
        // Without an explicit transaction each insert would commit on its own, and the comparison
        // would be one of commits.
        sqlite3_exec(raw.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(raw.db, gemtest::Mail::insertStatement().c_str(), -1, &q, nullptr);
        for (int i = 0; i < 10000; ++i) {
            // Going through the same object and fill() puts the cost of building a mail on both
            // sides.
            gemtest::MutableMail mail;
            fill(mail, ++rid);
            const std::string to = encodeRecipients(mail);
            const std::string tags = encodeTags(mail);
            // SQLite numbers parameters from 1, hence the increment before each use. The binds
            // must follow the column order of insertStatement(): rid is 1, the recipients are 14,
            // the tags 17 and uid is 21.
            int p = 0;
            sqlite3_bind_int64(q, ++p, rid);
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the string need not
            // outlive it.
            sqlite3_bind_text(q, ++p, mail.itemID().data(), static_cast<int>(mail.itemID().size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(q, ++p, mail.localID().data(), static_cast<int>(mail.localID().size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(q, ++p, mail.subject().data(), static_cast<int>(mail.subject().size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(q, ++p, mail.sendDate());
            sqlite3_bind_int64(q, ++p, mail.isRead());
            sqlite3_bind_int64(q, ++p, mail.isReplied());
            sqlite3_bind_int64(q, ++p, mail.priority());
            sqlite3_bind_int64(q, ++p, mail.flagType());
            sqlite3_bind_text(q, ++p, mail.brief().data(), static_cast<int>(mail.brief().size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(q, ++p, mail.messageID().data(), static_cast<int>(mail.messageID().size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(q, ++p, mail.sessionID().data(), static_cast<int>(mail.sessionID().size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(q, ++p, mail.lastVisitDate());
            // SQLITE_STATIC makes no copy: the string has to live until the step is done. Both
            // encoded strings are locals of the loop body and do; the next row binds new ones
            // before it steps.
            sqlite3_bind_blob(q, ++p, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
            sqlite3_bind_int64(q, ++p, static_cast<int64_t>(mail.folderRID()));
            sqlite3_bind_int64(q, ++p, mail.contentType());
            sqlite3_bind_blob(q, ++p, tags.data(), static_cast<int>(tags.size()), SQLITE_STATIC);
            sqlite3_bind_int64(q, ++p, mail.hasAttachment());
            sqlite3_bind_int64(q, ++p, mail.sendErrorCode());
            sqlite3_bind_text(q, ++p, mail.mailfrom().data(), static_cast<int>(mail.mailfrom().size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(q, ++p, mail.uid());
            sqlite3_step(q);
            // Makes the statement ready for the next row. A reset keeps the old bindings, but each
            // of the 21 is bound again.
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        // The commit is inside the timed part, as it belongs to the cost of a bulk insert.
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(raw.db, "DELETE FROM Mail WHERE 1", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
}

// Reads every column of the current row, as the generated reader does.
int64_t readRawRow(sqlite3_stmt* q) {
    // The sum only gives the values a use, so that the reads cannot be optimized away. Numbers,
    // text lengths and list sizes are mixed in it, and NULL adds nothing.
    int64_t sum = 0;
    for (int c = 0; c < sqlite3_column_count(q); ++c) {
        switch (sqlite3_column_type(q, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(q, c); break;
            // Copies the text into a string on purpose, since an object that owns its fields pays
            // for that copy too.
            case SQLITE_TEXT: sum += static_cast<int64_t>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, c)), sqlite3_column_bytes(q, c)).size()); break;
            case SQLITE_BLOB: {
                gemtest::MailMessage m;
                m.ParseFromArray(sqlite3_column_blob(q, c), sqlite3_column_bytes(q, c));
                sum += m.torecipients_size() + m.tags_size();
                break;
            }
            default: break;
        }
    }
    return sum;
}

void Gem_PointRead(benchmark::State& state) {
    const bool hot = state.range(0) == 1;
    auto& fixture = bigGem();
    auto connection = fixture.context->readConn();
    // A fixed seed gives each point-read benchmark the same sequence of cold rids.
    std::mt19937 random(3);
    for (auto _ : state) {
        // The remainder is 0 to 99,999, so adding 1 gives rids 1 to 100,000. Hot reads always take
        // row 42.
        const uint64_t rid = hot ? 42 : 1 + random() % kRows;
        connection->executeReadAndWait(
            [&] { benchmark::DoNotOptimize(gemtest::Mail::objectWithRID(rid, connection)); });
    }
}

// The table model's own waiting lookup: a connection of the pool, the wait
// for its queue and the read, as application code calls it.
void Gem_ContextPointRead(benchmark::State& state) {
    const bool hot = state.range(0) == 1;
    auto& fixture = bigGem();
    std::mt19937 random(3);
    for (auto _ : state) {
        const uint64_t rid = hot ? 42 : 1 + random() % kRows;
        benchmark::DoNotOptimize(gemtest::Mail::objectWithRID(rid, fixture.context));
    }
}

// The same lookups inside one job already on the connection's queue: what a
// point read costs without the hand-over.
void Gem_PointReadOnQueue(benchmark::State& state) {
    const bool hot = state.range(0) == 1;
    auto& fixture = bigGem();
    auto connection = fixture.context->readConn();
    std::mt19937 random(3);
    // The timed loop runs inside the job, so the single hand-over happens before the first
    // iteration starts the clock.
    connection->executeReadAndWait([&] {
        for (auto _ : state) {
            const uint64_t rid = hot ? 42 : 1 + random() % kRows;
            benchmark::DoNotOptimize(gemtest::Mail::objectWithRID(rid, connection));
        }
    });
}

// The hand-over alone: a waiting read that does nothing.
void Gem_EmptyWaitingRead(benchmark::State& state) {
    auto& fixture = bigGem();
    auto connection = fixture.context->readConn();
    for (auto _ : state) connection->executeReadAndWait([] {});
}

// Prepared once; per read: bind, step, read every column, reset.
void Raw_PointRead(benchmark::State& state) {
    const bool hot = state.range(0) == 1;
    // Static because the library may call the function several times to settle the iteration
    // count; the handle is opened once.
    static RawFixture raw("big", true);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT * FROM Mail WHERE rid = ?", -1, &q, nullptr);
    std::mt19937 random(3);
    for (auto _ : state) {
        sqlite3_bind_int64(q, 1, hot ? 42 : 1 + random() % kRows);
        if (sqlite3_step(q) == SQLITE_ROW) benchmark::DoNotOptimize(readRawRow(q));
        // A statement that has been stepped must be reset before it accepts a new binding.
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
}

void Gem_Window(benchmark::State& state) {
    auto& fixture = bigGem();
    auto connection = fixture.context->readConn();
    for (auto _ : state) {
        connection->executeReadAndWait([&] {
            // The query is requested anew in each iteration, and Raw_Window likewise prepares its
            // statement each time.
            auto q = gemtest::Mail::queryWithCondition(kWindow, connection);
            q->bind(int64_t{2});
            q->bind(static_cast<int64_t>(state.range(0)));
            benchmark::DoNotOptimize(gemtest::Mail::objectsFromQuery(q));
        });
    }
}

void Raw_Window(benchmark::State& state) {
    static RawFixture raw("big", true);
    for (auto _ : state) {
        sqlite3_stmt* q = nullptr;
        // The joined string is a temporary that lives until the call returns, which is long enough
        // as SQLite does not keep the pointer.
        sqlite3_prepare_v2(raw.db, (std::string("SELECT * FROM Mail WHERE ") + kWindow).c_str(), -1, &q, nullptr);
        sqlite3_bind_int64(q, 1, 2);
        sqlite3_bind_int64(q, 2, state.range(0));
        int64_t sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) sum += readRawRow(q);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(q);
    }
}

}  // namespace

// Real time is used because a waiting caller's CPU time would miss work done for it on another
// thread. The two sides of a pair need the same unit, arguments and time setting: printRatios
// divides the figures as reported and matches them by the rest of the name.
BENCHMARK(Gem_BulkInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Raw_BulkInsert10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Gem_PointRead)->Arg(1)->Arg(0)->ArgName("hot")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Gem_ContextPointRead)->Arg(1)->Arg(0)->ArgName("hot")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Gem_PointReadOnQueue)->Arg(1)->Arg(0)->ArgName("hot")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Gem_EmptyWaitingRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Raw_PointRead)->Arg(1)->Arg(0)->ArgName("hot")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Gem_Window)->Arg(50)->Arg(500)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Raw_Window)->Arg(50)->Arg(500)->ArgName("rows")->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace {

// Keeps each benchmark's real time (the median of its repetitions when there
// are several) so that the ratios can be printed after the last one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Receives the runs of a benchmark as they finish, stores their times and then passes them on,
    // so the usual table is still printed.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                // The run name has no aggregate suffix, so a median is stored under the same key
                // as its repetitions. Other aggregates are dropped.
                if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
            } else {
                singles_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nthe database layer / raw SQLite (real time%s):\n",
                    medians_.empty() ? "" : ", medians");
        for (const auto& [name, time] : figures()) {
            // Splits "Gem_PointRead/hot:1/real_time" into the family "Gem_PointRead" and the rest
            // with its slash, which is appended to the baseline's family to find the matching run.
            const auto slash = name.find('/');
            const std::string family = name.substr(0, slash);
            const std::string args = slash == std::string::npos ? "" : name.substr(slash);
            if (family.rfind("Gem_", 0) != 0) continue;
            // Every form of the point read is measured against the same raw read.
            const bool pointRead = family == "Gem_ContextPointRead" || family == "Gem_PointReadOnQueue";
            // Dropping the first four characters turns Gem_Window into Raw_Window.
            const std::string baseFamily = pointRead ? "Raw_PointRead" : "Raw_" + family.substr(4);
            const auto base = figures().find(baseFamily + args);
            // Figures without a baseline are left out, such as Gem_EmptyWaitingRead or a pair cut
            // by a filter. The second test avoids a division by zero.
            if (base == figures().end() || base->second <= 0) continue;
            std::printf("  %-32s %6.2f  (%.2f against %.2f)\n", name.c_str(), time / base->second, time,
                        base->second);
        }
    }

private:
    // As soon as one median exists, the single runs are ignored altogether, so the two kinds are
    // never mixed in a ratio.
    const std::map<std::string, double>& figures() const { return medians_.empty() ? singles_ : medians_; }

    std::map<std::string, double> singles_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Runs after the ratios are printed; with no benchmark selected it creates the directory and
    // removes it again.
    std::filesystem::remove_all(benchDir());
    return 0;
}
