// The mail bridge's cost on two reads the screens make often, each beside
// its baseline measured in the same run, over real databases:
// - the subject, sender and date of 50 conversation rows through the
//   session list model (`data()` with the row role, then the wrapper's
//   three getters, as a list cell does), against the core list's
//   `objectAtACDIP` and the same three column reads;
// - `readMailWithItemID` through the mail module's proxy, then the mail's
//   subject, against the core module's call and the same read.
// Each figure is the median of nine repetitions, run interleaved with its
// baseline's, so that a machine busy with other work shifts both alike.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attendee.h"
#include "bench/support/mail_common_database.h"
#include "bench/support/recording_reporter.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/records/wan_session.h"
#include "bridge/start.h"
#include "bridge/mail/wan_mail_module.h"
#include "mail.h"
#include "session.h"
#include "tests/src/mail/module/module_world.h"

namespace {

constexpr int kRows = 50;
constexpr int kRepetitions = 9;

struct Fixture {
    std::shared_ptr<gem::Context> context;
    std::unique_ptr<WANSessionSQLModel> model;
};

Fixture& fixture() {
    static Fixture* const made = [] {
        auto* f = new Fixture;
        const std::string folder = quenrak::bench::freshBenchFolder("quenrak-bench-session-rows");
        f->context = quenrak::bench::freshMailCommonDatabase(
            folder + "/user.sqlite", "bench@quenrak.test",
            [](const std::shared_ptr<gem::Context>& c) { wan::Session::registerClass(c); },
            [](const std::shared_ptr<gem::Context>& c, const std::shared_ptr<gem::ReadWriteConnection>& rw) {
                wan::Session::setupTable(c, rw);
            });
        // One transaction for every row.
        f->context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < kRows; ++i) {
                auto row = std::make_shared<wan::MutableSession>(f->context);
                row->setSessionID("s" + std::to_string(i));
                row->setSubject("Quarterly planning, part " + std::to_string(i));
                row->setSendDate(1700000000 + i);
                auto sender = std::make_shared<wan::MutableAttendee>();
                sender->setEmail("sender" + std::to_string(i) + "@quenrak.test");
                sender->setName("Sender " + std::to_string(i));
                row->setSender(sender);
                row->insertObject(c);
            }
        });
        f->model = std::make_unique<WANSessionSQLModel>();
        f->model->setup(GemContext(f->context), "", "sendDate:0", "", -1, {}, {}, true);
        while (f->model->rowCount() < kRows) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return f;
    }();
    return *made;
}

void BM_DirectSessionReads(benchmark::State& state) {
    const auto& core = fixture().model->imp();
    for (auto _ : state) {
        size_t length = 0;
        int64_t dates = 0;
        for (uint32_t r = 0; r < kRows; ++r) {
            const auto row = std::dynamic_pointer_cast<wan::Session>(core->objectAtACDIP(makeACDIP(0, r)).objectValue());
            length += row->subject().size();
            length += row->sender() ? row->sender()->email().size() : 0;
            dates += row->sendDate();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(dates);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DirectSessionReads)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_SessionModelData(benchmark::State& state) {
    auto& model = *fixture().model;
    for (auto _ : state) {
        size_t length = 0;
        int64_t dates = 0;
        for (int r = 0; r < kRows; ++r) {
            const WANSession session = model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANSession>();
            length += session.subject().size();
            length += session.sender().isValid() ? 1 : 0;
            dates += session.sendDate();
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(dates);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SessionModelData)->Repetitions(kRepetitions)->MinTime(0.1);

// A synced inbox of the mail world, made before the bridge takes "main".
struct MailReads {
    moduleworld::ModuleWorld w;
    std::string itemId;
    MailReads() {
        const auto ids = w.seed("1", 4);
        itemId = w.world.mail(ids.at(0))->itemID();
    }
};

MailReads* mailReads() {
    static MailReads* const made = new MailReads;  // outlives main's locals, as the SDK it started
    return made;
}

void BM_CoreReadMailWithItemID(benchmark::State& state) {
    auto& reads = *mailReads();
    const auto module = reads.w.module;
    const auto account = reads.w.world.account;
    for (auto _ : state) {
        const auto mail = module->readMailWithItemID(account, reads.itemId);
        benchmark::DoNotOptimize(mail ? mail->subject().size() : 0);
    }
}
BENCHMARK(BM_CoreReadMailWithItemID)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_ProxyReadMailWithItemID(benchmark::State& state) {
    auto& reads = *mailReads();
    const auto module = WANMailModule::fromCore(reads.w.module);
    const WANAccount account(reads.w.world.account);
    const QString itemId = QString::fromStdString(reads.itemId);
    for (auto _ : state) {
        const WANMail mail = module->readMailWithItemID(account, itemId);
        benchmark::DoNotOptimize(mail.subject().size());
    }
}
BENCHMARK(BM_ProxyReadMailWithItemID)->Repetitions(kRepetitions)->MinTime(0.1);

using quenrak::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    mailReads();
    bridge::Start();
    bridge::mail::loadMailClassMap();
    // Repetitions of a figure and of its baseline take turns.
    quenrak::bench::initializeInterleaved(argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_SessionModelData", "BM_DirectSessionReads",
                              "session model data() over 50 rows (subject, sender, date) / objectAtACDIP reads",
                              "<= 1.2");
    reporter.printMedianRatio("BM_ProxyReadMailWithItemID", "BM_CoreReadMailWithItemID",
                              "readMailWithItemID through the proxy / the core's call", "<= 1.5");
    benchmark::Shutdown();
    bridge::Stop();
    return 0;
}
