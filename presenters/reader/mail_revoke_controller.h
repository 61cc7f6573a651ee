// `wan::MailRevokeController`: recalls sent mails through the web mail's
// open API for one account and keeps each mail's recall status for the
// screens.
//
// `revokeMail` asks the service to create the recall task
// ("quenrak/openapi/task/createMailRevoke.txt?", parameter "mailId"); once
// the service accepts, a repeating 1-second platform timer reads the
// account's task list ("quenrak/openapi/task/getTaskByType.txt?") until the
// mail's task has ended (state 3 finished, 4 cancelled, 5 failed) and then
// tells the screen how it ended. The task list is kept in memory only, one
// `MailRevokeTaskInfo` row per mail (the first entry of a mail in an answer
// wins; mails an answer leaves out keep their rows).
//
// A poll decides only on a list read it sent itself: a retried recall starts
// without the row of the mail's earlier task, so that the screen hears how
// the new task ends, never the old one. A tick sends no list read while an
// earlier one is still unanswered, so that a slow service does not get one
// more request every second.
//
// Every poll ends: with the task's end, with `OnRevokeFailed` once it has
// run longer than the recall wait limit (`RevokeStatusRefresher::WaitLimit`,
// a setting of the mail tasks, 10 minutes by default), and with the
// controller, whose destructor invalidates its timers. A create reply that
// is no JSON object, or whose object does not parse, answers
// `OnRevokeFailed` like a refusal.
//
// Threads: "main" only: the screen calls there, the replies are posted
// there and the timer fires there. Replies and ticks hold the controller
// weakly and do nothing once it is gone. Nothing is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mail_revoke_task_info.h"
#include "presenters/zorvel_gen/mail_revoke_controller.h"
#include "src/mail/zorvel_gen/module_callbacks.h"

namespace wan {

class Account;
class MailModule;

// A reply of the recall API, readied for parsing: the HTML entities are
// decoded and the text is cut to its first "{". `found` is false when there
// is no "{"; the text is then the reply as it came.
class MailRevokeCallback final : public zorvel_gen::MailModuleCallback {
public:
    using Function = std::function<void(const std::string& text, bool found)>;
    explicit MailRevokeCallback(Function function) : function_(std::move(function)) {}
    void call(const std::string& text) override;

private:
    const Function function_;
};

class MailRevokeController final : public zorvel_gen::MailRevokeController,
                                   public std::enable_shared_from_this<MailRevokeController> {
public:
    static constexpr const char* kCreatePath = "quenrak/openapi/task/createMailRevoke.txt?";
    static constexpr const char* kListPath = "quenrak/openapi/task/getTaskByType.txt?";
    static constexpr double kPollSeconds = 1.0;

    MailRevokeController(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::MailRevokeInterface> ui);
    ~MailRevokeController() override;

    // Ignored while the mail is polled; a mail whose task has finished (3)
    // answers at once when a screen is set; otherwise a create request goes
    // out (each call one, until the service accepted).
    void revokeMail(const std::string& mailId) override;
    void getTaskByType() override;
    int32_t getMailRevokeStatus(const std::string& mailId) override;
    // `totalRcptCnt` minus `succRevokeRcptCnt` of the mail's row; 0 without.
    int32_t getMailRevokeFailCount(const std::string& mailId) override;
    void changeUI(const std::shared_ptr<zorvel_gen::MailRevokeInterface>& ui) override { ui_ = ui; }

    // The recall status of a mail with that row (null: no task known).
    static int32_t RevokeStatusOf(const std::string& mailId, const std::shared_ptr<MailRevokeTaskInfo>& row);
    // Mails being polled now.
    size_t pollCount() const { return polls_.size(); }
    // List reads sent and not answered yet.
    size_t listReadsInFlight() const { return listReadsInFlight_; }

private:
    struct Poll {
        int32_t timerId = 0;
        int64_t startedMillis = 0;
        // The number of the first list read sent after the poll started:
        // only answers to it and later reads tell this task's state.
        uint64_t firstRead = 0;
    };

    void onCreateReply(const std::string& mailId, const std::string& text, bool found);
    void onListReply(uint64_t read, const std::string& text, bool found);
    void startPoll(const std::string& mailId);
    void tick(const std::string& mailId);
    void endPoll(const std::string& mailId);
    // Asks the service to create the recall task of the mail; the reply, or
    // the failure's message, reaches `callback` on "main", once.
    static void revokeEmail(const std::string& mailId, const std::shared_ptr<Account>& account,
                            const std::shared_ptr<MailRevokeCallback>& callback);

    const std::shared_ptr<Account> account_;
    const std::shared_ptr<MailModule> mailModule_;
    std::shared_ptr<zorvel_gen::MailRevokeInterface> ui_;
    std::map<std::string, std::shared_ptr<MailRevokeTaskInfo>> taskInfos_;
    std::map<std::string, Poll> polls_;
    // List reads are numbered from 1 in the order they are sent.
    uint64_t listReadsSent_ = 0;
    uint64_t lastReadAnswered_ = 0;
    size_t listReadsInFlight_ = 0;
};

}  // namespace wan
