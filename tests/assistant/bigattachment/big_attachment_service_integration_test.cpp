// The big-attachment plug-in: its kit and its kits' order, the service in
// slot 18, a parsed row's attachment id or icon, and attachment ids asked of
// the service, asked again a bounded number of times when a reply has none.
#include <gtest/gtest.h>

#include <algorithm>

#include "assistant/bigattachment/big_attachment_service.h"
#include "big_attachment.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/service/fault_script.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace {

namespace faults = quenrak::testservice::faults;
using quenrak::test::runMainUntil;
constexpr const char* kServiceEmail = "bo@example.com";
// Scripted faults and the request count are both looked up by this path, so it has to match the
// one the plug-in really requests.
constexpr const char* kGenerate = "v2/cj/MMS2/NetDiskGenerateBigAttach";

// Each test gets a fresh world with one signed-in account, and generate() turns the plug-in's
// callback pair into a plain value that can be compared.
class BigAttachmentKit : public ::testing::Test {
protected:
    BigAttachmentKit() {
        zorvel_gen::BigAttachmentService::Install();
        world.Start();
        account = world.module->SignIn(kServiceEmail);
        world.service.addAccount(kServiceEmail, "token-bo");
        // This must be the same token the service was given for the address above; change the two
        // together.
        wan::RPCClientFactory::sharedInstance()->get_client(kServiceEmail)->setToken("token-bo");
        // The delay is a static setting that outlives the fixture, so the destructor sets it again
        // for later tests in the process.
        wan::BigAttachmentService::SetRetryDelay(0.001);
    }
    ~BigAttachmentKit() override { wan::BigAttachmentService::SetRetryDelay(1.0); }

    struct Outcome {
        int infos = 0;
        int errors = 0;
        std::string attachId;
        std::string link;
        int64_t code = 0;
        std::string message;
    };
    Outcome generate(const std::string& item) {
        auto plugin = std::dynamic_pointer_cast<wan::BigAttachmentService>(
            zorvel_gen::BigAttachmentService::GetInstance());
        EXPECT_TRUE(plugin);
        // Both callbacks share ownership of the outcome, so one that fires after the wait has
        // given up still writes to live memory.
        auto out = std::make_shared<Outcome>();
        plugin->GenerateBigAttachWithNetDiskId(
            wan::SDKContext::sharedInstance(), account, item,
            std::make_shared<wan::GenerateBigAttachInfoFunction>([out](const std::string& id, const std::string& l) {
                out->infos++;
                out->attachId = id;
                out->link = l;
            }),
            std::make_shared<wan::BaseErrorFunction>([out](int64_t c, const std::string& m, const std::string&) {
                out->errors++;
                out->code = c;
                out->message = m;
            }));
        // Either callback ends the wait. An EXPECT is used because ASSERT macros return without a
        // value, which a function returning Outcome can't do.
        EXPECT_TRUE(runMainUntil([&] { return out->infos + out->errors > 0; }));
        // Work still queued on main runs before the counts are read, so a second answer posted
        // there would show up as 2 instead of being missed.
        quenrak::test::drainMain();
        return *out;
    }
    // Counts since the last clearRequests(), which is why the retry test clears before each new
    // item.
    size_t asked() { return world.service.requestsTo("api", kGenerate).size(); }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
};

TEST_F(BigAttachmentKit, InstallsItsKitsOnceInOrderAndItsServiceIsInSlot18) {
    // The constructor has already installed the kit; this second call must not add either factory
    // again.
    zorvel_gen::BigAttachmentService::Install();
    std::vector<std::string> names;
    for (auto* factory : wan::ServiceManager::Factories()) names.push_back(factory->GetName());
    // A name that isn't found gives names.size(), above every real index, so a missing common or
    // mail kit fails the comparison where it stands on the left.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(std::count(names.begin(), names.end(), "netdisk"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "bigattachment"), 1);
    // The mail kit's tables stand on the common kit's: in a process where
    // this kit is the first installed, the common kit still comes first.
    EXPECT_LT(at(wan::CommonBizFactory::kName), at("mail"));
    EXPECT_LT(at("mail"), at("netdisk"));
    EXPECT_LT(at("netdisk"), at("bigattachment"));
    auto service = zorvel_gen::BigAttachmentService::GetInstance();
    ASSERT_TRUE(service);
    EXPECT_EQ(world.root()->Get(wan::kRootSlotBigAttachmentService), std::dynamic_pointer_cast<wan::BaseObject>(service));
}

TEST_F(BigAttachmentKit, AParsedRowGetsItsIdFromTheLinkOrAnIconForItsName) {
    auto plugin = std::dynamic_pointer_cast<wan::BigAttachmentService>(zorvel_gen::BigAttachmentService::GetInstance());
    ASSERT_TRUE(plugin);
    auto linked = std::make_shared<wan::MutableBigAttachment>();
    // The id is percent-encoded in the query: %2F is a slash, so a%2Fb has to come out as a/b.
    linked->setDownloadUrl("https://mail.example/quenrak/openLinks/downloadMimeMetaDiskBigAttach?id=a%2Fb");
    plugin->CompleteBigAttachInfo(linked);
    EXPECT_EQ(linked->bigAttachmentID(), "a/b");
    EXPECT_EQ(linked->iconUrl(), "");

    auto named = std::make_shared<wan::MutableBigAttachment>();
    named->setBigAttachmentID("x");
    named->setName("report.pdf");
    plugin->CompleteBigAttachInfo(named);
    EXPECT_NE(named->iconUrl().find("pdf"), std::string::npos) << named->iconUrl();

    auto iconed = std::make_shared<wan::MutableBigAttachment>();
    iconed->setBigAttachmentID("x");
    iconed->setName("report.pdf");
    // The only difference from the row before: an icon already set must survive, even though the
    // name alone would have given a pdf one.
    iconed->setIconUrl("kept");
    plugin->CompleteBigAttachInfo(iconed);
    EXPECT_EQ(iconed->iconUrl(), "kept");
}

TEST_F(BigAttachmentKit, AnAttachmentIdIsAskedAgainAtMostThreeTimes) {
    auto out = generate("temp-7");
    EXPECT_EQ(out.infos, 1);
    EXPECT_EQ(out.attachId, "ba-temp-7");
    EXPECT_NE(out.link.find("/quenrak/openLinks/downloadMimeMetaDiskBigAttach?id=ba-temp-7"), std::string::npos);
    EXPECT_EQ(asked(), 1u);

    // Two replies without an id, then one with it: generated.
    world.service.clearRequests();
    // Each script is used up by one request, so requests one and two lose the id and the third is
    // answered in full: 3 asked.
    world.service.script("api", kGenerate, faults::dropField("attachId"));
    world.service.script("api", kGenerate, faults::dropField("attachId"));
    out = generate("temp-8");
    EXPECT_EQ(out.infos, 1);
    EXPECT_EQ(out.attachId, "ba-temp-8");
    EXPECT_EQ(asked(), 3u);

    // Four without: the caller hears once that it was not generated.
    world.service.clearRequests();
    // A sticky fault applies to every request, so only the limit ends the loop: the first request
    // plus three repeats makes 4.
    world.service.script("api", kGenerate, faults::sticky(faults::dropField("attachId")));
    out = generate("temp-9");
    EXPECT_EQ(out.infos, 0);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.code, 300);
    EXPECT_EQ(out.message, "big attachment not generated");
    EXPECT_EQ(asked(), 4u);

    // Removes the sticky fault, so the error for the empty item can't come from it.
    world.service.clearAllScripts();
    out = generate("");
    EXPECT_EQ(out.errors, 1);
    // Code 1 tells the empty item apart from the 300 given when the repeats run out.
    EXPECT_EQ(out.code, 1);
}

}  // namespace
