// The state the service's routes read and change, shared by all of them and
// guarded by one lock. Routes of later features add their own members here
// (mailboxes, folders, sync keys), so that requests change what later
// requests see.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/service/attachment_files.h"
#include "tests/service/anti_spam_store.h"
#include "tests/service/assistant_store.h"
#include "tests/service/auth_state.h"
#include "tests/service/avatar_store.h"
#include "tests/service/calendar_changes.h"
#include "tests/service/calendar_store.h"
#include "tests/service/collection_store.h"
#include "tests/service/contact_store.h"
#include "tests/service/drive_store.h"
#include "tests/service/eml_store.h"
#include "tests/service/folder_store.h"
#include "tests/service/item_store.h"
#include "tests/service/mailbox_store.h"
#include "tests/service/note_store.h"
#include "tests/service/org_directory_store.h"
#include "tests/service/push_state.h"
#include "tests/service/recall_store.h"
#include "tests/service/retrieval_store.h"
#include "tests/service/robot_store.h"
#include "tests/service/signature_store.h"
#include "tests/service/token_check.h"
#include "tests/service/web_directory_store.h"

namespace quenrak::testservice {

struct StateData {
    // Access token -> its account.
    std::map<std::string, TokenHolder> tokens;
    // "np" of the switch configuration: 1 turns the client's alternative gateway on.
    int switchConfigNp = 0;
    // While set (the driver's "_test/unreachable"), every request outside
    // the "_test/" routes is dropped unanswered, as by a service the client
    // cannot reach; the service's state stays as it was.
    bool unreachable = false;
    // Web-mail open API answers by (module, method); others get the echo answer.
    std::map<std::pair<std::string, std::string>, nlohmann::json> openApiAnswers;
    // Accounts, their sign-ins and the tokens issued to them.
    AuthState auth;
    // Folders and spaces with their item change logs.
    ItemStore items;
    // The mails filed in those folders, bodies included.
    MailboxStore mailbox;
    // Per account the folder list of the folder-list sync, with its change log.
    FolderStore folders;
    // Pending push lines, push settings per device, bound device tokens.
    PushState push;
    // Avatars of other people by address, and the requests for each.
    AvatarStore avatars;
    // Per account calendar items with their events and attendee lists.
    CalendarStore calendars;
    // What the chat robot's webhook was sent.
    RobotStore robot;
    // The collection service's expectations and the events it read.
    CollectionStore collection;
    // The client's sends, changes and deletes of calendar items.
    CalendarChanges calendarChanges;
    // Per account the tags made through "v1/tag/add", as {"id", "name", "color"}.
    std::map<std::string, std::vector<nlohmann::json>> tags;
    // Attachment files by mail and file id.
    AttachmentFiles attachmentFiles;
    // Per account the personal contacts, filed in the contact folders' logs.
    ContactStore contacts;
    // Per account the company directory the contact kit browses.
    OrgDirectoryStore directory;
    // Compose signatures in folder "8".
    SignatureStore signatures;
    // Per account the black and white lists of addresses.
    AntiSpamStore antiSpam;
    AssistantStore assistant;
    // The contents of stored mails' attachments by mail and attachment id.
    EmlStore eml;
    // Per account the company directory summary and the common-method
    // replies of the web pages' open API.
    WebDirectoryStore webDirectory;
    // Per account the web mail's shortcut list, as "navigate/saveShortcutList"
    // last saved it (an array of {"objectId", "type"}).
    std::map<std::string, nlohmann::json> shortcuts;
    // Per account and task type ("type") the tasks "task/getTaskByType" lists.
    std::map<std::string, std::map<std::string, nlohmann::json>> openApiTasks;
    // Per account the conversations "mail/queryMailList" pages through: the
    // mails (an array) held under each chat string ("hz_1").
    std::map<std::string, std::map<std::string, nlohmann::json>> chatMails;
    // Per account the recall tasks of "task/createMailRevoke" and the people
    // "navigate/searchSuggestion" offers.
    RecallStore recalls;
    // Per account the cloud drive's trees, uploads and permissions.
    DriveStore drive;
    // Mail domains' login configurations and the collected external mailboxes.
    RetrievalStore retrieval;
    // Per account the note space's notebooks and notes.
    NoteStore notes;
    // While on, every attachment upload ("content" "v1/attachment") fails.
    bool refuseAttachmentUploads = false;
    // Every attachment upload's answer takes this long to arrive (0: at
    // once): a slow link that still moves, a blank every two seconds ahead
    // of the JSON, so that no idle timeout cuts it.
    int64_t attachmentAnswerMs = 0;
    // While on, "v1/mail/detail" fails for every mail that carries an
    // invitation (calendar information).
    bool refuseInvitationDetails = false;
};

// Thread-safe: every access runs under the state's lock.
class ServiceState final {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(data_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return f(static_cast<const StateData&>(data_));
    }

private:
    mutable std::mutex mutex_;
    StateData data_;
};

}  // namespace quenrak::testservice
