// The module's black and white lists against the local test service: pages
// capped at the configured limit, batches sent last address first and
// answered once, an empty batch answered at once without a request.
#include <atomic>

#include <gtest/gtest.h>

#include "src/mail/tag/tag_util.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;
using V = std::vector<std::string>;

struct Done {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    std::function<void()> success() {
        return [this] { successes++; };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            code = e->error_code();
            failures++;
        };
    }
    int calls() const { return successes + failures; }
};

class Page final : public zorvel_gen::StringListCallback {
public:
    void call(const std::vector<std::string>& values) override {
        found = values;
        calls++;
    }
    V found;
    std::atomic<int> calls{0};
};

class MailModuleAntiSpam : public ::testing::Test {
protected:
    void wait(const Done& done) {
        EXPECT_TRUE(runMainUntil([&] { return done.calls() > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(done.calls(), 1);
    }
    V sentAddresses(const std::string& path, const char* key) {
        V out;
        for (const auto& data : w.requests(path)) out.push_back(data.value(key, ""));
        return out;
    }
    ModuleWorld w;
};

TEST_F(MailModuleAntiSpam, BatchesGoLastFirstAndPagesAreCapped) {
    Done added;
    w.module->addAntiSpamListForBatch(w.world.account, true, {"a@x.com", "b@x.com", "c@x.com"}, false,
                                      added.success(), added.failure());
    wait(added);
    EXPECT_EQ(added.successes, 1);
    EXPECT_EQ(sentAddresses("v1/blacklist/add", "blackAddress"), (V{"c@x.com", "b@x.com", "a@x.com"}));

    // Only the first fails ("not-an-address" is refused): still a success.
    Done partly;
    w.module->addAntiSpamListForBatch(w.world.account, false, {"not-an-address", "d@x.com"}, true, partly.success(),
                                      partly.failure());
    wait(partly);
    EXPECT_EQ(partly.successes, 1);

    for (const auto& [asked, sent] : std::vector<std::pair<int32_t, int64_t>>{{1000, 500}, {20, 20}}) {
        auto page = std::make_shared<Page>();
        Done failed;
        w.module->loadAntiSpamList(w.world.account, true, 0, asked, page, failed.failure());
        ASSERT_TRUE(runMainUntil([&] { return page->calls + failed.calls() > 0; }));
        EXPECT_EQ(page->found, (V{"c@x.com", "b@x.com", "a@x.com"})) << "in the order the service added them";
        EXPECT_EQ(w.requests("v1/blacklist/load").back().value("length", int64_t{-1}), sent) << asked;
    }

    // Every removal refused: the error of the last answer, once.
    Done removed;
    w.module->delAntiSpamListForBatch(w.world.account, true, {"x@x.com", "y@x.com"}, removed.success(),
                                      removed.failure());
    wait(removed);
    EXPECT_EQ(removed.failures, 1);
    EXPECT_EQ(sentAddresses("v1/blacklist/del", "blackAddress"), (V{"y@x.com", "x@x.com"}));

    const size_t before = w.world.world.service.requests().size();
    Done empty;
    EXPECT_NE(w.module->delAntiSpamListForBatch(w.world.account, false, {}, empty.success(), empty.failure()),
              nullptr);
    wait(empty);
    EXPECT_EQ(empty.successes, 1);
    EXPECT_EQ(w.world.world.service.requests().size(), before);

    Done single;
    w.module->delAntiSpamList(w.world.account, true, "a@x.com", single.success(), single.failure());
    wait(single);
    EXPECT_EQ(single.successes, 1);
}

// A created tag lands as a Tag row with the id the service gave; renaming
// and removing it each answer once, through the tag kit's tasks.
TEST_F(MailModuleAntiSpam, CreatedTagsAreStoredRenamedAndRemoved) {
    Done created;
    w.module->createTag("Work", w.world.account, created.success(), created.failure());
    wait(created);
    EXPECT_EQ(created.successes, 1);
    ASSERT_EQ(w.requests("v1/tag/add").size(), 1u);
    std::string name;
    w.world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        if (auto tag = wan::TagUtil::tagWithValue(c, "t1")) name = tag->tagName();
    });
    EXPECT_EQ(name, "Work");

    Done renamed;
    w.module->updateTag("t1", "Home", "#fff", w.world.account, renamed.success(), renamed.failure());
    Done removed;
    w.module->removeTag("t1", w.world.account, removed.success(), removed.failure());
    wait(renamed);
    wait(removed);
    EXPECT_EQ(renamed.successes, 1);
    EXPECT_EQ(removed.successes, 1);
    EXPECT_EQ(renamed.failures + removed.failures, 0);
    ASSERT_EQ(w.requests("v1/tag/update").size(), 1u);
    ASSERT_EQ(w.requests("v1/tag/remove").size(), 1u);
}

}  // namespace
