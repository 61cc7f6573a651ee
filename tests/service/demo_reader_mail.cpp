/*
 * Files ready-made mails with inline images, remote images or links for the reader to handle. An
 * inline image takes three matching parts: a cid: reference in the HTML, a resourceList entry with
 * that content id, and the bytes in data.attachmentFiles under the entry's file id. The mail is
 * filed first, because the bytes are stored under the id that data.mailbox.file answers. A remote
 * image is only an address built from remoteBase, with no bytes stored here. The links mail goes
 * to the Projects folder, which seedDemoMailbox sets up.
 */
#include "tests/service/demo_reader_mail.h"

#include <nlohmann/json.hpp>

#include "tests/service/demo_mailbox.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/remote_hosts.h"

namespace quenrak::testservice {

// `remoteBase` is put directly before a path that begins with a slash, so it should not end with
// one.
std::string seedDemoReaderMail(StateData& data, const std::string& account, int64_t nowMs,
                               const std::string& remoteBase) {
    using nlohmann::json;
    // The bytes are fetched before the mail is built, so that the sizes in resourceList are those
    // of the very bytes stored at the end.
    const std::string chart = RemoteHosts::evilPng();
    const std::string photo = RemoteHosts::photoJpeg();
    json mail = {
        {"subject", DemoReaderMail::kSubject},
        {"from", {{"address", "site@partner.example"}, {"alias", "Site Office"}}},
        {"to", json::array({{{"address", account}, {"alias", "Demo"}}})},
        {"date", nowMs},
        {"read", false},
        {"summary", "Two pictures from today, and the supplier's photo."},
        {"bodyHTML", "<p>Hello,</p><p>The chart:</p><p><img src=\"cid:" + std::string(DemoReaderMail::kChartContentId) +
                         "\" width=\"64\" height=\"64\"></p><p>The site:</p><p><img src=\"cid:" +
                         DemoReaderMail::kPhotoContentId +
                         "\" width=\"64\" height=\"64\"></p><p>The supplier's photo:</p><p><img src=\"" + remoteBase +
                         "/img/photo.jpeg\" width=\"64\" height=\"64\"></p><p>Regards,<br>Site Office</p>"},
        {"resourceList", json::array({{{"id", DemoReaderMail::kChartFileId},
                                       {"name", "chart.png"},
                                       {"size", chart.size()},
                                       {"contentId", DemoReaderMail::kChartContentId}},
                                      {{"id", DemoReaderMail::kPhotoFileId},
                                       {"name", "site.jpg"},
                                       {"size", photo.size()},
                                       {"contentId", DemoReaderMail::kPhotoContentId}}})},
        {"sessionId", "demo-reader-thread"},
        {"priority", 3}};
    // The mail is moved into the store, so `mail` must not be read after this call.
    const std::string id =
        data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail), DemoReaderMail::kMailId);
    // The file ids must be the ones listed in resourceList: the content id leads from the body to
    // the entry, and the entry's id leads to these bytes.
    data.attachmentFiles.put(account, id, DemoReaderMail::kChartFileId, chart);
    data.attachmentFiles.put(account, id, DemoReaderMail::kPhotoFileId, photo);
    return id;
}

// The shared session id makes the three mails one conversation. They are dated 1, 2 and 3 seconds
// after `nowMs`, so they keep their order and come out newer than a reader mail seeded with the
// same `nowMs`.
std::vector<std::string> seedDemoQuarterlyPlan(StateData& data, const std::string& account, int64_t nowMs,
                                               const std::string& remoteBase) {
    using nlohmann::json;
    const std::string chart = RemoteHosts::evilPng();
    const json ann = {{"address", "ann@partner.example"}, {"alias", "Ann Lee"}};
    const json ben = {{"address", "ben@partner.example"}, {"alias", "Ben Ortiz"}};
    const json me = json::array({{{"address", account}, {"alias", "Demo"}}});
    // What differs between the three mails. The body is a std::string because the middle one is
    // put together from `remoteBase` at run time, while the other texts are literals.
    struct Part {
        json from;
        const char* subject;
        const char* summary;
        std::string body;
    };
    // The order is the order of the conversation and pairs each part with the entry of kMailIds at
    // the same index. The middle body refers to the chart by its content id, so it has to stay at
    // index 1, where the loop adds the resource entry.
    const Part parts[3] = {
        {ann, "Quarterly plan", "Here is the draft of the plan for the next quarter.",
         "<p>Hello all,</p><p>Here is the draft of the plan for the next quarter: three launches, one hire and the "
         "move to the new office.</p><p>Ann</p>"},
        {ben, "Re: Quarterly plan", "The chart of the numbers, and the supplier's pixel.",
         "<p>Thanks Ann. The numbers as a chart:</p><p><img src=\"cid:" +
             std::string(DemoQuarterlyPlan::kChartContentId) +
             "\" width=\"96\" height=\"96\" alt=\"chart\"></p><p>And the supplier's banner:</p><p><img src=\"" +
             remoteBase + DemoQuarterlyPlan::kPixelPath + "\" width=\"96\" height=\"96\" alt=\"banner\"></p><p>Ben</p>"},
        {ann, "Re: Quarterly plan", "Agreed, let's meet on Monday.",
         "<p>Agreed, let's go through it on Monday at ten.</p><p>Ann</p>"},
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        json mail = {{"subject", parts[i].subject},
                     {"from", parts[i].from},
                     {"to", me},
                     {"date", nowMs + 1000 * (i + 1)},
                     {"read", false},
                     {"summary", parts[i].summary},
                     {"bodyHTML", parts[i].body},
                     {"sessionId", DemoQuarterlyPlan::kSessionId},
                     {"priority", 3}};
        // Only the middle mail shows the chart; the others carry no resourceList key at all.
        if (i == 1) {
            mail["resourceList"] = json::array({{{"id", DemoQuarterlyPlan::kChartFileId},
                                                 {"name", "chart.png"},
                                                 {"size", chart.size()},
                                                 {"contentId", DemoQuarterlyPlan::kChartContentId}}});
        }
        ids.push_back(data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail),
                                        DemoQuarterlyPlan::kMailIds[i]));
    }
    // ids[1] is the middle mail, the one whose resourceList names this file.
    data.attachmentFiles.put(account, ids[1], DemoQuarterlyPlan::kChartFileId, chart);
    return ids;
}

// The mail is filed as read, unlike the other mails here, so it adds nothing to the unread ones.
// Dated `nowMs`, it is newer than the mails seedDemoMailbox puts in the same folder, which end
// more than a day earlier.
std::string seedDemoLinksMail(StateData& data, const std::string& account, int64_t nowMs) {
    using nlohmann::json;
    // The std::string around the first literal makes the following + join text; two character
    // pointers cannot be added.
    json mail = {{"subject", DemoLinksMail::kSubject},
                 {"from", {{"address", "site@partner.example"}, {"alias", "Site Office"}}},
                 {"to", json::array({{{"address", account}, {"alias", "Demo"}}})},
                 {"date", nowMs},
                 {"read", true},
                 {"summary", "Our help page, and an offer from outside."},
                 {"bodyHTML", std::string("<p>Hello,</p><p>Our help: <a href=\"") + DemoLinksMail::kOwnLink +
                                  "\">the service's help page</a></p><p>An offer: <a href=\"" +
                                  DemoLinksMail::kForeignLink + "\">a deal from outside</a></p><p>Regards</p>"},
                 {"sessionId", "demo-links-thread"},
                 {"priority", 3}};
    return data.mailbox.file(data.items, account, DemoMailbox::kProjectsFolderId, std::move(mail),
                             DemoLinksMail::kMailId);
}

}  // namespace quenrak::testservice
