/*
 * Builds one message and files it twice, as a read copy in the sent folder and an unread copy in
 * the inbox. Attachment bytes and recall steps are then stored under each copy's own id, so either
 * copy can be opened or recalled.
 */
#include "tests/service/demo_recall_mail.h"

#include <nlohmann/json.hpp>

#include "tests/service/mailbox_seed.h"

namespace quenrak::testservice {

std::string seedDemoRecallMail(StateData& data, const std::string& account, int64_t nowMs) {
    using nlohmann::json;
    // Filler of a real length, 18,432 and 317,440 bytes, so that the listed sizes match what a
    // download returns.
    const std::string checklist(18 * 1024, 'c');
    const std::string budget(310 * 1024, 'b');
    const json me = {{"address", account}, {"alias", "Demo"}};
    const json attachments = json::array({{{"id", "demo-self-att-1"}, {"name", "launch-checklist.pdf"},
                                           {"size", checklist.size()}},
                                          {{"id", "demo-self-att-2"}, {"name", "budget-2027.xlsx"},
                                           {"size", budget.size()}}});
    // Dated thirty seconds before `nowMs`, so a mail dated `nowMs` itself sorts as newer.
    const json mail = {{"subject", DemoRecallMail::kSubject},
                       {"from", me},
                       {"to", json::array({me})},
                       {"date", nowMs - 30 * 1000},
                       {"summary", "The checklist and the budget, for Monday."},
                       {"bodyHTML", "<p>For Monday: the launch checklist and the budget, attached.</p>"},
                       {"attachList", attachments},
                       {"messageId", "<launch-checklist@quenrak.test>"},
                       {"sessionId", "demo-self-thread"},
                       {"priority", 3}};
    // The copies differ only in the read mark; the shared messageId is what ties them together.
    json sent = mail;
    sent["read"] = true;
    json received = mail;
    received["read"] = false;
    data.mailbox.file(data.items, account, DemoRecallMail::kSentFolderId, std::move(sent), DemoRecallMail::kSentId);
    const std::string id = data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(received),
                                             DemoRecallMail::kInboxId);
    // The loop uses the fixed ids given to file above, so those must stay the ids the copies are
    // filed under.
    for (const char* copy : {DemoRecallMail::kSentId, DemoRecallMail::kInboxId}) {
        data.attachmentFiles.put(account, copy, "demo-self-att-1", checklist);
        data.attachmentFiles.put(account, copy, "demo-self-att-2", budget);
        RecallStep running;
        running.status = "2";
        data.recalls.script(account, copy, {running, running, RecallStep{}});
    }
    return id;
}

}  // namespace quenrak::testservice
