// A seeded account database for the module's row reads and live lists:
// rows written straight into the tables (conversations, mails, relations,
// tags), and helpers that wait for a list to settle and read what it shows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acd/filter_sort_sql_model.h"
#include "platform/linux/main_loop.h"
#include "tests/src/mail/module/module_world.h"

namespace listsworld {

// Values for one Session row. An empty parent is stored as an empty string, which is not the same
// as a null parent, so a query that tells them apart needs the right one.
struct SessionSeed {
    std::string id;
    std::string parent;  // "NULL" for a null parent
    int32_t bizType = 0;
    std::string bizKey;
    bool redFlag = false;
    int64_t lastVisit = 0;
    int64_t sortIndex = 0;
    int64_t sendDate = 0;
};

// Values for one Mail row. folderRid is the row id of the folder, not its folderID; the
// folderRid() helper below turns the one into the other.
struct MailSeed {
    std::string id;
    std::string session;
    int64_t folderRid = 0;
    int64_t sendDate = 0;
    bool read = false;
    int32_t flagType = 0;
    bool attachment = false;
    std::string bizKey;
};

// Counts the deltas a list delivers, and where they arrive.
class DeltaCounter final : public acd::ModelDelegate {
public:
    // The counters are plain values with no lock, so read them once the list has settled.
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta&) override {
        ++deltas;
        if (!wan::onMainThread()) offMain = true;
    }
    int deltas = 0;
    bool offMain = false;
};

class ListsWorld : public moduleworld::ModuleWorld {
public:
    void session(const SessionSeed& s) {
        // The word NULL must stay unquoted to become a null: "NULL" gives NULL, "s1" gives 's1',
        // and an empty parent gives ''.
        const std::string parent = s.parent == "NULL" ? "NULL" : "'" + s.parent + "'";
        // Every seeded conversation counts one mail and is unread, whatever mails are added to it
        // later.
        world.exec("INSERT INTO Session (sessionID, parentSessionID, bizType, bizKey, hasRedFlag, lastVisitDate, "
                   "sortIndex, sendDate, mailCount, isRead) VALUES ('" +
                   s.id + "', " + parent + ", " + std::to_string(s.bizType) + ", '" + s.bizKey + "', " +
                   (s.redFlag ? "1" : "0") + ", " + std::to_string(s.lastVisit) + ", " + std::to_string(s.sortIndex) +
                   ", " + std::to_string(s.sendDate) + ", 1, 0)");
    }
    // Writes the mail row alone. The conversation and its link to the folder are separate rows, so
    // a test that needs them also calls session() and link().
    void mail(const MailSeed& m) {
        world.exec("INSERT INTO Mail (itemID, sessionID, folderRID, sendDate, isRead, flagType, hasAttachment, "
                   "hasBigAttachment, bizKey) VALUES ('" +
                   m.id + "', '" + m.session + "', " + std::to_string(m.folderRid) + ", " +
                   std::to_string(m.sendDate) + ", " + (m.read ? "1" : "0") + ", " + std::to_string(m.flagType) +
                   ", " + (m.attachment ? "1" : "0") + ", 0, '" + m.bizKey + "')");
    }
    // Links a conversation to a folder.
    void link(const std::string& sessionId, int64_t folderRid) {
        // The row id is looked up by the insert itself. If no conversation has this id, the SELECT
        // is empty and nothing is inserted, with no error, so session() has to come first.
        world.exec("INSERT INTO SessionFolderRelation (sessionRid, folderRid) SELECT rid, " +
                   std::to_string(folderRid) + " FROM Session WHERE sessionID = '" + sessionId + "'");
    }
    // The folder must exist, since its row is used without a check.
    int64_t folderRid(const std::string& folderId) { return static_cast<int64_t>(world.folder(folderId)->rid()); }
    std::shared_ptr<wan::Folder> localFolder(int32_t type) {
        std::shared_ptr<wan::Folder> row;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Folder::queryWithCondition("type = ? AND isLocalFolder = 1", c);
            q->bind(type);
            // Takes the first match only; the result stays null when there is no local folder of
            // this type.
            if (q->next()) row = wan::Folder::objectFromQuery(q, 0, false);
        });
        return row;
    }
    std::shared_ptr<wan::Session> sessionRow(const std::string& id) {
        return module->readSession(world.account, id);
    }

    // Waits until the list's reads and the deliveries on "main" are done.
    template <class List>
    void settle(const std::shared_ptr<List>& list) {
        // Work passes from writes to the change queue, to the list's reads, and to "main", and
        // each stage can feed the next. The empty blocks sent synchronously wait for what was
        // queued ahead of them. When "main" had nothing to run, the reads are waited for once
        // more, as one may have posted a delivery in between; only a second idle result ends the
        // wait. After 100 rounds the test is marked failed, but goes on.
        auto loop = zorvel::platform::MainLoop::instance();
        for (int round = 0; round < 100; ++round) {
            quenrak::test::flushWrites(world.database);
            world.database->database()->changeQueue()->DispatchSync([] {});
            if (auto read = list->engine()->readConnection()) read->queue()->DispatchSync([] {});
            if (loop->runUntilIdle() == 0) {
                if (auto read = list->engine()->readConnection()) read->queue()->DispatchSync([] {});
                if (loop->runUntilIdle() == 0) return;
            }
        }
        ADD_FAILURE() << "the list did not settle";
    }

    // The values of one column of the rows a list shows, in its order.
    template <class List>
    std::vector<std::string> shown(const std::shared_ptr<List>& list, const char* key) {
        std::vector<std::string> out;
        // A missing list reads as no rows, so the comparison in the test fails instead of the
        // process.
        if (!list) return out;
        settle(list);
        for (uint32_t s = 0; s < list->numberOfSections(); ++s) {
            for (uint32_t r = 0; r < list->numberOfRowsInSection(s); ++r) {
                const auto value = list->objectAtACDIP(makeACDIP(s, r)).valueForKey(key);
                // Values come out as text so that one vector fits every column: strings unchanged,
                // booleans as "1" or "0", and the rest as whole numbers, so a sendDate of
                // 1700000000000 gives "1700000000000". Sections follow one another with no mark
                // between them.
                if (value.type() == acd::ACDVariant::String) {
                    out.push_back(value.stringValue());
                } else if (value.type() == acd::ACDVariant::Boolean) {
                    out.push_back(value.boolValue() ? "1" : "0");
                } else {
                    out.push_back(std::to_string(value.longLongValue()));
                }
            }
        }
        return out;
    }
};

}  // namespace listsworld
