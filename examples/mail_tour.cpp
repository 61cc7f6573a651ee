// The mail part of the sign_in example (--mail): after the sign-in it syncs
// the account's mailbox through the SDK's mail objects, prints the folder
// tree with unread counts and the inbox's newest conversations, then sends
// a mail to the account's own address and shows it arrive in the inbox.
#include "examples/mail_tour.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "attendee.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "platform/linux/main_loop.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/global/mail_global_service.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/tag/tag_sync_entity.h"
#include "src/mail/task/refresh_list_search_tasks.h"
#include "src/mail/task/refresh_mail_receiver_list_task.h"
#include "src/mail/task/refresh_mails_in_tag_task.h"
#include "src/mail/task/refresh_shortcut_list_task.h"
#include "src/mail/task/report_mail_task.h"
#include "src/mail/task/scan_mail_task.h"
#include "src/mail/tree/mail_directory_tree.h"
#include "src/mail/zorvel_gen/mail_service.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace mailtour {

namespace {

using Clock = std::chrono::seconds;
// Limit for a single answer, counted afresh in each call of wait, so the whole tour can take
// several times as long.
constexpr Clock kWait{60};

// Pads a UTF-8 text with spaces to `columns` terminal columns; CJK and emoji
// take two columns each, so a byte count would misalign the list.
std::string padded(const std::string& text, int columns) {
    int used = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Strips the length marker off the lead byte. For the three bytes E4 B8 AD the mask is
        // 0x3F >> 2 = 0x0F, which leaves 4; the loop then appends six bits per byte, giving 0x138
        // and 0x4E2D, which lies in a wide range and counts as two columns.
        uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second condition ends the loop early when the text is cut off inside a character.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                          (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                          (code >= 0xFF00 && code <= 0xFF60) || (code >= 0x1F300 && code <= 0x1FAFF);
        used += wide ? 2 : 1;
        i += length;
    }
    // Text that already fills the columns comes back whole, so a long name pushes the rest of its
    // line to the right instead of being cut. A zero or negative column count adds no blanks
    // either.
    return text + std::string(used < columns ? columns - used : 0, ' ');
}

// One answer of a success/failure pair.
struct Answer {
    // Set by both callbacks; wait polls it to learn that an answer of either kind has come.
    bool done = false;
    // Empty stands for success, so a failure has to leave some text here.
    std::string error;
    wan::MailSuccess success() {
        // Captures this, so the answer lands in this very object; a copy of it would not see the
        // change.
        return [this] { done = true; };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            // Cannot leave the text empty: a null error gives "failed", and otherwise the code and
            // the blank are there even when the message is empty.
            error = e ? std::to_string(e->error_code()) + " " + e->error_msg() : "failed";
            done = true;
        };
    }
};

// Turns an asynchronous call into a blocking step by running the main loop until a callback has
// set done or the limit has passed. On false the reason is already on standard error, so the
// caller can simply return.
bool wait(Answer& answer, const char* what) {
    auto loop = zorvel::platform::MainLoop::instance();
    if (!loop->runUntil([&] { return answer.done; }, kWait)) {
        std::fprintf(stderr, "sign_in: %s: no answer\n", what);
        return false;
    }
    if (!answer.error.empty()) {
        std::fprintf(stderr, "sign_in: %s failed: %s\n", what, answer.error.c_str());
        return false;
    }
    return true;
}

// A folder with its counts as they stood when read. A later sync does not touch these numbers, so
// Run calls folderLines again whenever it needs current ones.
struct FolderLine {
    std::shared_ptr<wan::Folder> folder;
    int32_t unread = 0;
    int32_t total = 0;
};

std::vector<FolderLine> folderLines(const std::shared_ptr<gem::Context>& db) {
    std::vector<FolderLine> lines;
    // Filling lines by reference works because the call waits for the callback before it returns.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& folder : wan::GetMailFolders(c)) {
            const auto rid = static_cast<int64_t>(folder->rid());
            lines.push_back({folder, wan::MailUtil::unreadMailCountInFolder(c, rid), wan::MailUtil::mailCountInFolder(c, rid)});
        }
    });
    return lines;
}

// Children follow their parent, each level indented by two blanks.
void printTree(const std::vector<FolderLine>& lines, const std::string& parent, int depth, FILE* out) {
    // Goes through the whole flat list again for each parent, so parents and children may come in
    // any order in it; siblings keep the order they have there.
    for (const auto& line : lines) {
        const auto& id = line.folder->parentID();
        // An empty parent argument asks for the top level, which is marked by either of two parent
        // ids, empty or "0".
        const bool top = id.empty() || id == "0";
        if (parent.empty() ? !top : id != parent) continue;
        // Leaving out a local folder also leaves out the folders below it, since the recursion is
        // not reached.
        if (line.folder->isLocalFolder()) continue;
        // The indent is an empty string printed at width depth * 2, and the name gets that much
        // less room, so the counts stay in one column: at depth 2 there are 4 blanks and 20
        // columns for the name.
        std::fprintf(out, "  %*s%s %3d unread / %3d\n", depth * 2, "", padded(line.folder->name(), 24 - depth * 2).c_str(),
                     line.unread, line.total);
        printTree(lines, line.folder->folderID(), depth + 1, out);
    }
}

// Formats in UTC, not local time, and drops the seconds: 90060 gives "1970-01-02 01:01".
std::string when(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::gmtime(&t));
    return text;
}

// The newest conversations of a folder: its mails grouped by conversation,
// newest first.
void printConversations(const std::shared_ptr<gem::Context>& db, const std::shared_ptr<wan::Folder>& folder,
                        size_t count, FILE* out) {
    std::vector<std::shared_ptr<wan::Mail>> mails;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        mails = wan::MailUtil::mailsInFolder(c, static_cast<int64_t>(folder->rid()));
    });
    // The loop below relies on this order: the first mail it meets of a conversation is the newest
    // one and stands for the whole conversation.
    std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) { return a->sendDate() > b->sendDate(); });
    std::map<std::string, int> sizes;
    // Counted over the whole folder beforehand, because older mails of a conversation come after
    // its line is printed.
    for (const auto& mail : mails) sizes[mail->sessionID()]++;
    std::map<std::string, bool> shown;
    for (const auto& mail : mails) {
        // An entry is added to shown just when a line is printed, so its size is the number of
        // lines. With count 2 and mails of the conversations A, B, A, C, it prints A (2) and B
        // (1), then stops.
        if (shown.size() >= count) break;
        if (shown[mail->sessionID()]) continue;
        shown[mail->sessionID()] = true;
        const auto& from = mail->from();
        // The star tells that the conversation's newest mail is unread; older unread mails in it
        // do not count.
        std::fprintf(out, "  %s %s %s (%d) from %s\n", when(mail->sendDate()).c_str(), mail->isRead() ? " " : "*",
                     padded(mail->subject(), 30).c_str(), sizes[mail->sessionID()], from ? from->email().c_str() : "?");
    }
}

}  // namespace

void Install() {
    zorvel_gen::MailService::Install();
    wan::MailModule::Install();
    wan::MailDraft::Install();
    wan::MailDirectoryTreeImpl::Install();
    wan::InstallMailGlobalService();
    wan::InstallMailRecall();
    wan::InstallReportMailTask();
    wan::InstallScanMailTask();
    wan::InstallRefreshMailsInTagTask();
    wan::InstallListSearchTasks();
    wan::InstallRefreshShortcutListTask();
    wan::InstallRefreshMailReceiverListTask();
    wan::TagSyncEntityFactory::Install();
}

// Runs the steps strictly one after another and returns 1 at the first that fails; what was
// printed up to then stays.
int Run(const std::shared_ptr<wan::Account>& account, FILE* out) {
    auto db = wan::SDKContext::sharedInstance()->GetContext(account->email());
    auto module = wan::MailModule::GetInstance();
    auto folders = wan::FolderModule::GetInstance();
    if (!db || !module || !folders) {
        std::fprintf(stderr, "sign_in: the mail kit is not set up\n");
        return 1;
    }

    std::fprintf(out, "syncing the mailbox ...\n");
    Answer folderSync;
    folders->refreshAllFolders(account, folderSync.success(), folderSync.failure());
    if (!wait(folderSync, "the folder sync")) return 1;
    // The folder rows land in a write after the answer.
    zorvel::platform::MainLoop::instance()->runUntilIdle();
    // The write itself does nothing. Waiting for it lets the folder rows' write finish first, so
    // that folderLines below finds the new folders.
    db->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>&) {});
    std::vector<std::shared_ptr<wan::Folder>> mailFolders;
    // The service knows only its own folders, not the local ones.
    for (const auto& line : folderLines(db)) {
        if (!line.folder->isLocalFolder()) mailFolders.push_back(line.folder);
    }
    Answer mailSync;
    module->refreshMailForFolders(mailFolders, account, mailSync.success(), mailSync.failure());
    if (!wait(mailSync, "the mail sync")) return 1;

    // Read anew, because the mail sync has changed the counts since the list above was made.
    auto lines = folderLines(db);
    std::fprintf(out, "folders:\n");
    printTree(lines, "", 0, out);
    std::shared_ptr<wan::Folder> inbox;
    // Type 0 selects the inbox; a null result is handled below as an account without one.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) { inbox = wan::GetFolderWithType(c, 0); });
    if (!inbox) {
        std::fprintf(stderr, "sign_in: the account has no inbox\n");
        return 1;
    }
    std::fprintf(out, "newest conversations in %s:\n", inbox->name().c_str());
    printConversations(db, inbox, 5, out);

    // A mail to the account itself, sent through the outbox.
    const std::string subject = "Hello from the mail tour " + when(std::time(nullptr));
    auto mail = module->createMail(account);
    if (!mail) {
        std::fprintf(stderr, "sign_in: no new mail could be made\n");
        return 1;
    }
    mail->setSubject(subject);
    auto self = std::make_shared<wan::MutableAttendee>();
    self->setEmail(account->email());
    self->setName(account->nickname());
    mail->setToRecipients({self});
    module->createOrUpdateMailBody("<p>Sent by the sign_in example.</p>", true, mail, account);
    std::fprintf(out, "sending \"%s\" to %s ...\n", subject.c_str(), account->email().c_str());
    Answer sent;
    // On false the mail was not taken for sending. The wait is then there for its message, and the
    // result is 1 whatever it answers.
    if (!module->sendMail(mail, account, false, sent.success(), sent.failure(), nullptr, true)) {
        wait(sent, "the send");
        return 1;
    }
    if (!wait(sent, "the send")) return 1;
    // A successful send does not put the mail into the local inbox rows, so the inbox is synced
    // once more, this time alone.
    Answer arrived;
    module->refreshMailForFolders({inbox}, account, arrived.success(), arrived.failure());
    if (!wait(arrived, "the inbox refresh")) return 1;

    std::shared_ptr<wan::Mail> received;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& row : wan::MailUtil::mailsInFolder(c, static_cast<int64_t>(inbox->rid()))) {
            // The mail is recognised by its exact subject, which carries the time to the minute to
            // set it apart from earlier runs. If several rows match, the last one is kept.
            if (row->subject() == subject) received = row;
        }
    });
    if (!received) {
        std::fprintf(stderr, "sign_in: the sent mail did not arrive in the inbox\n");
        return 1;
    }
    std::fprintf(out, "arrived in %s: \"%s\" (server id %s, %s)\n", inbox->name().c_str(), received->subject().c_str(),
                 received->itemID().c_str(), received->isRead() ? "read" : "unread");
    for (const auto& line : folderLines(db)) {
        // Compared by row id, since folderLines returns newly read folder objects.
        if (line.folder->rid() == inbox->rid()) {
            std::fprintf(out, "%s now: %d unread / %d\n", inbox->name().c_str(), line.unread, line.total);
        }
    }
    return 0;
}

}  // namespace mailtour
