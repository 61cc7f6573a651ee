// The conversation rebuild inside the write jobs of sync and of the mail
// module, against the local test service: after every job the conversation
// rows and their relations are what a build from scratch gives; a job that
// cannot commit leaves mails and conversations as they were.
#include <algorithm>
#include <future>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "account_profile.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "session_folder_relation.h"
#include "session_tag_relation.h"
#include "src/mail/session/session_manager.h"
#include "tests/src/mail/module2/mail_module2_lists_world.h"

namespace {

using moduleworld::json;
using moduleworld::Outcome;
using Rows = std::vector<std::vector<std::string>>;
namespace testservice = quenrak::testservice;

// What one conversation row must hold, worked out from the mails alone.
struct Expected {
    int64_t mailCount = 0;
    bool isRead = true;
    bool hasAttach = false;
    bool hasRedFlag = false;
    std::set<std::string> tags;
    std::vector<std::string> senders;
    uint64_t lastMailRID = 0;
    uint64_t lastSentRID = 0;
    std::string subject;
    int64_t sendDate = 0;
    int32_t priority = 3;
    std::set<int64_t> folders;
    std::set<std::string> tagRelations;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    out << "count " << e.mailCount << " read " << e.isRead << " attach " << e.hasAttach << " red " << e.hasRedFlag
        << " last " << e.lastMailRID << " sent " << e.lastSentRID << " '" << e.subject << "' " << e.sendDate
        << " prio " << e.priority << " tags";
    for (const auto& t : e.tags) out << " " << t;
    out << " senders";
    for (const auto& s : e.senders) out << " " << s;
    out << " folders";
    for (const auto& f : e.folders) out << " " << f;
    out << " relations";
    for (const auto& t : e.tagRelations) out << " " << t;
    return out;
}

// The conversations of every live mail, built from scratch: a mail counts
// unless its folder is drafts, trash, outbox or gone; a sent-folder copy
// addressed to the account is not counted and is last only when nothing
// else can be.
std::map<std::string, Expected> fromScratch(const std::shared_ptr<gem::Context>& database) {
    std::map<std::string, Expected> out;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        std::map<uint64_t, int32_t> types;
        for (const auto& folder : wan::Folder::allObjects(c)) types[folder->rid()] = folder->type();
        std::set<std::string> own;
        for (const auto& profile : wan::AccountProfile::allObjects(c)) {
            own.insert(profile->email());
            own.insert(profile->aliases().begin(), profile->aliases().end());
        }
        std::map<std::string, std::vector<std::shared_ptr<wan::Mail>>> bySession;
        for (const auto& mail : wan::Mail::allObjects(c)) {
            auto type = types.find(mail->folderRID());
            if (mail->sessionID().empty() || type == types.end()) continue;
            if (type->second == 3 || type->second == 5 || type->second == 7) continue;
            bySession[mail->sessionID()].push_back(mail);
        }
        for (auto& [id, mails] : bySession) {
            std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) { return a->sendDate() > b->sendDate(); });
            auto selfCopy = [&](const wan::Mail& m) {
                if (types[m.folderRID()] != 4) return false;
                for (const auto* list : {&m.toRecipients(), &m.ccRecipients(), &m.bccRecipients()}) {
                    for (const auto& a : *list) {
                        if (a && own.count(a->email())) return true;
                    }
                }
                return false;
            };
            Expected e;
            std::shared_ptr<wan::Mail> last;
            for (const auto& m : mails) {
                if (selfCopy(*m)) continue;
                e.mailCount++;
                if (!last) last = m;
            }
            if (!last) last = mails.front();
            e.lastMailRID = last->rid();
            e.subject = last->subject();
            e.sendDate = last->sendDate();
            e.priority = last->priority();
            for (const auto& m : mails) {
                if (types[m->folderRID()] == 4 && e.lastSentRID == 0) e.lastSentRID = m->rid();
                e.isRead = e.isRead && m->isRead();
                e.hasAttach = e.hasAttach || m->hasAttachment();
                e.tags.insert(m->tags().begin(), m->tags().end());
                e.folders.insert(static_cast<int64_t>(m->folderRID()));
                if (m->sender() && std::find(e.senders.begin(), e.senders.end(), m->sender()->email()) == e.senders.end()) {
                    e.senders.push_back(m->sender()->email());
                }
            }
            e.hasRedFlag = e.tags.count("1") != 0;
            e.tagRelations = e.tags;
            if (e.tags.count("6")) e.tagRelations.insert("11");
            out[id] = e;
        }
    });
    return out;
}

// What the database holds: every conversation row with its relations; a
// relation row of no conversation, or one given twice, shows as its own
// entry so that it cannot hide.
std::map<std::string, Expected> stored(const std::shared_ptr<gem::Context>& database) {
    std::map<std::string, Expected> out;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        std::map<int64_t, std::string> ids;
        for (const auto& row : wan::Session::allObjects(c)) {
            Expected e;
            e.mailCount = row->mailCount();
            e.isRead = row->isRead();
            e.hasAttach = row->hasAttach();
            e.hasRedFlag = row->hasRedFlag();
            e.tags = row->tags();
            for (const auto& s : row->senders()) e.senders.push_back(s ? s->email() : "null");
            e.lastMailRID = static_cast<uint64_t>(row->lastMailRID());
            e.lastSentRID = row->lastestSentMailRID();
            e.subject = row->subject();
            e.sendDate = row->sendDate();
            e.priority = row->priority();
            out[row->sessionID()] = e;
            ids[static_cast<int64_t>(row->rid())] = row->sessionID();
        }
        auto place = [&](int64_t sessionRid) -> Expected& {
            auto id = ids.find(sessionRid);
            return out[id == ids.end() ? "orphan relation " + std::to_string(sessionRid) : id->second];
        };
        for (const auto& r : wan::SessionFolderRelation::allObjects(c)) {
            if (!place(r->sessionRid()).folders.insert(r->folderRid()).second) {
                place(r->sessionRid()).folders.insert(-r->folderRid());
            }
        }
        for (const auto& r : wan::SessionTagRelation::allObjects(c)) {
            if (!place(r->sessionRid()).tagRelations.insert(r->tagValue()).second) {
                place(r->sessionRid()).tagRelations.insert("twice " + r->tagValue());
            }
        }
    });
    return out;
}

class SessionRebuild : public ::testing::Test {
protected:
    void SetUp() override {
        // The account's own address, as the profile sync stores it.
        w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto profile = std::make_shared<wan::MutableAccountProfile>(w.world.database);
            profile->setEmail(mailworld::kEmail);
            ASSERT_TRUE(profile->insertObject(c));
        });
    }
    std::string file(const std::string& folderId, const std::string& id, const std::string& session, int64_t second,
                     json extra = json::object()) {
        auto mail = mailworld::serverMail(id, "a@example.com", (1700000000 + second) * 1000);
        mail["sessionId"] = session;
        mail.merge_patch(extra);
        return w.world.file(folderId, mail, id);
    }
    void holds(const std::string& after) {
        EXPECT_EQ(stored(w.world.database), fromScratch(w.world.database)) << "after " << after;
    }
    // The stored mails, also under the id a move gave them ("<id>@<folder>").
    wan::MailRows mails(std::initializer_list<std::string> ids) {
        wan::MailRows rows;
        for (const auto& id : ids) {
            auto row = w.world.mail(id);
            if (!row) {
                const auto moved = w.world.value("SELECT itemID FROM Mail WHERE itemID LIKE '" + id + "@%'");
                row = w.world.mail(moved);
            }
            EXPECT_TRUE(row) << id;
            if (row) rows.push_back(row);
        }
        return rows;
    }
    template <class Op>
    void job(const std::string& name, Op op) {
        Outcome outcome;
        op(outcome);
        w.wait(outcome);
        EXPECT_EQ(outcome.successes, 1) << name;
        holds(name);
    }

    listsworld::ListsWorld w;
};

TEST_F(SessionRebuild, AfterEveryWriteJobTheConversationsAreWhatTheirMailsGive) {
    const json self = {{"from", {{"address", mailworld::kEmail}, {"alias", "Mia"}}}};
    file("1", "i1", "alpha", 1);
    file("1", "i2", "alpha", 3, {{"from", {{"address", "bob@example.com"}, {"alias", "Bob"}}}});
    file("5", "p1", "alpha", 2, {{"tags", {"6"}}});
    file("5", "p2", "beta", 4);
    file("1", "i3", "beta", 5, {{"read", true}});
    file("3", "s1", "gamma", 6, self);
    file("1", "s1in", "gamma", 6, self);
    file("3", "s2", "delta", 7, self);
    file("1", "i4", "eps", 8, {{"tags", {"5"}}});
    for (const char* folder : {"1", "5", "3"}) {
        ASSERT_TRUE(w.world.sync(folder).ok) << folder;
        holds(std::string("the sync of ") + folder);
    }
    ASSERT_EQ(stored(w.world.database).count("gamma"), 1u);
    EXPECT_EQ(stored(w.world.database)["gamma"].mailCount, 1);
    EXPECT_EQ(stored(w.world.database)["delta"].mailCount, 0);

    // A full sync of the user folder that finds it empty: "alpha" and
    // "beta" keep their inbox mails and lose that folder.
    w.world.state([](testservice::StateData& d) {
        d.items.reset(mailworld::kEmail, "5", false);
        return 0;
    });
    ASSERT_TRUE(w.world.sync("5").ok);
    holds("the full sync of the user folder");
    EXPECT_EQ(stored(w.world.database)["alpha"].folders,
              (std::set<int64_t>{static_cast<int64_t>(w.world.folder("1")->rid())}));
    EXPECT_EQ(stored(w.world.database)["alpha"].mailCount, 2);
    EXPECT_TRUE(stored(w.world.database)["alpha"].tagRelations.empty());

    job("a move", [&](Outcome& o) {
        w.module->moveMails(mails({"i2"}), w.world.folder("5"), w.world.account, o.success(), o.failure());
    });
    job("a read change", [&](Outcome& o) {
        w.module->changeReadStatus(mails({"i1", "i2"}), true, w.world.account, o.success(), o.failure());
    });
    job("a red flag", [&](Outcome& o) {
        w.module->changeFlagStatus(mails({"i1", "i3"}), zorvel_gen::FlagType::Red, w.world.account, o.success(),
                                   o.failure());
    });
    job("a tag change", [&](Outcome& o) {
        w.module->addTagsOnMails(mails({"i4"}), {"6"}, w.world.account, o.success(), o.failure());
    });
    job("a delete", [&](Outcome& o) { w.module->deleteMails(mails({"i3"}), w.world.account, o.success(), o.failure()); });
    job("a move to the trash", [&](Outcome& o) {
        w.module->moveMails(mails({"s1", "s1in"}), w.world.folder("4"), w.world.account, o.success(), o.failure());
    });
    EXPECT_EQ(stored(w.world.database).count("gamma"), 0u);

    // A mail waiting in the outbox belongs to its conversation but counts
    // for nothing at its next rebuild.
    const auto outbox = w.world.value("SELECT rid FROM Folder WHERE type = 7");
    w.world.exec("INSERT INTO Mail (rid, itemID, sessionID, folderRID, sendDate, isRead, subject) VALUES (880000, "
                 "'o1', 'eps', " + outbox + ", 1800000000, 0, 'waiting')");
    job("a read change beside an outbox mail", [&](Outcome& o) {
        w.module->changeReadStatus(mails({"i4"}), true, w.world.account, o.success(), o.failure());
    });
    EXPECT_TRUE(stored(w.world.database)["eps"].isRead);
    EXPECT_EQ(stored(w.world.database)["eps"].tagRelations, (std::set<std::string>{"5", "6", "11"}));
}

// A mail moved or deleted on its own, here or on the service, takes its
// conversation out of the list of the folder it leaves once no mail of it
// is left there, in a list open all along and in one opened afterwards; a
// conversation that keeps mails there stays, its read state and newest
// mail taken from those left.
TEST_F(SessionRebuild, AMailLeavingItsFolderTakesItsConversationOutOfThatFoldersList) {
    const auto inbox = w.world.folder("1");
    auto list = w.module->sessionSQLModel(w.world.account, inbox);
    ASSERT_TRUE(list);
    // The list of single mails, as the mail list shows them in that mode.
    auto mailList = w.module->mailSQLModelWithFolder(w.world.account, inbox);
    ASSERT_TRUE(mailList);
    enum class Act { Move, Delete, MovedOnTheService };
    struct Case {
        const char* name;
        // (folder, read) of each mail, oldest first.
        std::vector<std::pair<const char*, bool>> mails;
        size_t acted;  // the index of the inbox mail acted on
        Act act;
        const char* target;  // the folder of a move: "4" the trash, "5" a user folder
        bool staysInInbox;
        // Where the conversation is listed afterwards ("": it has no live
        // mail left, so no row), its newest mail and its read state.
        const char* listedIn;
        size_t newest;
        bool read;
    };
    const std::vector<Case> cases = {
        {"the only mail to the trash", {{"1", false}}, 0, Act::Move, "4", false, "", 0, false},
        {"the only mail to a user folder", {{"1", false}}, 0, Act::Move, "5", false, "5", 0, false},
        {"the only mail deleted", {{"1", false}}, 0, Act::Delete, "", false, "", 0, false},
        {"the only mail moved on the service", {{"1", false}}, 0, Act::MovedOnTheService, "5", false, "5", 0, false},
        {"the only inbox mail of three to the trash",
         {{"3", true}, {"5", true}, {"1", false}}, 2, Act::Move, "4", false, "5", 1, true},
        {"the newer of two inbox mails to the trash",
         {{"1", true}, {"1", false}}, 1, Act::Move, "4", true, "1", 0, true},
    };
    int64_t second = 0;
    std::vector<std::vector<std::string>> ids(cases.size());
    for (size_t n = 0; n < cases.size(); ++n) {
        for (size_t i = 0; i < cases[n].mails.size(); ++i) {
            const auto& [folder, read] = cases[n].mails[i];
            const std::string id = "m" + std::to_string(n) + "-" + std::to_string(i);
            ids[n].push_back(file(folder, id, "conv" + std::to_string(n), ++second, {{"read", read}}));
        }
    }
    for (const char* folder : {"1", "5", "3"}) ASSERT_TRUE(w.world.sync(folder).ok) << folder;
    holds("the syncs");

    const auto listedIn = [&](const std::shared_ptr<wan::MailModule::SessionList>& l, const std::string& conv) {
        const auto shown = w.shown(l, "sessionID");
        return std::count(shown.begin(), shown.end(), conv) == 1;
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        const std::string conv = "conv" + std::to_string(n);
        ASSERT_TRUE(listedIn(list, conv)) << c.name;
        const std::string& id = ids[n][c.acted];
        if (c.act == Act::MovedOnTheService) {
            w.world.state([&](testservice::StateData& d) {
                auto mail = *d.mailbox.mail(mailworld::kEmail, id);
                d.mailbox.remove(d.items, mailworld::kEmail, id);
                // Under the id a move on the service gives it.
                d.mailbox.file(d.items, mailworld::kEmail, c.target, mail, id + "@" + c.target);
                return 0;
            });
            for (const char* folder : {"1", c.target}) ASSERT_TRUE(w.world.sync(folder).ok) << c.name;
            holds(c.name);
        } else {
            job(c.name, [&](Outcome& o) {
                if (c.act == Act::Move) {
                    w.module->moveMails(mails({id}), w.world.folder(c.target), w.world.account, o.success(),
                                        o.failure());
                } else {
                    w.module->deleteMails(mails({id}), w.world.account, o.success(), o.failure());
                }
            });
        }
        EXPECT_EQ(listedIn(list, conv), c.staysInInbox) << c.name;
        const auto inboxMails = w.shown(mailList, "sessionID");
        EXPECT_EQ(std::count(inboxMails.begin(), inboxMails.end(), conv), c.staysInInbox ? 1 : 0) << c.name;
        EXPECT_EQ(listedIn(w.module->sessionSQLModel(w.world.account, inbox), conv), c.staysInInbox) << c.name;
        const auto unread = w.module->unreadSessionsInFolder(inbox, w.world.account);
        EXPECT_FALSE(std::any_of(unread.begin(), unread.end(), [&](const auto& s) { return s->sessionID() == conv; }))
            << c.name;
        const auto row = w.sessionRow(conv);
        ASSERT_EQ(row != nullptr, *c.listedIn != 0) << c.name;
        if (!row) continue;
        EXPECT_EQ(row->isRead(), c.read) << c.name;
        const auto newest = mails({ids[n][c.newest]});
        ASSERT_EQ(newest.size(), 1u) << c.name;
        EXPECT_EQ(static_cast<uint64_t>(row->lastMailRID()), newest.front()->rid()) << c.name;
        EXPECT_TRUE(listedIn(w.module->sessionSQLModel(w.world.account, w.world.folder(c.listedIn)), conv)) << c.name;
    }
}

// A job whose commit fails after its rebuild: its rows, mails and
// conversations alike, are gone, and no list hears of them.
class SessionRebuildTransaction : public ::testing::Test {
protected:

    // One job that stores a new inbox mail and rebuilds its conversation;
    // `failCommit` makes its commit fail once the rebuild has run.
    gem::TransactionResult storeAndRebuild(const std::string& id, bool failCommit) {
        auto inbox = w.world.folder("1");
        std::promise<gem::TransactionResult> done;
        w.world.database->executeWrite(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&, gem::TransactionCompletion&) {
                auto mail = std::make_shared<wan::MutableMail>(w.world.database);
                mail->setItemID(id);
                mail->setSessionID("conv-" + id);
                mail->setFolder(inbox);
                mail->setSendDate(1800000000);
                ASSERT_TRUE(mail->insertObject(c));
                zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildSessions(
                    c, {mail}, wan::SessionManager::kMaskAll);
                // A commit hook that refuses turns the job's COMMIT into a
                // rollback, as a failing disk would.
                if (failCommit) sqlite3_commit_hook(c->handle(), [](void*) { return 1; }, nullptr);
            },
            [&](const gem::TransactionResult& result) { done.set_value(result); });
        auto result = done.get_future().get();
        if (failCommit) {
            // The connection's own hook comes back before any other commit.
            w.world.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
                sqlite3_commit_hook(c->handle(), &gem::sqldatabase_commit_hook,
                                    static_cast<gem::Connection*>(c.get()));
            });
        }
        return result;
    }

    listsworld::ListsWorld w;
};

TEST_F(SessionRebuildTransaction, AFailedCommitKeepsMailsAndConversationsTogetherAndTellsNoList) {
    auto list = w.module->sessionSQLModel(w.world.account, w.world.folder("1"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(w.shown(list, "sessionID").empty());
    auto deltas = std::make_shared<listsworld::DeltaCounter>();
    list->addDelegate(deltas);

    const auto failed = storeAndRebuild("lost", true);
    EXPECT_FALSE(failed.committed());
    EXPECT_EQ(failed.outcome, gem::TransactionOutcome::kCommitFailed);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail WHERE itemID = 'lost'"), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Session"), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM SessionFolderRelation"), "0");
    EXPECT_TRUE(w.shown(list, "sessionID").empty());
    EXPECT_EQ(deltas->deltas, 0);

    const auto kept = storeAndRebuild("kept", false);
    ASSERT_TRUE(kept.committed()) << kept.message;
    EXPECT_EQ(w.shown(list, "sessionID"), (std::vector<std::string>{"conv-kept"}));
    EXPECT_EQ(deltas->deltas, 1);
    EXPECT_FALSE(deltas->offMain);
    list->removeDelegate(deltas);
}

}  // namespace
