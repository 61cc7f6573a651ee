// Paging mails in through the mail module against the local test service:
// three folders of 300 mails each refreshed and paged until exhausted, the
// unread, tag and attachment pages, and the failures of each path; every
// call answers once, on "main", after its rows are committed.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using moduleworld::SearchPageTask;
namespace faults = quenrak::testservice::faults;

constexpr size_t kPerFolder = 300;
// fill() dates its mails straight on through this list, so the order decides which folder is
// older: "1" covers minutes 1 to 300 after the start date, "5" covers 301 to 600 and "3" covers
// 601 to 900. The cut-off at minute 200 in the unread test counts on "1" coming first.
const std::vector<std::string> kPaged = {"1", "5", "3"};

// Swaps the tasks behind tag and attachment pages for SearchPageTask, which asks by offset, and
// keeps the running offsets itself. The seams are reached through static calls and outlive the
// fixture, so seams left in place would change the tests that run afterwards.
class MailModulePaging : public ::testing::Test {
protected:
    MailModulePaging() {
        saved = wan::MailKitSeams::Get();
        savedModuleSeams = wan::MailModuleSeams::Get();
        // The page tasks search from where the last page of their kind ended.
        auto offsets = this->offsets;
        // The lambda holds the offsets map by shared pointer rather than through the fixture, so a
        // seam called late still finds a live map.
        wan::MailKitSeams::Update([offsets](wan::MailKitSeams& seams) {
            seams.tagMailsTask = [offsets](const std::shared_ptr<wan::SDKContext>&,
                                           const std::shared_ptr<wan::Account>& account, const std::string& tag,
                                           bool loadMore, bool unread) {
                auto extend = std::make_shared<wan::MailSearchExtend>(-1, "", tag);
                extend->setInt("returnStructure", 1);
                if (loadMore && unread) extend->setBool("read", false);
                // A key seen for the first time starts at 0. Plain and unread pages count
                // separately: after two plain pages "tag:t9" stands at 100 while "tag:t9:unread"
                // still starts from the beginning.
                auto& offset = (*offsets)["tag:" + tag + (unread ? ":unread" : "")];
                auto task = std::make_shared<SearchPageTask>(account, extend, loadMore ? offset : 0, 50);
                // The offset moves on when the task is built, not when it succeeds, so a page that
                // fails is not asked for again. Successive load-more calls start at 0, 50 and 100.
                offset += 50;
                return wan::MailKitSeams::TagMailsTask{task, [task] { return task->result(); }};
            };
        });
        // Built from defaults rather than from the saved copy, so module seams other than this one
        // have their default values during the test.
        wan::MailModuleSeams seams;
        seams.attachmentMailsTask = [offsets](const std::shared_ptr<wan::SDKContext>&,
                                              const std::shared_ptr<wan::Account>& account,
                                              const std::shared_ptr<wan::Folder>& folder,
                                              const std::shared_ptr<wan::Tag>& tag, int32_t length, bool) {
            auto extend = std::make_shared<wan::MailSearchExtend>(-1, folder ? folder->folderID() : "",
                                                                  tag ? tag->tagValue() : "");
            extend->setBool("hasAttach", true);
            // Pages of 20, so that a folder's 30 attached mails take two.
            (void)length;
            // Folder and tag pages advance apart, here under "attach:5" and "attach:t9". A call
            // without a folder must bring a tag, because the key is then read from it.
            auto& offset = (*offsets)["attach:" + (folder ? folder->folderID() : tag->tagValue())];
            auto task = std::make_shared<SearchPageTask>(account, extend, offset, 20);
            offset += 20;
            return wan::MailModuleSeams::PageTask{task, [task] { return task->result(); }};
        };
        wan::MailModuleSeams::Set(seams);
    }
    ~MailModulePaging() override {
        // The destructor body runs before the members are destroyed, so the seams are already back
        // in place when the world goes down.
        wan::MailKitSeams::Set(saved);
        wan::MailModuleSeams::Set(savedModuleSeams);
    }

    // 300 mails in each paged folder: every third unread, every tenth with
    // an attachment, every fifth tagged "t9"; a minute apart, newest last.
    std::map<std::string, std::vector<std::string>> fill() {
        std::map<std::string, std::vector<std::string>> ids;
        int64_t date = 1690000000000;
        for (const auto& folderId : kPaged) {
            for (size_t i = 0; i < kPerFolder; ++i) {
                // The date grows before it is used, so the first mail is at 1690000060000, and it
                // is not reset between folders, so no two mails share a date. The last argument is
                // the read state: 0, 3, 6 and so on are unread, 100 in each folder.
                auto mail = mailworld::serverMail(folderId + "-" + std::to_string(i), "a@example.com",
                                                  date += 60000, i % 3 != 0);
                // Multiples of ten are multiples of five too, so the attached mails all carry "t9"
                // as well: 30 in a folder, 90 in total.
                if (i % 10 == 0) mail["attachList"] = json::array({{{"id", "a"}, {"name", "x.pdf"}, {"size", 3}}});
                // This tags 60 mails in a folder, 180 in total. Of these the multiples of 15 are
                // also unread, 20 in a folder and 60 in total, which is just enough for a second
                // unread page of 50.
                if (i % 5 == 0) mail["tags"] = json::array({"t9"});
                ids[folderId].push_back(w.world.file(folderId, mail));
            }
        }
        return ids;
    }
    // Counts by the local row id, not the service's folder id, so the folder must already exist
    // locally. The count stays text, hence the std::to_string in the comparisons.
    std::string localCount(const std::string& folderId) {
        return w.world.value("SELECT COUNT(*) FROM Mail WHERE folderRID = " +
                             std::to_string(w.world.folder(folderId)->rid()));
    }
    std::vector<std::shared_ptr<wan::Folder>> folders() {
        std::vector<std::shared_ptr<wan::Folder>> out;
        for (const auto& id : kPaged) out.push_back(w.world.folder(id));
        return out;
    }

    ModuleWorld w;
    wan::MailKitSeams saved;
    wan::MailModuleSeams savedModuleSeams;
    std::shared_ptr<std::map<std::string, int32_t>> offsets = std::make_shared<std::map<std::string, int32_t>>();
};

TEST_F(MailModulePaging, ThreeFoldersOf300RefreshAndPageUntilExhausted) {
    const auto ids = fill();
    Outcome refresh;
    w.module->refreshMailForFolders(folders(), w.world.account, refresh.success(), refresh.failure());
    // 900 mails stored: slow on a loaded machine, but never still.
    EXPECT_TRUE(quenrak::test::runMainWhileProgressing([&] { return refresh.calls() >= 1; }, [&] {
        return std::stoll(w.world.value("SELECT COUNT(*) FROM Mail"));
    }));
    w.wait(refresh);
    EXPECT_EQ(refresh.successes, 1);
    EXPECT_FALSE(refresh.offMain);
    // The refresh syncs each folder in full; paging older mails then finds
    // nothing more and still answers once.
    for (const auto& id : kPaged) EXPECT_EQ(localCount(id), std::to_string(kPerFolder)) << id;
    // The second round asks again after the first has already found nothing, and a fresh Outcome
    // keeps the two rounds' answers apart.
    for (int round = 0; round < 2; ++round) {
        Outcome more;
        auto handle = w.module->loadMoreMailForFolders(folders(), w.world.account, more.success(), more.failure());
        EXPECT_NE(handle, nullptr);
        w.wait(more);
        EXPECT_EQ(more.calls(), 1);
        EXPECT_EQ(more.failures, 0) << more.code;
    }
    // The same counts as before show that paging neither stored a mail twice nor removed one.
    for (const auto& id : kPaged) EXPECT_EQ(localCount(id), std::to_string(kPerFolder)) << id;
    for (const auto& id : ids.at("5")) ASSERT_NE(w.world.mail(id), nullptr) << id;
}

TEST_F(MailModulePaging, UnreadPagesSendTheirFiltersAndStoreTheServicesRows) {
    // No refresh follows, so the mails exist on the service alone and a row found locally later
    // must have come from the page call.
    fill();
    struct Case {
        const char* name;
        std::string folderId;  // local folder when empty
        bool withLast;
    };
    for (const auto& c : {Case{"inbox from its newest", "1", false}, Case{"inbox after a shown mail", "1", true},
                          Case{"a local folder", "", true}}) {
        // The request log grows across the cases, so each case compares with the size it found in
        // order to prove it sent exactly one search.
        const auto before = w.requests("v1/items/search").size();
        auto folder = c.folderId.empty() ? w.world.folder("localIDForRecentReadFolder") : w.world.folder(c.folderId);
        ASSERT_NE(folder, nullptr) << c.name;
        auto last = std::make_shared<wan::MutableMail>();
        // In seconds, 1690012000: the exact date of mail 199 in folder "1", which is the boundary
        // the page must stay below.
        last->setSendDate(1690000000 + 200 * 60);
        std::vector<std::shared_ptr<wan::Mail>> got;
        Outcome outcome;
        w.module->loadMoreUnreadMails(
            folder, c.withLast ? last : nullptr, 20, w.world.account,
            [&](const wan::MailRows& mails) {
                got = mails;
                outcome.successes++;
            },
            outcome.failure());
        w.wait(outcome);
        EXPECT_EQ(outcome.successes, 1) << c.name << " " << outcome.code;
        const auto requests = w.requests("v1/items/search");
        ASSERT_EQ(requests.size(), before + 1) << c.name;
        const auto& extend = requests.back()["extend"];
        EXPECT_EQ(extend["read"], false) << c.name;
        // A local folder means nothing to the service, so its search goes out without a folder.
        // The cut-off still limits the matches to mails of folder "1", as the other two folders
        // start later.
        EXPECT_EQ(extend.contains("folderId"), !c.folderId.empty()) << c.name;
        if (c.withLast) {
            // The filter is in milliseconds and ends one before the shown mail: 1690012000 becomes
            // 1690011999999, which leaves out mail 199 itself. The LL matters because the product
            // does not fit in 32 bits.
            EXPECT_EQ(extend["endTime"], (1690000000LL + 200 * 60) * 1000 - 1) << c.name;
        } else {
            EXPECT_FALSE(extend.contains("endTime")) << c.name;
        }
        ASSERT_FALSE(got.empty()) << c.name;
        for (const auto& mail : got) {
            EXPECT_FALSE(mail->isRead()) << c.name;
            if (c.withLast) EXPECT_LT(mail->sendDate(), 1690000000 + 200 * 60) << c.name;
        }
        // The rows handed over are the stored ones.
        EXPECT_NE(w.world.mail(got.front()->itemID()), nullptr) << c.name;
    }
}

TEST_F(MailModulePaging, TagAndAttachmentPagesHandOverTheirStoredMails) {
    fill();
    auto tag = std::make_shared<wan::MutableTag>();
    tag->setTagValue("t9");
    struct Case {
        const char* name;
        // Starts one page through the module with the given callbacks and returns its cancel
        // handle, so that four differently shaped methods can share one loop.
        std::function<std::shared_ptr<zorvel_gen::ICancel>(wan::MailsSuccess, wan::MailFailure)> call;
        // Checked against the mail read back from the database, not the row handed to the
        // callback.
        std::function<bool(const std::shared_ptr<wan::Mail>&)> holds;
    };
    auto hasTag = [](const std::shared_ptr<wan::Mail>& m) { return m->tags().count("t9") == 1; };
    std::vector<Case> cases = {
        {"tag", [&](auto s, auto f) { return w.module->loadMoreMailsForTag("t9", 50, w.world.account, s, f); }, hasTag},
        {"unread tag",
         [&](auto s, auto f) { return w.module->loadMoreUnreadTagMails("t9", 50, w.world.account, s, f); },
         [&](const std::shared_ptr<wan::Mail>& m) { return hasTag(m) && !m->isRead(); }},
        {"attachments of a folder",
         [&](auto s, auto f) {
             return w.module->loadMoreMailsWithAttachment(w.world.folder("5"), 50, w.world.account, s, f);
         },
         [&](const std::shared_ptr<wan::Mail>& m) { return m->folderRID() == w.world.folder("5")->rid(); }},
        {"attachments of a tag",
         [&](auto s, auto f) { return w.module->loadMoreTagMailsWithAttachment(tag, 50, w.world.account, s, f); },
         hasTag},
    };
    for (auto& c : cases) {
        // Both pages must hold rows, and the data allows it: 50 and 50 of 180 tagged mails, 50 and
        // 10 of 60 unread tagged, 20 and 10 of a folder's 30 attached, 20 and 20 of the tag's 90
        // attached.
        for (int page = 0; page < 2; ++page) {
            std::vector<std::shared_ptr<wan::Mail>> got;
            Outcome outcome;
            auto handle = c.call(
                [&](const wan::MailRows& mails) {
                    got = mails;
                    outcome.successes++;
                },
                outcome.failure());
            EXPECT_NE(handle, nullptr) << c.name;
            w.wait(outcome);
            EXPECT_EQ(outcome.calls(), 1) << c.name;
            ASSERT_EQ(outcome.successes, 1) << c.name << " " << outcome.code;
            EXPECT_FALSE(got.empty()) << c.name << " page " << page;
            for (const auto& mail : got) {
                auto stored = w.world.mail(mail->itemID());
                ASSERT_NE(stored, nullptr) << c.name;
                EXPECT_TRUE(c.holds(stored)) << c.name << " " << mail->itemID();
            }
        }
    }
    Outcome refreshed;
    w.module->refreshMailForTag(tag, w.world.account, refreshed.success(), refreshed.failure());
    w.wait(refreshed);
    EXPECT_EQ(refreshed.successes, 1);
}

// An account of another protocol has no server tags: the tag page answers
// empty before the call returns, and nothing is asked of the service.
TEST_F(MailModulePaging, ATagPageOfAnotherProtocolAnswersEmptyBeforeReturning) {
    // Works on a copy, so the world's own account keeps its protocol.
    auto other = w.world.account->mutableCopy();
    other->setEmailProtocolType(1);
    // Success and failure share this counter, so one of each would show as two.
    int answers = 0;
    // Starts with a null row, so the empty check below passes only if the success callback
    // replaced it with an empty result.
    wan::MailRows got{nullptr};
    auto handle = w.module->loadMoreMailsForTag(
        "t9", 50, other,
        [&](const wan::MailRows& mails) {
            got = mails;
            ++answers;
        },
        [&](const wan::ErrorPtr&) { ++answers; });
    // The call has finished by now, so there is nothing left to cancel and no handle.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(got.empty());
    // Runs whatever was posted to "main", where a second answer would show up.
    quenrak::test::drainMain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(w.requests("v1/items/search").empty());
}

TEST_F(MailModulePaging, ADropOrA500FailsEachPathOnce) {
    fill();
    struct Fault {
        const char* name;
        quenrak::testservice::FaultScript script;
    };
    for (auto& fault : {Fault{"500", faults::serverError()}, Fault{"drop", faults::drop()}}) {
        // Sticky, because the three calls below overlap and can meet the same route more than
        // once; each of their requests has to hit the fault.
        w.world.world.service.script("api", "v1/items/search", faults::sticky(fault.script));
        w.world.world.service.script("api", "v1/items/sync", faults::sticky(fault.script));
        Outcome unread;
        // No success callback is given here or to the tag call; the failure has to arrive without
        // one.
        w.module->loadMoreUnreadMails(w.world.folder("1"), nullptr, 20, w.world.account, nullptr, unread.failure());
        Outcome tagged;
        w.module->loadMoreMailsForTag("t9", 50, w.world.account, nullptr, tagged.failure());
        Outcome more;
        w.module->loadMoreMailForFolders(folders(), w.world.account, more.success(), more.failure());
        // All three calls are under way before the first wait. The last one spans three folders
        // and must still report a single failure, not one per folder.
        for (auto* outcome : {&unread, &tagged, &more}) {
            w.wait(*outcome);
            EXPECT_EQ(outcome->failures, 1) << fault.name;
            EXPECT_EQ(outcome->successes, 0) << fault.name;
        }
        // Scripts queue per route, so a sticky one left here would stand ahead of the next fault.
        w.world.world.service.clearAllScripts();
    }
    // fill() writes to the service only, so zero rows here means that no failed path stored part
    // of a page.
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail"), "0");
}

}  // namespace
