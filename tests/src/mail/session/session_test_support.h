// A user database for the conversation tests: the mail-common and mail
// tables with the account profile, the standard folders (inbox, drafts,
// sent, trash, outbox and a user folder), mails written from a short
// description, and readers of the Session rows and their relations.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account_profile.h"
#include "attendee.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/session/session_manager.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace sessiontest {

struct SessionTables {
    static constexpr const char* kName = "sessions";
    static void Register(const std::shared_ptr<gem::Context>& context) {
        wan::MailPersistentService().RegisterTables(context);
        wan::AccountProfile::registerClass(context);
    }
    static bool Setup(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c) {
        return wan::MailPersistentService::SetupAllTables(context, c) && wan::AccountProfile::setupTable(context, c);
    }
};

inline constexpr const char* kAccount = "mia@example.com";

// Local folder types of the standard folders.
enum FolderType : int32_t { kInbox = 0, kDrafts = 3, kSent = 4, kTrash = 5, kOutbox = 7, kUser = 8 };

// One mail as a test describes it; what it leaves out is empty or zero.
struct MailFixture {
    std::string id;
    std::string session;
    int32_t folder = kInbox;
    int64_t date = 0;
    bool read = false;
    std::set<std::string> tags = {};
    std::string from = "ann@example.com";
    std::string fromName = "Ann";
    std::vector<std::string> to = {kAccount};
    int32_t bizType = 0;
    std::string bizKey = "";
    bool attach = false;
    int32_t priority = 3;
    std::set<std::string> moxbines = {};
};

inline std::shared_ptr<wan::Attendee> attendee(const std::string& email, const std::string& name = "") {
    auto a = std::make_shared<wan::MutableAttendee>();
    a->setEmail(email);
    a->setName(name);
    return a;
}

class SessionDatabase : public mailcommontest::KitDatabase<SessionTables> {
public:
    SessionDatabase() {
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int32_t type : {kInbox, kDrafts, kSent, kTrash, kOutbox, kUser}) {
                auto folder = std::make_shared<wan::MutableFolder>(context);
                folder->setFolderID("f" + std::to_string(type));
                folder->setType(type);
                folder->setName("folder " + std::to_string(type));
                ASSERT_TRUE(folder->insertObject(c));
                folders[type] = folder->rid();
            }
        });
    }

    void profile(const std::string& email, std::vector<std::string> aliases = {}) {
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableAccountProfile>(context);
            row->setEmail(email);
            row->setAliases(std::move(aliases));
            ASSERT_TRUE(row->insertObject(c));
        });
    }

    std::shared_ptr<wan::Mail> add(const MailFixture& fixture) {
        std::shared_ptr<wan::Mail> stored;
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto mail = std::make_shared<wan::MutableMail>(context);
            fill(*mail, fixture);
            ASSERT_TRUE(mail->insertObject(c));
            stored = wan::Mail::objectWithRID(mail->rid(), c);
        });
        return stored;
    }

    // Rewrites the stored mail `id` to the description.
    std::shared_ptr<wan::Mail> change(const MailFixture& fixture) {
        std::shared_ptr<wan::Mail> stored;
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto mail = byItemId(c, fixture.id)->mutableCopy();
            fill(*mail, fixture);
            ASSERT_TRUE(mail->updateObject(c));
            stored = wan::Mail::objectWithRID(mail->rid(), c);
        });
        return stored;
    }

    // One rebuild of the mails `ids` (as stored now) with `mask`.
    void rebuild(const std::vector<std::string>& ids, int32_t mask = wan::SessionManager::kMaskAll) {
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            std::vector<std::shared_ptr<wan::Mail>> mails;
            for (const auto& id : ids) mails.push_back(byItemId(c, id));
            zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildSessions(c, mails, mask);
        });
    }
    void rebuild(const std::vector<std::shared_ptr<wan::Mail>>& mails, int32_t mask) {
        write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildSessions(c, mails, mask);
        });
    }

    std::shared_ptr<wan::Session> session(const std::string& sessionId) {
        std::shared_ptr<wan::Session> row;
        read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Session::queryWithCondition("sessionID = ?", c);
            q->bind(sessionId);
            if (q->next()) row = wan::Session::objectFromQuery(q, 0, false);
        });
        return row;
    }
    int64_t mailRid(const std::string& id) {
        return std::stoll(value("SELECT rid FROM Mail WHERE itemID = '" + id + "'"));
    }
    // The folder types and tag values the conversation's relations name.
    std::set<int32_t> folderTypesOf(const std::shared_ptr<wan::Session>& row) {
        std::set<int32_t> types;
        for (const auto& t : column("SELECT f.type FROM SessionFolderRelation r JOIN Folder f ON f.rid = r.folderRid "
                                    "WHERE r.sessionRid = " +
                                    std::to_string(row->rid()))) {
            types.insert(std::stoi(t));
        }
        return types;
    }
    std::set<std::string> tagRelationsOf(uint64_t sessionRid) {
        auto values = column("SELECT tagValue FROM SessionTagRelation WHERE sessionRid = " + std::to_string(sessionRid));
        return {values.begin(), values.end()};
    }
    size_t relationRows(const std::string& table, uint64_t sessionRid) {
        return std::stoul(value("SELECT COUNT(*) FROM " + table + " WHERE sessionRid = " + std::to_string(sessionRid)));
    }

    std::map<int32_t, uint64_t> folders;

private:
    static std::shared_ptr<wan::Mail> byItemId(const std::shared_ptr<gem::Connection>& c, const std::string& id) {
        auto q = wan::Mail::queryWithCondition("itemID = ?", c);
        q->bind(id);
        return q->next() ? wan::Mail::objectFromQuery(q, 0, false) : nullptr;
    }
    void fill(wan::MutableMail& mail, const MailFixture& fixture) {
        mail.setItemID(fixture.id);
        mail.setSessionID(fixture.session);
        mail.setFolderRID(folders.count(fixture.folder) ? folders[fixture.folder] : static_cast<uint64_t>(fixture.folder));
        mail.setSendDate(fixture.date);
        mail.setIsRead(fixture.read);
        mail.setTags(fixture.tags);
        mail.setSubject("subject " + fixture.id);
        mail.setBrief("brief " + fixture.id);
        mail.setSender(fixture.from.empty() ? nullptr : attendee(fixture.from, fixture.fromName));
        mail.setFrom(fixture.from.empty() ? nullptr : attendee(fixture.from, fixture.fromName));
        mail.setMailfrom(fixture.from);
        std::vector<std::shared_ptr<wan::Attendee>> to;
        for (const auto& address : fixture.to) to.push_back(attendee(address));
        mail.setToRecipients(std::move(to));
        mail.setBizType(fixture.bizType);
        mail.setBizKey(fixture.bizKey);
        mail.setBizExtension(fixture.bizKey.empty() ? "" : "{\"key\":\"" + fixture.bizKey + "\"}");
        mail.setHasAttachment(fixture.attach);
        mail.setPriority(fixture.priority);
        mail.setMoxbines(fixture.moxbines);
    }
};

// The calendar helper setting for one test.
class CalendarHelper {
public:
    explicit CalendarHelper(bool on) : before_(config()->calendarHelper()) { config()->setCalendarHelper(on); }
    ~CalendarHelper() { config()->setCalendarHelper(before_); }

private:
    static std::shared_ptr<wan::SDKConfigData> config() {
        return zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    }
    bool before_;
};

}  // namespace sessiontest
