// The mail world with the EML service of its account, and the checks the
// EML tests share: running one service operation to its single answer, and
// reading the temporary mails back.
#pragma once

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quenrak_test_paths.h"
#include "src/mail/eml/eml_convert_service.h"
#include "src/mail/eml/import_eml_task.h"
#include "tests/src/mail/mail_world.h"

namespace emlworld {

using mailworld::json;
using quenrak::test::runMainUntil;

inline std::string fixture(const std::string& name) {
    return std::string(QUENRAK_SOURCE_DIR) + "/tests/src/mail/eml/fixtures/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What one operation answered; `calls` counts both callbacks.
struct Answer {
    std::atomic<int> calls{0};
    std::shared_ptr<wan::Mail> mail;
    int64_t code = 0;
    std::string message;
    bool ok = false;
};

class EmlWorld {
public:
    EmlWorld() : service(factory.CreateService(world.account)) {}

    // Runs an import or forward to its answer.
    template <class Start>
    std::shared_ptr<Answer> mailOperation(Start start) {
        auto answer = std::make_shared<Answer>();
        start(
            [answer](const std::shared_ptr<wan::Mail>& mail) {
                answer->mail = mail;
                answer->ok = true;
                answer->calls++;
            },
            [answer](const wan::ErrorPtr& error) {
                answer->code = error ? error->error_code() : -1;
                answer->message = error ? error->error_msg() : "";
                answer->calls++;
            });
        EXPECT_TRUE(runMainUntil([&] { return answer->calls > 0; }));
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
        return answer;
    }
    std::shared_ptr<Answer> importFile(const std::string& path) {
        return mailOperation([&](auto success, auto failure) { service->ImportEmlFromFile(path, success, failure); });
    }
    std::shared_ptr<Answer> importAttachment(const std::string& mailId, const std::string& attachmentId) {
        return mailOperation([&](auto success, auto failure) {
            service->ImportEmlFromAttachment(mailId, attachmentId, "message.eml", success, failure);
        });
    }

    // Requests of the service to one path.
    std::vector<quenrak::testservice::RecordedRequest> requestsTo(const std::string& path) {
        std::vector<quenrak::testservice::RecordedRequest> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path == path) out.push_back(request);
        }
        return out;
    }

    // Files a mail on the service carrying `eml` as its attachment `attachmentId`.
    std::string fileMailWithEml(const std::string& subject, const std::string& attachmentId, const std::string& eml) {
        auto mail = mailworld::serverMail(subject, "a@example.com", 1700000000000);
        mail["attachList"] = json::array({{{"id", attachmentId}, {"name", "message.eml"}, {"size", eml.size()}}});
        const std::string id = world.file("1", mail);
        world.state(
            [&](quenrak::testservice::StateData& d) { d.eml.attach(mailworld::kEmail, id, attachmentId, eml); });
        return id;
    }

    size_t temporaryMails() { return std::stoul(world.value("SELECT COUNT(*) FROM Mail WHERE bizType = 5")); }

    mailworld::MailWorld world;
    wan::QuenrakEmlConvertServiceFactory factory;
    std::shared_ptr<wan::EmlConvertService> service;
};

}  // namespace emlworld
