#include "tests/service/demo_reader_mail.h"

#include <nlohmann/json.hpp>

#include "tests/service/mailbox_seed.h"
#include "tests/service/remote_hosts.h"

namespace quenrak::testservice {

std::string seedDemoReaderMail(StateData& data, const std::string& account, int64_t nowMs,
                               const std::string& remoteBase) {
    using nlohmann::json;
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
    const std::string id =
        data.mailbox.file(data.items, account, MailboxSeed::kInboxId, std::move(mail), DemoReaderMail::kMailId);
    data.attachmentFiles.put(account, id, DemoReaderMail::kChartFileId, chart);
    data.attachmentFiles.put(account, id, DemoReaderMail::kPhotoFileId, photo);
    return id;
}

}  // namespace quenrak::testservice
