// 5,000 fully populated mails (every column set; three single attendees,
// eight attendees, four attachments and one big attachment in the lists,
// five tags) inserted in one write job through the generated rows and read
// back with the row cache off, next to raw prepared statements that bind
// and read the same values and the same BLOB bytes on the same kind of
// database in the same run. The raw side gets its BLOB bytes ready-made, so
// the insert ratio includes the message encoding of the generated rows. A
// generated row keeps its BLOBs' bytes and decodes a list when its getter is
// first called, so the plain read compares with a raw reader copying the
// same bytes; a second raw reader also parses each row's BLOBs into one
// message, and a second generated read calls every list getter of each row,
// building every attendee and attachment row.
// Warm reads through the row cache are measured on a 500-row window, which
// the cache (1,000 rows per table and connection) holds whole. The ratios of
// the times are printed after the figures.
// Every read and write runs on a database queue while the calling thread
// waits, so each benchmark uses real time: counted in the caller's CPU,
// a minimum time of 2 s took minutes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Mail.pb.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "mail_body.h"
#include "src/mail/tables/mail_conversions.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"

namespace {

// Also the capacity reserved by the readers, so the 500-row reads reserve room for 5,000 on both
// sides.
constexpr int kMails = 5000;

// The lambda runs on the first call only: it deletes what an earlier run left and makes an empty
// folder. Later calls just return the path, so they cannot wipe databases that are already open.
std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-mail";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Draws from 400 people by (i * 7 + k) % 400, so people recur between mails while the eleven
// attendees of one mail (k 0 to 10) all differ. For i = 60, k = 5 this is 425 % 400, person 25.
std::shared_ptr<wan::Attendee> attendee(int i, int k) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setName("Person " + std::to_string((i * 7 + k) % 400));
    row->setEmail("person" + std::to_string((i * 7 + k) % 400) + "@example.com");
    // One bit out of six, chosen by k: k = 10 gives 1 << 4, which is 16.
    row->setPositionMask(1 << (k % 6));
    row->setUpdateTime(1700000000000LL + i);
    return row;
}

// The id joins i and k. A mail uses k 0 and 1 for attachList and 2 and 3 for resourceList, so no
// id occurs twice.
std::shared_ptr<wan::Attachment> attachment(int i, int k) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setAttachmentID("att-" + std::to_string(i) + "-" + std::to_string(k));
    row->setFileNameInServer("report " + std::to_string(k) + ".pdf");
    row->setByteLength(123456 + i);
    row->setLocalURL("file:///home/u/.cache/mail/" + std::to_string(i) + "/report.pdf");
    row->setMimeType("application/pdf");
    row->setParentType(0);
    row->setEncoding(3);
    return row;
}

// The values of one mail, made once: both sides write the same.
struct MailValues {
    std::string itemID, localID, subject, brief, messageID, sessionID, bizKey, bizExtension, extData;
    // Has no initial value; mails() sets it before fill() reads it.
    int64_t sendDate;
    std::shared_ptr<wan::Attendee> sender, from, replyTo;
    std::vector<std::shared_ptr<wan::Attendee>> to, cc, bcc, replyTos, at;
    std::vector<std::shared_ptr<wan::Attachment>> attachList, resourceList;
    std::vector<std::shared_ptr<wan::BigAttachment>> bigAttachList;
    std::set<std::string> tags, localTags, moxbines;
    // The fourteen BLOBs as the table stores them, in column order.
    std::vector<std::string> blobs;
};

// Sets the 63 columns other than rid, in table order. insertRaw() repeats the constants and the
// formulas on i by hand, so a value changed here must be changed there too, or the two sides no
// longer write the same row. i counts from 0: mail 9 is unread, lies in folder 1 + 9 % 8 = 2, and
// has mailBodyRID 10 and uid 1009.
void fill(wan::MutableMail& m, const MailValues& v, int i) {
    m.setItemID(v.itemID);
    m.setLocalID(v.localID);
    m.setReferType(1);
    m.setReferItemID("refer-item");
    m.setReferHtmlMailBody("<p>quoted body of the other mail</p>");
    m.setReferHtmlHeader("<div>From: someone</div>");
    m.setAutoQuote(true);
    m.setSubject(v.subject);
    m.setSendDate(v.sendDate);
    m.setIsRead(i % 2 == 0);
    m.setIsReplied(true);
    m.setIsForwarded(true);
    m.setPriority(3);
    m.setFlagType(2);
    m.setBrief(v.brief);
    m.setMessageID(v.messageID);
    m.setSessionID(v.sessionID);
    m.setHiddenFlag(true);
    m.setIsLocalDeleted(true);
    m.setLastVisitDate(v.sendDate + 5);
    m.setHoldFlag(true);
    m.setSender(v.sender);
    m.setFrom(v.from);
    m.setReplyTo(v.replyTo);
    m.setToRecipients(v.to);
    m.setCcRecipients(v.cc);
    m.setBccRecipients(v.bcc);
    m.setReplyTos(v.replyTos);
    m.setAtRecipients(v.at);
    m.setAttachList(v.attachList);
    m.setBigAttachList(v.bigAttachList);
    m.setResourceList(v.resourceList);
    m.setSourceFolderRID(3);
    m.setFolderRID(1 + i % 8);
    m.setContentType(0);
    m.setLocalTags(v.localTags);
    m.setUnReadReceiverCount(2);
    m.setTotoalReceiverCount(8);
    m.setShouldDetail(true);
    m.setTags(v.tags);
    m.setParentMailRID(7);
    m.setMailBodyRID(static_cast<uint64_t>(i + 1));
    m.setGeneratedCalendarRID(1);
    m.setReminderCalendarRID(2);
    m.setHasAttachment(true);
    m.setIsFromSearch(true);
    m.setMoxbines(v.moxbines);
    m.setBizType(1);
    m.setBizKey(v.bizKey);
    m.setBizExtension(v.bizExtension);
    m.setBizSessionId("biz-session");
    m.setSendErrorCode(0);
    m.setSendErrorMsg("");
    m.setMailfrom("bounce@example.com");
    m.setSeparatedSend(true);
    m.setHasBigAttachment(true);
    m.setIsDelete(false);
    m.setDeleteReason("");
    m.setTimingSend("");
    m.setReceipt("reader@example.com");
    m.setExtData(v.extData);
    m.setUid(1000 + i);
    m.setBodyPart("1");
}

// Built on the first call and kept to the end of the program without further changes. insertRaw()
// relies on that, since it lets SQLite read the BLOB bytes straight from these strings.
const std::vector<MailValues>& mails() {
    static const std::vector<MailValues> all = [] {
        std::vector<MailValues> out;
        out.reserve(kMails);
        for (int i = 0; i < kMails; ++i) {
            MailValues v;
            v.itemID = "item-" + std::to_string(i);
            v.localID = "local-" + std::to_string(i);
            v.subject = "Quarterly numbers, part " + std::to_string(i) + " of the series";
            v.brief = "A short summary of the body, as the list shows it under the subject line.";
            v.messageID = "<" + std::to_string(i) + "@mail.example.com>";
            // Integer division puts four mails in a row into one session: mails 8 to 11 share
            // session-2, and 5,000 mails make 1,250 sessions.
            v.sessionID = "session-" + std::to_string(i / 4);
            v.bizKey = "cal-" + std::to_string(i);
            v.bizExtension = "{\"itemId\":\"cal-" + std::to_string(i) + "\",\"method\":\"REQUEST\"}";
            v.extData = "{\"receipt_list\":[]}";
            // Mails are 60 apart in sendDate, so no two share a value.
            v.sendDate = 1700000000LL + i * 60;
            v.sender = attendee(i, 0);
            v.from = attendee(i, 1);
            v.replyTo = attendee(i, 2);
            v.to = {attendee(i, 3), attendee(i, 4), attendee(i, 5)};
            v.cc = {attendee(i, 6), attendee(i, 7)};
            v.bcc = {attendee(i, 8)};
            v.replyTos = {attendee(i, 9)};
            v.at = {attendee(i, 10)};
            v.attachList = {attachment(i, 0), attachment(i, 1)};
            v.resourceList = {attachment(i, 2), attachment(i, 3)};
            auto big = std::make_shared<wan::MutableBigAttachment>();
            big->setName("video.mp4");
            // Larger than 2,147,483,647, so the value needs a 64-bit integer.
            big->setSize(3000000000LL);
            big->setDownloadUrl("https://files.example.com/v/" + std::to_string(i));
            v.bigAttachList = {big};
            v.tags = {"work", "\\Flagged", "q" + std::to_string(i % 4)};
            v.localTags = {"local"};
            v.moxbines = {"updates"};
            // The bytes the table stores, made once for the raw side.
            wan::MutableMail row;
            // Must come after all the other values of v are set: the row is filled from v, and the
            // BLOBs below are derived from the row.
            fill(row, v, i);
            const wan::MailMessage whole = row.toMessage();
            // The message field numbers of the BLOB columns, in column order. insertRaw() picks
            // blobs by position, so the order matters: 22 to 32 become blobs 0 to 10, then 36, 40
            // and 47 become 11, 12 and 13.
            for (int field : {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 36, 40, 47}) {
                // Only this column's field.
                wan::MailMessage one = whole;
                // Covers all the field numbers from 1 to 63. FindFieldByNumber returns null for a
                // number the message lacks, and ClearField needs a real field, so this range has
                // to match the message definition.
                for (int other = 1; other <= 63; ++other) {
                    if (other != field) {
                        one.GetReflection()->ClearField(&one, wan::MailMessage::descriptor()->FindFieldByNumber(other));
                    }
                }
                // The bytes are a complete message holding one field with its tag, not the bare
                // field value. That is why readRaw() can merge the fourteen BLOBs of a row back
                // into a single message.
                v.blobs.push_back(one.SerializeAsString());
            }
            out.push_back(std::move(v));
        }
        return out;
    }();
    return all;
}

// The insert benchmarks call this with the same file name in each iteration and expect an empty
// Mail table back, as insertRaw() binds the rids 1 to 5,000 itself. MailBody is registered and set
// up along with Mail, although the two insert functions write only mails.
std::shared_ptr<gem::Context> freshDatabase(const std::string& file) {
    auto context = quenrak::bench::freshMailCommonDatabase(
        benchDir() + "/" + file, "bench@example.com",
        [](const auto& ctx) {
            wan::MailBody::registerClass(ctx);
            wan::Mail::registerClass(ctx);
        },
        [](const auto& ctx, const auto& c) {
            wan::MailBody::setupTable(ctx, c);
            wan::Mail::setupTable(ctx, c);
        });
    return context;
}

// Creating and filling the row objects happens inside the job, so it counts in the insert time
// along with the encoding. The lambda may capture by reference because the call returns only after
// the job has run.
void insertGenerated(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        int i = 0;
        for (const MailValues& v : mails()) {
            auto mail = std::make_shared<wan::MutableMail>(context);
            // Passes the index from 0 and then advances it, the numbering with which mails()
            // filled the row for the BLOBs.
            fill(*mail, v, i++);
            mail->insertObject(c);
        }
    });
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call. insertRaw() passes literals, which
// become temporary strings that are gone before sqlite3_step runs, so SQLITE_STATIC would leave
// dangling pointers. Passing the size binds an empty string as empty text rather than NULL.
void bindText(sqlite3_stmt* stmt, int index, const std::string& value) {
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// One statement is prepared for the whole job and reused for all mails. The bindings follow the
// column order of the table: rid first, then the values in the order of fill(), so message field n
// lands on parameter n + 1; tags, field 40, is parameter 41.
void insertRaw(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c->handle(), wan::Mail::insertStatement().c_str(), -1, &s, nullptr);
        int i = 0;
        for (const MailValues& v : mails()) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset. On
            // the first mail the reset does nothing. Old bindings survive a reset, but the calls
            // below replace all 64.
            sqlite3_reset(s);
            // SQLite numbers parameters from 1. The three helpers below each advance k, so a call
            // left out or added shifts all the values after it into the wrong columns.
            int k = 1;
            auto text = [&](const std::string& value) { bindText(s, k++, value); };
            auto integer = [&](int64_t value) { sqlite3_bind_int64(s, k++, value); };
            auto blob = [&](int n) {
                // No copy is needed here: the bytes belong to the static vector of mails() and
                // stay in place until long after the step.
                sqlite3_bind_blob(s, k++, v.blobs[static_cast<size_t>(n)].data(),
                                  static_cast<int>(v.blobs[static_cast<size_t>(n)].size()), SQLITE_STATIC);
            };
            // Binds the rid and makes i count from 1 for the rest of the row. The formulas taken
            // from fill() therefore use i - 1 below, while mailBodyRID, i + 1 there, is plain i
            // here.
            integer(++i);
            text(v.itemID);
            text(v.localID);
            integer(1);
            text("refer-item");
            text("<p>quoted body of the other mail</p>");
            text("<div>From: someone</div>");
            integer(1);
            text(v.subject);
            integer(v.sendDate);
            // For the tenth mail i is 10, so this tests 9 % 2 and binds 0, as fill() does with its
            // index 9.
            integer((i - 1) % 2 == 0);
            integer(1);
            integer(1);
            integer(3);
            integer(2);
            text(v.brief);
            text(v.messageID);
            text(v.sessionID);
            integer(1);
            integer(1);
            integer(v.sendDate + 5);
            integer(1);
            // Fills parameters 23 to 33 in one go; the other three BLOBs stand apart among the
            // integers.
            for (int b = 0; b < 11; ++b) blob(b);  // sender .. resourceList
            integer(3);
            integer(1 + (i - 1) % 8);
            integer(0);
            blob(11);  // localTags
            integer(2);
            integer(8);
            integer(1);
            blob(12);  // tags
            integer(7);
            integer(i);
            integer(1);
            integer(2);
            integer(1);
            integer(1);
            blob(13);  // moxbines
            integer(1);
            text(v.bizKey);
            text(v.bizExtension);
            text("biz-session");
            integer(0);
            text("");
            text("bounce@example.com");
            integer(1);
            integer(1);
            integer(0);
            text("");
            text("");
            text("reader@example.com");
            text(v.extData);
            // Equals 1000 + index from 0: the first mail gets uid 1000.
            integer(1000 + i - 1);
            text("1");
            sqlite3_step(s);
        }
        // Done inside the job, while the connection is still held.
        sqlite3_finalize(s);
    });
}

// Every BLOB column's getter of every row: the lists decoded into rows.
size_t touchLists(const std::vector<std::shared_ptr<wan::Mail>>& mails) {
    // Adds up to 21 for one mail: three single attendees, eight in lists, two attachments, one big
    // attachment, two resources, one local tag, three tags and one moxbine. The sum gives the
    // getter calls a result that the caller can hand to DoNotOptimize.
    size_t entries = 0;
    for (const auto& mail : mails) {
        entries += (mail->sender() != nullptr) + (mail->from() != nullptr) + (mail->replyTo() != nullptr);
        entries += mail->toRecipients().size() + mail->ccRecipients().size() + mail->bccRecipients().size() +
                   mail->replyTos().size() + mail->atRecipients().size() + mail->attachList().size() +
                   mail->bigAttachList().size() + mail->resourceList().size() + mail->localTags().size() +
                   mail->tags().size() + mail->moxbines().size();
    }
    return entries;
}

// The column order of SELECT * is the table's, which readRaw() relies on when it fills its slots.
const char* const kAll = "SELECT * FROM Mail";
// A window that fits in a connection's row cache (1,000 rows per table).
const char* const kWindow = "SELECT * FROM Mail WHERE rid <= 500";

// With `decode`, every list of every row is also read.
size_t readGenerated(const std::shared_ptr<gem::Context>& context, bool useCache, const char* sql = kAll,
                     bool decode = false) {
    // Rows stay in a vector until the job ends, as the RawRow objects do in readRaw(), so both
    // sides pay for holding all the rows and for freeing them within the timed call.
    size_t rows = 0;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = gem::SQLQuery::prepare(c, sql, false);
        std::vector<std::shared_ptr<wan::Mail>> mails;
        mails.reserve(kMails);
        while (query->next()) mails.push_back(wan::Mail::objectFromQuery(query, 0, useCache));
        // Without this the compiler could treat the sum as unused and drop work that the benchmark
        // is meant to time.
        if (decode) benchmark::DoNotOptimize(touchLists(mails));
        rows = mails.size();
    });
    return rows;
}

// What a hand-written reader keeps of one row: every value, the BLOBs as
// bytes.
struct RawRow {
    // The sizes are the numbers of integer, text and BLOB columns: 31 + 19 + 14 = 64, the column
    // count in readRaw(). Flags are stored as integers. A new column needs one more slot of its
    // kind and a higher loop bound there.
    int64_t integers[31];
    std::string texts[19];
    std::string blobs[14];
};

// With `parse`, each row's BLOBs are also parsed into one message of the
// row, as a reader that keeps protobuf messages instead of rows would.
size_t readRaw(const std::shared_ptr<gem::Context>& context, const char* sql = kAll, bool parse = false) {
    // Sorts the values of a row by their stored type into the three arrays of RawRow, and copies
    // text and BLOBs because SQLite's pointers hold only until the next step.
    size_t rows = 0;
    context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c->handle(), sql, -1, &s, nullptr);
        std::vector<wan::MailMessage> messages;
        if (parse) messages.reserve(kMails);
        std::vector<RawRow> out;
        out.reserve(kMails);
        while (sqlite3_step(s) == SQLITE_ROW) {
            RawRow& row = out.emplace_back();
            // Restart at 0 for each row, so a value's slot is its rank among the columns of its
            // kind. The subject, for example, is the ninth column but the sixth text, and goes to
            // texts[5].
            int integers = 0, texts = 0, blobs = 0;
            for (int column = 0; column < 64; ++column) {
                switch (sqlite3_column_type(s, column)) {
                    case SQLITE_BLOB: {
                        const void* bytes = sqlite3_column_blob(s, column);
                        const int size = sqlite3_column_bytes(s, column);
                        // SQLite returns a null pointer for a BLOB of length zero; the slot then
                        // stays an empty string.
                        if (bytes) row.blobs[blobs].assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
                        if (parse && bytes) {
                            // The first BLOB of a row opens its message and the other thirteen go
                            // into the same one. This relies on the first BLOB, the sender, not
                            // being empty, which holds because fill() sets a sender in each mail.
                            if (blobs == 0) messages.emplace_back();
                            // Merging keeps the fields already read. ParseFromString would clear
                            // the message first and leave only the last BLOB's field.
                            messages.back().MergeFromString(row.blobs[blobs]);
                        }
                        ++blobs;
                        break;
                    }
                    case SQLITE_TEXT:
                        row.texts[texts++].assign(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                                  static_cast<size_t>(sqlite3_column_bytes(s, column)));
                        break;
                    default:
                        // NULL ends up here as well and takes an integer slot with the value 0, so
                        // a row with NULLs could have more than 31 such values. The bound keeps
                        // them from being written past the array.
                        if (integers < 31) row.integers[integers++] = sqlite3_column_int64(s, column);
                }
            }
        }
        rows = out.size();
        sqlite3_finalize(s);
    });
    return rows;
}

// Making the database is left out of the time by the pause. The context is released at the end of
// the loop body, after timing has resumed, so its release counts; the raw benchmark has the same
// shape.
void BM_Insert5k_Generated(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context = freshDatabase("generated.sqlite");
        state.ResumeTiming();
        insertGenerated(context);
    }
}
BENCHMARK(BM_Insert5k_Generated)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Insert5k_Raw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto context = freshDatabase("raw.sqlite");
        state.ResumeTiming();
        insertRaw(context);
    }
}
BENCHMARK(BM_Insert5k_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Filled once, by whichever read benchmark runs first, and shared by all of them, so the generated
// and the raw readers see the same stored bytes. The benchmarks call it before their timing loop,
// which keeps the 5,000 inserts out of the figures even though the library may call a benchmark
// function several times.
std::shared_ptr<gem::Context> filledDatabase() {
    static const auto context = [] {
        auto c = freshDatabase("read.sqlite");
        insertGenerated(c);
        return c;
    }();
    return context;
}

void BM_Read5k_Generated(benchmark::State& state) {
    auto context = filledDatabase();
    size_t rows = 0;
    for (auto _ : state) rows = readGenerated(context, false);
    // The row count of the last read, shown beside the time: 5,000 here, so a read that found
    // fewer rows is noticed.
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read5k_Generated)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Read5k_GeneratedAllLists(benchmark::State& state) {
    auto context = filledDatabase();
    size_t rows = 0;
    for (auto _ : state) rows = readGenerated(context, false, kAll, true);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read5k_GeneratedAllLists)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Read5k_Raw(benchmark::State& state) {
    auto context = filledDatabase();
    size_t rows = 0;
    for (auto _ : state) rows = readRaw(context);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read5k_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Read5k_RawParsed(benchmark::State& state) {
    auto context = filledDatabase();
    size_t rows = 0;
    for (auto _ : state) rows = readRaw(context, kAll, true);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read5k_RawParsed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Read500_WarmCache(benchmark::State& state) {
    auto context = filledDatabase();
    // An untimed pass that loads the window into the row cache. Without it the first timed
    // iteration would build the rows from the table and mix a cold read into the warm figure.
    readGenerated(context, true, kWindow);
    size_t rows = 0;
    for (auto _ : state) rows = readGenerated(context, true, kWindow);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read500_WarmCache)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Read500_Raw(benchmark::State& state) {
    auto context = filledDatabase();
    size_t rows = 0;
    // Reads the same window as the warm benchmark, since a ratio against the full 5,000 rows would
    // mean nothing.
    for (auto _ : state) rows = readRaw(context, kWindow);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Read500_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void printRatio(const quenrak::bench::RecordingReporter& reporter, const char* what, const char* name,
                const char* baseline) {
    // Prints nothing when the reporter has no ratio for the pair. A result above 1 means that the
    // first benchmark took longer than the baseline: 1.500 is half as long again.
    if (const auto ratio = reporter.realTimeRatio(name, baseline)) std::printf("%s: %.3f\n", what, *ratio);
}

}  // namespace

int main(int argc, char** argv) {
    mails();  // the values and their bytes are made before any timing
    // Takes the library's own flags, such as a filter, out of argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    // The ratios below look results up by plain function name, whereas the library's run names
    // carry suffixes for settings such as the minimum time and real time.
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "insert, generated rows / raw statements", "BM_Insert5k_Generated", "BM_Insert5k_Raw");
    printRatio(reporter, "read, generated rows without cache / raw statements", "BM_Read5k_Generated", "BM_Read5k_Raw");
    printRatio(reporter, "read, generated rows without cache / raw statements parsing the BLOBs", "BM_Read5k_Generated",
                        "BM_Read5k_RawParsed");
    printRatio(reporter, "read calling every list getter, generated rows without cache / raw statements parsing the "
                        "BLOBs",
                        "BM_Read5k_GeneratedAllLists", "BM_Read5k_RawParsed");
    printRatio(reporter, "read of 500 rows, warm row cache / raw statements", "BM_Read500_WarmCache", "BM_Read500_Raw");
    // Comes last, after all the runs have finished with their files. If no benchmark opened a
    // database, benchDir() makes the folder at this call and it is removed at once. The ratios are
    // only printed and do not affect the exit code.
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
