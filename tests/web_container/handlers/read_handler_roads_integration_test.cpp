// The rows of the read handlers through the account's web-container module,
// under each scripted fault of the request behind them (the signature
// refresh on "v1/items/sync"; the others read only the database): every
// request gets exactly one answer, of its handler's own shape.
#include <gtest/gtest.h>

#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "tests/web_container/web_world.h"
#include "web_container/module/web_container_module.h"

namespace {

using namespace webworld;
namespace faults = testservice::faults;

struct Request {
    const char* module;
    const char* method;
    const char* params;
    // A member every answer of the row's own shape has.
    const char* member;
};

const Request kRequests[] = {
    {"mms", "callCommonMethod", R"({"funcName": "calendarListFolder"})", "data"},
    {"Contact", "/quenrak/openapi/mms/callCommonMethod.txt", R"({"funcName": "calendarListFolder"})", "data"},
    {"mms", "callCommonMethod", R"({"funcName": "contactListTag", "storageType": "x"})", "message"},
    {"navigate", "getMailNavData", R"({"queryFolder": 1})", "folders"},
    {"settingsGeneral", "getSignatureList", "{}", "dataList"},
    {"settingsGeneral", "getSignature", R"({"signatureId": "nope"})", "message"},
    {"settingsGeneral", "getSignature", "not json", "message"},
};

class ReadHandlerRoads : public ::testing::Test {
protected:
    ReadHandlerRoads() {
        static auto* signatureEntities = new wan::SignatureSyncEntityFactory();
        wan::ISyncEntityFactory::Register("signature", signatureEntities);
        w.state([](testservice::StateData& d) {
            d.signatures.put(d.items, kEmail, {{"signatureTitle", "Work"}, {"bodyHTML", "<p>Work</p>"}, {"date", 1}});
        });
    }
    WebWorld w;
};

TEST_F(ReadHandlerRoads, EveryRequestIsAnsweredOnceUnderEachFault) {
    struct Case {
        const char* name;
        testservice::FaultScript fault;
        bool release = false;
    };
    const Case cases[] = {
        {"none", faults::delay(std::chrono::milliseconds(0))},
        {"status 500", faults::serverError()},
        {"status 401", faults::status(401)},
        {"delay", faults::delay(std::chrono::milliseconds(300))},
        {"stall", faults::stall(), true},
        {"drop", faults::drop()},
        {"not JSON", notJson()},
        {"resultCode text", faults::resultCode("FA_OVERFLOW", "too many")},
        {"resultCode number", faults::resultCode(500)},
        {"resultCode null", faults::resultCode(nullptr)},
        {"no resultCode", faults::withoutResultCode()},
    };
    auto module = wan::WebContainerModule::Create(w.account());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.service().script("api", "v1/items/sync", faults::sticky(c.fault));

        const size_t syncs = w.service().requestsTo("api", "v1/items/sync").size();
        std::vector<std::shared_ptr<RecordingPage>> pages;
        for (const auto& request : kRequests) {
            pages.push_back(std::make_shared<RecordingPage>());
            module->ajaxRequest(w.account(), request.module, request.method, request.params, pages.back());
        }
        if (c.release) {
            ASSERT_TRUE(runMainUntil([&] { return w.service().requestsTo("api", "v1/items/sync").size() > syncs; }));
            w.service().releaseStalled();
        }
        ASSERT_TRUE(runMainUntil([&] {
            for (const auto& page : pages) {
                if (page->count() == 0) return false;
            }
            return true;
        }));
        // Time for a second answer to show, were one to come.
        w.service().clearAllScripts();
        w.service().releaseStalled();
        runMainUntil([] { return false; }, std::chrono::milliseconds(300));
        for (size_t i = 0; i < pages.size(); ++i) {
            ASSERT_EQ(pages[i]->count(), 1u) << kRequests[i].method << " " << kRequests[i].params;
            const json11::Json answer = pages[i]->answers()[0].json();
            EXPECT_FALSE(answer[kRequests[i].member].is_null())
                << kRequests[i].method << " " << pages[i]->texts()[0];
        }
    }
}

}  // namespace
