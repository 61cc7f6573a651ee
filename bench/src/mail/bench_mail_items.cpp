// 1,000 stored mails (five recipients and two attachments each) made into
// mail items the way a live mail list makes them (each row read through the
// generated rows with the row cache off and handed to
// `wan::MailItem::MailItemBuilder`, which builds the recipient lists, the
// sender entries and both attachment lists), next to a raw prepared
// statement reading every column of the same rows, BLOB bytes included, in
// the same run. Five repetitions each; the medians and their ratio are
// printed after the figures (goal: at most 3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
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

void BM_MailItems1k_Builder(benchmark::State& state) {
    auto context = database();
    // A list without a signed-in user in the process: the items' user-bound
    // caches (sending states, folders) are not reached while building.
    wan::MailItem::MailItemBuilder builder(nullptr);
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail", false);
            std::vector<std::shared_ptr<acd::IACDKV>> items;
            items.reserve(kMails);
            while (query->next()) items.push_back(builder.build(wan::Mail::objectFromQuery(query, 0, false), c));
            benchmark::DoNotOptimize(items.data());
            if (items.size() != kMails) state.SkipWithError("rows missing");
        });
    }
}
BENCHMARK(BM_MailItems1k_Builder)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5);

// What a hand-written reader keeps of one row: every value, BLOBs as bytes.
struct RawRow {
    std::vector<int64_t> integers;
    std::vector<std::string> texts;
};

void BM_MailItems1k_RawRead(benchmark::State& state) {
    auto context = database();
    for (auto _ : state) {
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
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
            if (rows.size() != kMails) state.SkipWithError("rows missing");
        });
    }
}
BENCHMARK(BM_MailItems1k_RawRead)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.5);

// Keeps every repetition's real time, so that medians can be printed.
class MedianReporter final : public quenrak::bench::RecordingReporter {
public:
    MedianReporter() : RecordingReporter(Key::FunctionName) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        RecordingReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const {
        auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) return 0;
        auto values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    database();  // the rows are written before any timing
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double built = reporter.median("BM_MailItems1k_Builder");
    const double raw = reporter.median("BM_MailItems1k_RawRead");
    if (built > 0 && raw > 0) {
        std::printf("\nmedian of %d: mail items through the builder %.3f ms, raw read %.3f ms\n", kRepetitions, built,
                    raw);
        std::printf("mail items through the builder / raw read (real time, medians): %.3f (goal: at most 3)\n",
                    built / raw);
    }
    return 0;
}
