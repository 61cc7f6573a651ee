// The compose presenter's world: the real mail module over the local test
// service (tests/src/mail/module/module_world.h), a cache folder with its
// safebox and a fixed backup key, a recording compose screen, and a
// scripted attachment list that ends each load on "main" as the real one
// does and answers the checks what the test tells it.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "attendee.h"
#include "mail_body.h"
#include "presenters/compose/compose_attachment_list.h"
#include "presenters/compose/mail_compose_presenter.h"
#include "src/mail/module/safebox_key.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/module/module_world.h"

namespace composeworld {

using moduleworld::json;
using quenrak::test::runMainUntil;

// Sets up what a compose presenter needs and records what it does. ComposeWorld points config
// value 4 at its own cache folder, configures the safebox with this key and installs a maker that
// hands out a ScriptedAttachmentList for each composition and keeps it in lists. A test makes a
// presenter, attaches a RecordingScreen, acts, calls settle to let writes and posted work run, and
// then reads the events, the backups or the database. The config value, key and maker are shared
// by the process, so the destructor puts back the first and the last and resets the key.
inline constexpr const char* kBackupKey = "0123456789abcdefghijABCDEFGHIJ+/";

// Every screen callback as one line ("onLoadSubject Re: Plan").
class RecordingScreen final : public zorvel_gen::MailComposerInterface {
public:
    void onAutoSaveBegin() override { add("onAutoSaveBegin"); }
    void onAutoSaveSuccess() override { add("onAutoSaveSuccess"); }
    void onSaveDraftBegin() override { add("onSaveDraftBegin"); }
    void onSaveDraftFinish(bool success) override { add(std::string("onSaveDraftFinish ") + (success ? "1" : "0")); }
    // The line holds no body text; the content itself is kept in body, where a later load replaces
    // it.
    void onLoadBody(const std::shared_ptr<zorvel_gen::MailBodyContent>& content) override {
        add("onLoadBody");
        body = content;
    }
    void onLoadSubject(const std::string& subject) override { add("onLoadSubject " + subject); }
    // The kind comes first and then the number of tokens, so two tokens of kind 0 give
    // "onLoadAttendeeTokens 0 2".
    void onLoadAttendeeTokens(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens,
                              int32_t kind) override {
        add("onLoadAttendeeTokens " + std::to_string(kind) + " " + std::to_string(tokens.size()));
    }
    void onLoadProposedSender(const std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>>& list) override {
        add("onLoadProposedSender " + std::to_string(list.size()));
        senders = list;
    }
    void onSendSeparatelyChanged(bool separately) override {
        add(std::string("onSendSeparatelyChanged ") + (separately ? "1" : "0"));
    }
    void onSendableChanged(bool sendable) override { add(std::string("onSendableChanged ") + (sendable ? "1" : "0")); }
    void onComposeComplete() override { add("onComposeComplete"); }
    void onComposeFailure(int32_t code, const std::string& message) override {
        add("onComposeFailure " + std::to_string(code) + " " + message);
    }

    // Counts the events that start with prefix, as rfind from position 0 can match nowhere else.
    // "onSendableChanged" counts both values and "onSendableChanged 1" just the true ones; a short
    // prefix such as "onSaveDraft" would mix the begin and finish events.
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> events;
    std::shared_ptr<zorvel_gen::MailBodyContent> body;
    std::vector<std::shared_ptr<zorvel_gen::MailProposeSender>> senders;

private:
    void add(std::string event) { events.push_back(std::move(event)); }
};

// An attachment list that holds what the test gives it. A load of a mail or
// an event ends on "main" with `Modified(false)`, as the list's worker does.
class ScriptedAttachmentList final : public wan::ComposeAttachmentList {
public:
    explicit ScriptedAttachmentList(Modified modified) : modified_(std::move(modified)) {}

    std::shared_ptr<zorvel_gen::AttachmentsUI> ui() override { return nullptr; }
    void LoadAttachments(int64_t parentId, int32_t parentType, const std::string&, int32_t type) override {
        loads.push_back({parentId, parentType, type});
        // A load for parent type 2 is recorded but reports no end, so a test must not wait for
        // Modified after it.
        if (parentType == 2) return;
        // The posted closure holds a bare this, so it also takes a weak pointer that expires with
        // the list. The lock is tested before modified_ is read; in the other order a closure that
        // runs after the list is gone would read freed memory.
        std::weak_ptr<bool> alive = alive_;
        wan::postToMain([this, alive] {
            if (alive.lock() && modified_) modified_(false);
        });
    }
    void BuildBigAttachmentViewModel(const std::vector<std::shared_ptr<wan::BigAttachment>>&) override {}
    void SetAsCalendarMode(bool mode) override { calendarMode = mode; }
    std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() override { return rows; }
    std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() override { return {}; }
    bool hasAttachments() override { return !rows.empty(); }
    bool hasUnfinishedBigAttachment() override { return uploading; }
    bool hasChanged() override { return changed; }
    void Discard() override { discards++; }
    // Keeps the saved rows apart from rows, so a test can compare what was handed back with what
    // the list gave out.
    void RebindDataModels(const std::vector<std::shared_ptr<wan::Attachment>>& saved) override { rebound = saved; }
    // Also silences a load whose end is already posted, because the closure looks at modified_
    // when it runs and not when it is posted.
    void ClearModifyDelegate() override { modified_ = nullptr; }

    struct Load {
        int64_t parentId;
        int32_t parentType;
        int32_t type;
    };
    std::vector<Load> loads;
    std::vector<std::shared_ptr<wan::Attachment>> rows;
    std::vector<std::shared_ptr<wan::Attachment>> rebound;
    bool uploading = false;
    bool changed = false;
    bool calendarMode = false;
    int discards = 0;

private:
    Modified modified_;
    // Its lifetime is what counts and not its value: it is released together with the list, which
    // makes the weak copies in posted closures expire.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ComposeWorld {
public:
    // The old config value is read before it is overwritten, so that the destructor can restore
    // it. The folder is made before the presenter can write a backup below it.
    ComposeWorld() {
        auto context = wan::SDKContext::sharedInstance();
        savedCache_ = context->GetConfigValue(4);
        cache = w.world.world.folder.file("cache");
        ::mkdir(cache.c_str(), 0700);
        context->SetConfigValue(4, cache);
        box = cache + "/safebox/";
        wan::SafeBoxKey::Reset();
        EXPECT_TRUE(wan::SafeBoxKey::Configure(kBackupKey));
        // SetMaker returns the maker it replaces, which is kept for the destructor. The new one
        // captures this, so it must not stay installed after the world is gone.
        savedMaker_ = wan::ComposeAttachmentList::SetMaker(
            [this](const std::shared_ptr<wan::Account>&, const std::shared_ptr<zorvel_gen::IPreviewService>&,
                   wan::ComposeAttachmentList::Modified modified) {
                lists.push_back(std::make_shared<ScriptedAttachmentList>(std::move(modified)));
                return lists.back();
            });
    }
    ~ComposeWorld() {
        // Comes first so that queued writes and posted answers run while the database, the cache
        // setting and the lists are all still in place.
        settle();
        wan::ComposeAttachmentList::SetMaker(savedMaker_);
        wan::SDKContext::sharedInstance()->SetConfigValue(4, savedCache_);
        wan::SafeBoxKey::Reset();
    }

    // Lets the module's writes and the answers on "main" run.
    void settle() {
        // Finished writes can post answers to main, and those answers can queue new writes, so a
        // second round picks them up. For a longer chain, or an answer from the service, use
        // runMainUntil with a condition.
        for (int i = 0; i < 2; ++i) {
            quenrak::test::flushWrites(w.world.database);
            quenrak::test::drainMain();
        }
    }

    std::shared_ptr<wan::MailComposePresenter> presenter(const std::shared_ptr<zorvel_gen::MailComposer>& made) {
        // Gives null if the composer is of another class, so tests assert the result before they
        // use it.
        return std::dynamic_pointer_cast<wan::MailComposePresenter>(made);
    }

    // The files of the safebox folder.
    std::vector<std::string> backups() {
        std::vector<std::string> names;
        auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
        // A missing file manager and a folder that does not exist yet both count as no backups.
        if (!files || !files->IsFileExist(box)) return names;
        for (const auto& entry : files->ListContensAtPath(box)) {
            if (entry && !entry->is_dir()) names.push_back(entry->path());
        }
        return names;
    }

    std::string folderTypeOf(uint64_t rid) {
        // Reads the type through the mail's folder in the database and returns it as text, so
        // compare it with a string.
        return w.world.value("SELECT f.type FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE m.rid = " +
                             std::to_string(rid));
    }

    // A mail of the inbox, synced, without a stored body.
    std::shared_ptr<wan::Mail> inboxMail(const json& mail) {
        // The mail is first filed at the test service and reaches the local database through the
        // sync; the returned row is the one looked up by the service's id.
        const std::string id = w.world.file("1", mail);
        EXPECT_TRUE(w.world.sync("1").ok);
        return w.world.mail(id);
    }

    // Stores `html` as the mail's body row.
    std::shared_ptr<wan::Mail> withStoredBody(const std::shared_ptr<wan::Mail>& mail, const std::string& html) {
        // Works on a mutable copy and returns it, so go on with the result and not with the
        // argument. The last call waits for its transaction, so the row is updated when this
        // returns.
        auto copy = mail->mutableCopy();
        w.module->createOrUpdateMailBody(html, true, copy, w.world.account);
        w.world.database->executeReadWriteAndWait(
            [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { copy->updateObject(c); });
        return copy;
    }

    // Declared first and so destroyed last: the lists are released while the module and its
    // database still exist.
    moduleworld::ModuleWorld w;
    std::vector<std::shared_ptr<ScriptedAttachmentList>> lists;
    std::string cache, box;

private:
    std::string savedCache_;
    wan::ComposeAttachmentList::Maker savedMaker_;
};

// Keeps the order and any duplicates of the tokens, so the result can be compared with an exact
// list.
inline std::vector<std::string> Emails(const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens) {
    std::vector<std::string> out;
    for (const auto& token : tokens) out.push_back(token->email());
    return out;
}

inline std::shared_ptr<wan::MutableAttendee> Person(const std::string& email, const std::string& name) {
    auto attendee = std::make_shared<wan::MutableAttendee>();
    attendee->setEmail(email);
    attendee->setName(name);
    return attendee;
}

}  // namespace composeworld
