/*
 * Builds a small HTML mail as raw bytes and seeds an inbox message that carries it as an
 * attachment. demoEmlBytes is also used by the calendar seed for its minutes. The message is filed
 * first, and the id it gets then keys the attachment in both stores.
 */
#include "tests/service/demo_eml_mail.h"

#include <nlohmann/json.hpp>

#include "tests/service/mailbox_seed.h"

namespace quenrak::testservice {

// Lines end in CRLF and an empty line separates headers from body, as mail format requires. The
// date is fixed, so the bytes vary only with the account.
std::string demoEmlBytes(const std::string& account) {
    return "From: Ann Lee <ann@partner.example>\r\n"
           "To: Demo <" + account + ">\r\n"
           "Subject: " + std::string(DemoEmlMail::kAttachedSubject) + "\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n"
           "Message-ID: <minutes-monday@partner.example>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           "<p>Minutes of Monday's meeting:</p><ol><li>The plan is agreed.</li>"
           "<li>Ben sends the numbers on Friday.</li></ol><p>Ann</p>\r\n";
}

std::string seedDemoEmlMail(StateData& data, const std::string& account, int64_t nowMs) {
    using nlohmann::json;
    const std::string eml = demoEmlBytes(account);
    const json me = {{"address", account}, {"alias", "Demo"}};
    // Sent by the account to itself, one minute before nowMs. The size is that of the bytes stored
    // below.
    json mail = {{"subject", DemoEmlMail::kSubject},
                 {"from", me},
                 {"to", json::array({me})},
                 {"date", nowMs - 60 * 1000},
                 {"read", false},
                 {"summary", "The minutes, kept as a mail."},
                 {"bodyHTML", "<p>For the record: the minutes of Monday, attached as a mail.</p>"},
                 {"attachList", json::array({{{"id", DemoEmlMail::kAttachmentId},
                                              {"name", DemoEmlMail::kAttachmentName},
                                              {"size", eml.size()}}})},
                 {"sessionId", "demo-eml-thread"},
                 {"priority", 3}};
    const std::string id =
        data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail), DemoEmlMail::kMailId);
    // The attachment id must be the one declared in attachList, or the listed attachment has no
    // content.
    data.eml.attach(account, id, DemoEmlMail::kAttachmentId, eml);
    data.attachmentFiles.put(account, id, DemoEmlMail::kAttachmentId, eml);
    return id;
}

}  // namespace quenrak::testservice
