// The contacts bridge's cost on two reads the screens make often, each
// beside its baseline measured in the same run:
// - `data()` with the row role over 50 rows of the contact service's live
//   contact-item list, then the name, address and group reads of a row,
//   against `objectAtACDIP` on the core list and the same reads on its items;
// - `findContactWithEmailInFolders` through the contact module's proxy
//   (Qt values in and out, then the name read), against the core module's
//   own call and the same read.
// Repetitions of a figure and of its baseline take turns; the figures
// compared are the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/recording_reporter.h"
#include "bridge/contact/contact_rows.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/start.h"
#include "contact.h"
#include "src/contact/item/contact_item.h"
#include "src/contact/module/contact_module.h"
#include "tests/src/contact/contact_world.h"

namespace {

constexpr int kRows = 50;
constexpr int kRepetitions = 9;
const char* const kAddress = "person37@quenrak.test";

// A signed-in account with one contact folder of 50 contacts in five
// groups, made before the bridge takes "main".
struct Contacts {
    contacttest::ContactWorld world{false};
    std::shared_ptr<wan::Folder> folder;
    std::unique_ptr<WANContactItemSQLModel> model;
    Contacts() {
        folder = world.addContactFolder(100, "9", "ungrouped");
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < kRows; ++i) {
                auto row = std::make_shared<wan::MutableContact>(world.database);
                row->setName("Person " + std::to_string(i));
                row->setPinYinName("person" + std::to_string(100 + i));
                row->setEmail("person" + std::to_string(i) + "@quenrak.test");
                row->setGroupName("group" + std::to_string(i % 5));
                row->setFolderRID(folder->rid());
                row->insertObject(c);
            }
        });
    }
};

Contacts* contacts() {
    static Contacts* const made = new Contacts;  // outlives main's locals, as the SDK it started
    return made;
}

void BM_DirectContactItemReads(benchmark::State& state) {
    const auto& core = contacts()->model->imp();
    for (auto _ : state) {
        size_t length = 0;
        for (uint32_t r = 0; r < kRows; ++r) {
            const auto item =
                std::dynamic_pointer_cast<wan::ContactItem>(core->objectAtACDIP(makeACDIP(0, r)).objectValue());
            length += item->name().size() + item->email().size() + item->groupName().size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DirectContactItemReads)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_ContactItemModelData(benchmark::State& state) {
    auto& model = *contacts()->model;
    for (auto _ : state) {
        qsizetype length = 0;
        for (int r = 0; r < kRows; ++r) {
            const WANContactItem item =
                model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANContactItem>();
            length += item.name().size() + item.email().size() + item.groupName().size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ContactItemModelData)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_CoreFindContactWithEmailInFolders(benchmark::State& state) {
    auto& fixture = *contacts();
    const auto module = WANContactModule::GetInstance()->toCore();
    const std::vector<std::shared_ptr<wan::Folder>> folders{fixture.folder};
    const auto account = fixture.world.account;
    for (auto _ : state) {
        const auto contact = module->findContactWithEmailInFolders(kAddress, folders, false, account);
        benchmark::DoNotOptimize(contact ? contact->name().size() : 0);
    }
}
BENCHMARK(BM_CoreFindContactWithEmailInFolders)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_ProxyFindContactWithEmailInFolders(benchmark::State& state) {
    auto& fixture = *contacts();
    const auto module = WANContactModule::GetInstance();
    const QList<WANFolder> folders{WANFolder(fixture.folder)};
    const WANAccount account(fixture.world.account);
    const QString address = QString::fromLatin1(kAddress);
    for (auto _ : state) {
        const WANContact contact = module->findContactWithEmailInFolders(address, folders, false, account);
        benchmark::DoNotOptimize(contact.name().size());
    }
}
BENCHMARK(BM_ProxyFindContactWithEmailInFolders)->Repetitions(kRepetitions)->MinTime(0.1);

using quenrak::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Contacts& fixture = *contacts();
    bridge::Start();
    bridge::contact_rows::loadContactClassMap();
    WANContactService::Install();
    auto service = WANContactService::GetInstance(WANUser(fixture.world.user));
    if (!service || !WANContactModule::GetInstance()) {
        std::fprintf(stderr, "the contact kit did not load\n");
        return 1;
    }
    fixture.model = service->GetContactSQLModel("", "pinYinName:1", "");
    if (!fixture.model) {
        std::fprintf(stderr, "no contact list\n");
        return 1;
    }
    while (fixture.model->rowCount() < kRows) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    quenrak::bench::initializeInterleaved(argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_ContactItemModelData", "BM_DirectContactItemReads",
                              "contact-item model data() over 50 rows (name, email, groupName) / objectAtACDIP reads",
                              "<= 1.2");
    reporter.printMedianRatio("BM_ProxyFindContactWithEmailInFolders", "BM_CoreFindContactWithEmailInFolders",
                              "findContactWithEmailInFolders through the proxy / the core's call", "<= 1.5");
    benchmark::Shutdown();
    bridge::Stop();
    return 0;
}
