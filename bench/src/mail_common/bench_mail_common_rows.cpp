// The attendee and attachment rows of 1,000 stored mails (5 attendees and 2
// attachments each), written in one write job through the entities (the
// service objects read, attendees made and kept in the address cache,
// attachments saved to their mail), next to the same look-ups, inserts and
// updates done with raw prepared statements on the same kind of database in
// the same run. The raw side computes the same values (pinyin, local paths),
// so the ratio is the cost of the entities and the generated rows. Each run
// starts from an empty user database; the row counts are printed with the
// figures, and the ratio of the two times after them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/cache/cache_center.h"
#include "driver/util/pinyin.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/root/common_biz_persistent_service.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/mail_common/tables/attendee_conversions.h"
#include "src/mail_common/tables/attendee_entity.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/bench_database.h"
#include "bench/support/mail_common_database.h"

namespace {

// The 5,000 attendee uses draw on 400 addresses, so a run mostly updates rows already there: the
// raw side ends with 400 attendee rows and 2,000 attachment rows.
constexpr int kMails = 1000;
constexpr int kAttendeesPerMail = 5;
constexpr int kAttachmentsPerMail = 2;
constexpr int kAddresses = 400;
const char* const kAccount = "bench@example.com";

// The folder has a fixed name, so what an earlier run left there is deleted before it is made
// again. The lambda runs on the first call; later calls return the same path and leave the files
// alone, which matters because both databases are opened while the folder is in use.
std::string benchDir() {
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "quenrak-bench-mail-common";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d + "/documents");
        return d;
    }();
    return dir;
}

// One mail as both sides read it. The rid serves as the parent key of its attachments, and
// sendDate becomes the updateTime of its attendees.
struct Mail {
    int64_t rid;
    int64_t sendDate;
    std::vector<std::pair<int32_t, json11::Json>> attendees;  // role, service object
    std::vector<json11::Json> attachments;
};

// The same mails for both sides: addresses repeat across mails, one alias in
// five is empty (the cached name is looked up), names are Chinese or Latin.
const std::vector<Mail>& mails() {
    // Built on the first call and handed out by const reference, so both sides walk the same
    // objects in the same order.
    static const std::vector<Mail> all = [] {
        static const char* const names[] = {"\xE7\x8E\x8B\xE4\xBC\x9F", "\xE6\x9D\x8E\xE9\x9B\xB7", "Ana Lima",
                                            "Bo Chen", "\xE5\xBC\xA0\xE4\xB8\x89"};
        static const int32_t roles[] = {wan::kAttendeeFrom, wan::kAttendeeTo, wan::kAttendeeTo, wan::kAttendeeCc,
                                        wan::kAttendeeBcc};
        std::vector<Mail> out;
        for (int i = 0; i < kMails; ++i) {
            // Rids start at 1 and the dates rise by 60000 a mail: i = 2 gives rid 3 and date
            // 1700000120000.
            Mail mail{i + 1, 1700000000000LL + i * 60000LL, {}, {}};
            for (int k = 0; k < kAttendeesPerMail; ++k) {
                // 7 shares no factor with 400, so any 400 mails in a row bring up each address
                // once per k. Within one mail the five are distinct: i = 0 gives persons 0, 13,
                // 26, 39 and 52.
                const int person = (i * 7 + k * 13) % kAddresses;
                // A non-empty alias depends on the person alone, so an address never changes from
                // one name to another. It can gain one: person 0 comes first with an empty alias
                // (i = 0, k = 0) and next at i = 164, k = 4 (164 * 7 + 52 = 1200) with names[0].
                const std::string alias = (i + k) % 5 == 0 ? "" : names[person % 5];
                mail.attendees.emplace_back(
                    roles[k], json11::Json::object{{"address", "person" + std::to_string(person) + "@example.com"},
                                                   {"alias", alias}});
            }
            // The ids are unique over all mails, and so are the localIds: i = 3, k = 1 gives
            // local-7. No contentId or tempLocation is set, so these read as empty strings.
            for (int k = 0; k < kAttachmentsPerMail; ++k) {
                mail.attachments.push_back(json11::Json::object{
                    {"id", "att-" + std::to_string(i) + "-" + std::to_string(k)},
                    {"name", "report " + std::to_string(k) + ".pdf"},
                    {"size", 123456 + i},
                    {"localId", "local-" + std::to_string(i * 2 + k)},
                    {"width", 640},
                    {"height", 480.5}});
            }
            out.push_back(std::move(mail));
        }
        return out;
    }();
    return all;
}

std::shared_ptr<gem::Context> freshDatabase(const std::string& file) {
    return quenrak::bench::freshMailCommonDatabase(benchDir() + "/" + file, kAccount);
}

// Called after the timing loop, on the database of the last iteration. Equal counts on both sides
// show that they stored the same number of rows, without which the ratio would mean little.
void reportRows(benchmark::State& state, const std::shared_ptr<gem::Context>& context) {
    state.counters["attendee_rows"] =
        static_cast<double>(quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Attendee"));
    state.counters["attachment_rows"] =
        static_cast<double>(quenrak::bench::firstValueOf(context, "SELECT COUNT(*) FROM Attachment"));
}

// The whole data set goes into one write job, as in writeRaw. The call waits for the job, so the
// lambda may capture by reference.
void writeThroughEntities(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const Mail& mail : mails()) {
            for (const auto& [role, object] : mail.attendees) {
                // A new entity for each object keeps values of the previous attendee from carrying
                // over; it must read the object before toMutableAttendee makes a row of it.
                wan::AttendeeEntity entity;
                entity.Unserialize(object);
                wan::AttendeeEntity::StoreInCache(c, entity.toMutableAttendee(c), role, mail.sendDate);
            }
            for (const json11::Json& object : mail.attachments) {
                wan::AttachmentEntity entity;
                entity.Unserialize(object);
                entity.saveToParent(c, context, mail.rid, wan::kAttachmentParentMail, "");
            }
        }
    });
}

// One statement kept prepared for the whole job.
struct Statement {
    // SQLite keeps its own copy of the SQL, so the text may be a temporary. Finalizing a null
    // statement does nothing, which covers one that was never prepared. Don't copy a Statement:
    // both copies would finalize the same handle.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt* operator*() { return stmt; }
    sqlite3_stmt* stmt = nullptr;
};

// Copies the column, because SQLite's pointer dies with the next step or reset of the statement.
// The text is fetched before its byte count, so that the count is that of the UTF-8 form. NULL
// comes back as an empty string.
std::string text(sqlite3_stmt* stmt, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries, such as
// the result of URLFromFilePath, that are gone before the statement is stepped.
void bindText(sqlite3_stmt* stmt, int index, const std::string& value) {
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// For each attendee: fill in an empty name from the stored row, compute the pinyin forms, look the
// address up again, then update or insert. For each attachment: look it up and insert it if
// absent. The statements are finalized as the job's lambda returns, while the connection is still
// there.
void writeRaw(const std::shared_ptr<gem::Context>& context) {
    context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        sqlite3* db = c->handle();
        // The columns are read by position in lookUp, so the table's order matters: rid 0, name 1,
        // pinyin 3, jianpin 4, position mask 5. Changing the order of columns in Attendee means
        // changing those numbers.
        Statement byEmail(db, "SELECT * FROM Attendee WHERE email = ? limit 1");
        Statement insertAttendee(db, wan::Attendee::insertStatement().c_str());
        Statement updateNamed(db,
                              "UPDATE Attendee SET [name] = ?, [pinYinName] = ?, [jianPinName] = ?, "
                              "[positionMask] = ?, [updateTime] = ? WHERE rid = ?");
        Statement updateRoles(db, "UPDATE Attendee SET [positionMask] = ?, [updateTime] = ? WHERE rid = ?");
        Statement byAttachment(db, "SELECT * FROM Attachment WHERE parentRID = ? AND attachmentID = ? AND parentType = ?");
        Statement insertAttachment(db, wan::Attachment::insertStatement().c_str());
        auto cache = wan::CacheCenter::sharedInstance()->GetCache("mail", context->name(), "");
        const std::string documents = wan::SDKContext::sharedInstance()->GetConfigValue(wan::kConfigDocPath);
        // Rids are counted here from 1 instead of being asked from the database, which works
        // because each run starts with empty tables.
        int64_t attendeeRid = 0;
        int64_t attachmentRid = 0;

        // Finds the row of an address and copies it into the caller's variables; on a miss it
        // returns false and leaves them untouched. The reset comes first because SQLite refuses to
        // bind to a statement that is still on a row.
        auto lookUp = [&](const std::string& email, int64_t& rid, std::string& name, std::string& pinyin,
                          std::string& jianpin, int32_t& mask) {
            sqlite3_reset(*byEmail);
            bindText(*byEmail, 1, email);
            if (sqlite3_step(*byEmail) != SQLITE_ROW) return false;
            rid = sqlite3_column_int64(*byEmail, 0);
            name = text(*byEmail, 1);
            pinyin = text(*byEmail, 3);
            jianpin = text(*byEmail, 4);
            mask = sqlite3_column_int(*byEmail, 5);
            return true;
        };

        for (const Mail& mail : mails()) {
            for (const auto& [role, object] : mail.attendees) {
                const std::string email = object["address"].string_value();
                std::string name = object["alias"].string_value();
                int64_t rid = 0;
                std::string storedName, storedPinyin, storedJianpin;
                int32_t mask = 0;
                // An empty alias costs one more look-up than a given one. If the address is
                // unknown too, the name stays empty, and so do both pinyin forms.
                if (name.empty() && lookUp(email, rid, storedName, storedPinyin, storedJianpin, mask)) {
                    name = storedName;
                }
                std::string pinyin, jianpin;
                if (!name.empty()) {
                    jianpin = wan::JianpinOfString(name);
                    pinyin = wan::PinyinOfString(name);
                }
                const int32_t bit = wan::AttendeePositionBit(role);
                if (lookUp(email, rid, storedName, storedPinyin, storedJianpin, mask)) {
                    const bool replace = !name.empty() && !pinyin.empty() && !jianpin.empty() &&
                                         (name != storedName || pinyin != storedPinyin || jianpin != storedJianpin) &&
                                         email.compare(0, name.size(), name) != 0;
                    sqlite3_stmt* update = replace ? *updateNamed : *updateRoles;
                    sqlite3_reset(update);
                    int index = 1;
                    if (replace) {
                        bindText(update, index++, name);
                        bindText(update, index++, pinyin);
                        bindText(update, index++, jianpin);
                    }
                    // These three close both statements, so the running index puts them at 4, 5, 6
                    // after the names or at 1, 2, 3 without them. The new bit is added to the
                    // stored mask, so an address seen as sender and later as recipient keeps both
                    // positions.
                    sqlite3_bind_int(update, index++, mask | bit);
                    sqlite3_bind_int64(update, index++, mail.sendDate);
                    sqlite3_bind_int64(update, index++, rid);
                    sqlite3_step(update);
                } else {
                    sqlite3_reset(*insertAttendee);
                    // A reset keeps the old bindings, so all seven parameters are bound anew for
                    // each row.
                    sqlite3_bind_int64(*insertAttendee, 1, ++attendeeRid);
                    bindText(*insertAttendee, 2, name);
                    bindText(*insertAttendee, 3, email);
                    bindText(*insertAttendee, 4, pinyin);
                    bindText(*insertAttendee, 5, jianpin);
                    sqlite3_bind_int(*insertAttendee, 6, bit);
                    sqlite3_bind_int64(*insertAttendee, 7, mail.sendDate);
                    sqlite3_step(*insertAttendee);
                }
            }
            for (const json11::Json& object : mail.attachments) {
                std::string id = object["id"].string_value();
                sqlite3_reset(*byAttachment);
                sqlite3_bind_int64(*byAttachment, 1, mail.rid);
                bindText(*byAttachment, 2, id);
                sqlite3_bind_int(*byAttachment, 3, wan::kAttachmentParentMail);
                // With unique ids and an empty table this finds nothing in a run; the query is
                // there because its cost belongs in the comparison.
                if (sqlite3_step(*byAttachment) == SQLITE_ROW) continue;
                const std::string name = object["name"].string_value();
                // The UUID gives each attachment a path of its own, though the file names repeat
                // ("report 0.pdf" in every mail). The URL and the path relative to the documents
                // folder are both derived from it below.
                const std::string path = cache->GetCachePath(zorvel::StringUtils::generateUUID(), name);
                sqlite3_stmt* insert = *insertAttachment;
                sqlite3_reset(insert);
                // The binds must follow the column order of wan::Attachment::insertStatement(), 26
                // parameters from the rid to the encoding. A column added there needs its bind at
                // the same place here, or the values after it shift.
                int index = 1;
                sqlite3_bind_int64(insert, index++, ++attachmentRid);
                sqlite3_bind_int64(insert, index++, mail.rid);
                sqlite3_bind_int(insert, index++, wan::kAttachmentParentMail);
                bindText(insert, index++, id);
                bindText(insert, index++, object["contentId"].string_value());
                bindText(insert, index++, name);
                sqlite3_bind_int64(insert, index++, object["size"].longLong_value());
                bindText(insert, index++, object["tempLocation"].string_value());
                bindText(insert, index++, zorvel::StringUtils::URLFromFilePath(path));
                bindText(insert, index++, zorvel::StringUtils::relativePath2Path(path, documents));
                sqlite3_bind_double(insert, index++, object["width"].number_value());
                sqlite3_bind_double(insert, index++, object["height"].number_value());
                bindText(insert, index++, object["localId"].string_value());
                sqlite3_bind_int64(insert, index++, 0);  // createDate
                sqlite3_bind_int(insert, index++, 0);    // downloadStatus
                sqlite3_bind_int(insert, index++, 0);    // isInline
                for (int k = 0; k < 4; ++k) bindText(insert, index++, "");  // origin columns
                sqlite3_bind_int(insert, index++, 0);                       // scanResult
                for (int k = 0; k < 4; ++k) bindText(insert, index++, "");  // thumbnail, item, type, charset
                sqlite3_bind_int(insert, index++, -1);                      // encoding
                sqlite3_step(insert);
            }
        }
    });
}

void BM_MailRows_Entities(benchmark::State& state) {
    // Declared outside the loop so that reportRows can still query the last database.
    std::shared_ptr<gem::Context> context;
    for (auto _ : state) {
        state.PauseTiming();
        // Dropped before the next database is made: in a plain assignment the right side runs
        // first, and the old context would still be held while its file is replaced.
        context.reset();
        context = freshDatabase("entities.sqlite");
        state.ResumeTiming();
        writeThroughEntities(context);
    }
    reportRows(state, context);
}
// The write job may run on another thread, so wall time is measured; the main thread's CPU time
// would miss the work.
BENCHMARK(BM_MailRows_Entities)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_MailRows_Raw(benchmark::State& state) {
    std::shared_ptr<gem::Context> context;
    for (auto _ : state) {
        state.PauseTiming();
        context.reset();
        context = freshDatabase("raw.sqlite");
        state.ResumeTiming();
        writeRaw(context);
    }
    reportRows(state, context);
}
// Same options as the entities' side, which keeps the two comparable and gives the run the name
// that main looks up.
BENCHMARK(BM_MailRows_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
    // The cache root and the documents path must be set before any benchmark runs, as writeRaw
    // reads both. The caches lie inside the documents folder, so the paths can be stored relative
    // to it.
    wan::CacheCenter::sharedInstance()->setRootPath(benchDir() + "/documents/caches");
    wan::SDKContext::sharedInstance()->SetConfigValue(wan::kConfigDocPath, benchDir() + "/documents");
    wan::PinyinOfString("\xE7\x8E\x8B");  // builds the pinyin table before the timing
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match those Google Benchmark builds from the function and its options:
    // changing MinTime or UseRealTime above changes them here too.
    reporter.printRealTimeRatio("BM_MailRows_Entities/min_time:2.000/real_time", "BM_MailRows_Raw/min_time:2.000/real_time",
                                "entities / raw statements");
    quenrak::bench::removeBenchFolder(benchDir());
    return 0;
}
