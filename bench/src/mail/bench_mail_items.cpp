// 1,000 stored mails (five recipients and two attachments each) made into
// mail items the way a live mail list makes them (each row read through the
// generated rows with the row cache off and handed to
// `wan::MailItem::MailItemBuilder`; an item makes its recipient lists,
// sender entries and attachment lists when first asked for, which a second
// figure adds: every item's to list, sender and attachments), next to a raw
// prepared
// statement reading every column of the same rows, BLOB bytes included, in
// the same run, and next to the generated rows read with the lists the
// builder uses decoded (the rows' share of the builder's time). Five
// repetitions each, timed inside the read job; the medians and their ratios
// are printed after the figures (goal against the raw read: at most 3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "mail.h"
#include "mail_body.h"
#include "src/mail/item/mail_item.h"

namespace {

constexpr int kMails = 1000;
constexpr int kRecipients = 5;
constexpr int kAttachments = 2;
constexpr int kRepetitions = 5;

// Both sides run inside a read job on the database's read queue; the time
// counted is the job's own, not the hand-over to the queue and back, which
// on a busy machine is larger than the work.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<gem::Context> database() {
    static const auto context = [] {
        const std::string dir = std::filesystem::temp_directory_path() / "quenrak-bench-mail-items";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto c = quenrak::bench::freshMailCommonDatabase(
            dir + "/items.sqlite", "bench@example.com",
            [](const auto& ctx) {
                wan::MailBody::registerClass(ctx);
                wan::Mail::registerClass(ctx);
            },
            [](const auto& ctx, const auto& rw) {
                wan::MailBody::setupTable(ctx, rw);
                wan::Mail::setupTable(ctx, rw);
            });
        c->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& rw) {
            for (int i = 0; i < kMails; ++i) {
                auto mail = std::make_shared<wan::MutableMail>(c);
                mail->setItemID("1" + std::to_string(100000 + i));
                mail->setSubject("Subject of mail " + std::to_string(i));
                mail->setBrief("A short preview of the text of mail " + std::to_string(i));
                mail->setSendDate(1700000000000LL + i);
                auto sender = std::make_shared<wan::MutableAttendee>();
                sender->setEmail("sender" + std::to_string(i % 50) + "@example.com");
                sender->setName("Sender " + std::to_string(i % 50));
                mail->setSender(sender);
                mail->setFrom(sender);
                std::vector<std::shared_ptr<wan::Attendee>> to;
                for (int k = 0; k < kRecipients; ++k) {
                    auto a = std::make_shared<wan::MutableAttendee>();
                    a->setEmail("person" + std::to_string((i + k) % 400) + "@example.com");
                    a->setName("Person " + std::to_string((i + k) % 400));
                    to.push_back(a);
                }
                mail->setToRecipients(to);
                std::vector<std::shared_ptr<wan::Attachment>> attachments;
                for (int k = 0; k < kAttachments; ++k) {
                    auto a = std::make_shared<wan::MutableAttachment>();
                    a->setAttachmentID("att-" + std::to_string(i) + "-" + std::to_string(k));
                    a->setFileNameInServer("report " + std::to_string(k) + ".pdf");
                    a->setByteLength(123456 + i);
                    a->setMimeType("application/pdf");
                    attachments.push_back(a);
                }
                mail->setAttachList(attachments);
                mail->setTags({"1", "u" + std::to_string(i % 7)});
                mail->insertObject(rw);
            }
        });
        return c;
    }();
    return context;
}

// `touch`: every item is also asked for its to list, sender and
// attachments, as a list row showing them would.
void buildItems(benchmark::State& state, bool touch) {
    auto context = database();
    // A list without a signed-in user in the process: the items' user-bound
    // caches (sending states, folders) are not reached while building.
    wan::MailItem::MailItemBuilder builder(nullptr);
    std::vector<std::shared_ptr<acd::IACDKV>> shown;
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            const auto start = std::chrono::steady_clock::now();
            auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail", false);
            std::vector<std::shared_ptr<acd::IACDKV>> items;
            items.reserve(kMails);
            size_t touched = 0;
            while (query->next()) {
                items.push_back(builder.build(wan::Mail::objectFromQuery(query, 0, false), c));
                if (!touch) continue;
                auto item = std::static_pointer_cast<wan::MailItem>(items.back());
                touched += static_cast<size_t>(item->to_recipients()->count() + item->attachments()->count()) +
                           item->sender()->email().size();
            }
            benchmark::DoNotOptimize(touched);
            benchmark::DoNotOptimize(items.data());
            state.SetIterationTime(secondsSince(start));
            if (items.size() != kMails) state.SkipWithError("rows missing");
            // As a list does when it reads its window again: the new items
            // replace the shown ones once they are all made.
            shown.swap(items);
        });
        if (state.error_occurred()) break;
    }
}
void BM_MailItems1k_Builder(benchmark::State& state) { buildItems(state, false); }
BENCHMARK(BM_MailItems1k_Builder)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5)->UseManualTime();

void BM_MailItems1k_BuilderShown(benchmark::State& state) { buildItems(state, true); }
BENCHMARK(BM_MailItems1k_BuilderShown)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5)->UseManualTime();

// The same rows read through the generated rows with every list the builder
// reads decoded, but no item made: what of the builder's time is the rows'.
void BM_MailItems1k_DecodedRows(benchmark::State& state) {
    auto context = database();
    std::vector<std::shared_ptr<wan::Mail>> shown;
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            const auto start = std::chrono::steady_clock::now();
            auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail", false);
            std::vector<std::shared_ptr<wan::Mail>> rows;
            rows.reserve(kMails);
            size_t touched = 0;
            while (query->next()) {
                auto row = wan::Mail::objectFromQuery(query, 0, false);
                touched += row->toRecipients().size() + row->ccRecipients().size() + row->bccRecipients().size() +
                           row->attachList().size() + row->resourceList().size() + (row->sender() ? 1 : 0) +
                           (row->from() ? 1 : 0);
                rows.push_back(std::move(row));
            }
            benchmark::DoNotOptimize(touched);
            state.SetIterationTime(secondsSince(start));
            if (rows.size() != kMails) state.SkipWithError("rows missing");
            shown.swap(rows);
        });
        if (state.error_occurred()) break;
    }
}
BENCHMARK(BM_MailItems1k_DecodedRows)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5)->UseManualTime();

// What a hand-written reader keeps of one row: every value, BLOBs as bytes.
struct RawRow {
    std::vector<int64_t> integers;
    std::vector<std::string> texts;
};

void BM_MailItems1k_RawRead(benchmark::State& state) {
    auto context = database();
    std::vector<RawRow> kept;
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            const auto start = std::chrono::steady_clock::now();
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c->handle(), "SELECT * FROM Mail", -1, &s, nullptr);
            std::vector<RawRow> rows;
            rows.reserve(kMails);
            const int columns = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                RawRow& row = rows.emplace_back();
                row.integers.reserve(static_cast<size_t>(columns));
                row.texts.reserve(static_cast<size_t>(columns));
                for (int column = 0; column < columns; ++column) {
                    switch (sqlite3_column_type(s, column)) {
                        case SQLITE_BLOB:
                        case SQLITE_TEXT:
                            row.texts.emplace_back(static_cast<const char*>(sqlite3_column_blob(s, column)),
                                                   static_cast<size_t>(sqlite3_column_bytes(s, column)));
                            break;
                        default:
                            row.integers.push_back(sqlite3_column_int64(s, column));
                    }
                }
            }
            sqlite3_finalize(s);
            benchmark::DoNotOptimize(rows.data());
            state.SetIterationTime(secondsSince(start));
            if (rows.size() != kMails) state.SkipWithError("rows missing");
            kept.swap(rows);
        });
        if (state.error_occurred()) break;
    }
}
BENCHMARK(BM_MailItems1k_RawRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5)->UseManualTime();

using quenrak::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    database();  // the rows are written before any timing
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double built = reporter.median("BM_MailItems1k_Builder");
    const double raw = reporter.median("BM_MailItems1k_RawRead");
    const double decoded = reporter.median("BM_MailItems1k_DecodedRows");
    const double shown = reporter.median("BM_MailItems1k_BuilderShown");
    if (built > 0 && raw > 0) {
        std::printf("\nmedian of %d: mail items through the builder %.3f ms, raw read %.3f ms, decoded rows %.3f ms\n",
                    kRepetitions, built, raw, decoded);
        std::printf("mail items through the builder / raw read (real time, medians): %.3f (goal: at most 3)\n",
                    built / raw);
        if (shown > 0) {
            std::printf("mail items with their to lists, senders and attachments / raw read (real time, medians): "
                        "%.3f (%.3f ms)\n",
                        shown / raw, shown);
        }
        if (decoded > 0) {
            std::printf("mail items through the builder / decoded rows (real time, medians): %.3f\n", built / decoded);
        }
    }
    return 0;
}
