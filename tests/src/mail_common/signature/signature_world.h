// The world of the signature tests: the attachment world (SDK over the
// local test service, attachments kit installed, one signed-in account) with
// the service's signature folder "8", the account's signature list, and
// readers of what the service received and of the rows stored here.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attachment.h"
#include "compose_signature.h"
#include "gem/sql_query.h"
#include "src/mail_common/signature/refresh_signatures_task.h"
#include "src/mail_common/signature/signatures.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "tests/src/mail_common/attachment/attachment_world.h"

namespace signaturetest {

using attachmenttest::Heard;
using attachmenttest::writeFile;
using nlohmann::json;
using quenrak::test::drainMain;
using quenrak::test::flushWrites;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// A stored signature row, as the tests compare it.
struct Row {
    int64_t rid = 0;
    std::string itemId;
    std::string title;
    std::string body;
    int32_t tagType = 0;
    bool isLocal = false;
    bool needSync = false;
    // Names of its resource rows, by rid.
    std::vector<std::string> resources;
};

class SignatureWorld : public attachmenttest::AttachmentWorld {
public:
    // The service has the signature folder of every account.
    SignatureWorld() {
        items([](testservice::ItemStore& s) {
            s.addFolder(kEmail, testservice::SignatureStore::kFolderId);
            return 0;
        });
    }

    std::shared_ptr<wan::Signatures> makeSignatures(bool init) {
        auto signatures = std::make_shared<wan::Signatures>(account);
        if (init) signatures->Init();
        return signatures;
    }

    // A signature item in the service's folder "8"; answers its id.
    std::string serve(const json& item, const std::string& id = "") {
        return service().state().with([&](testservice::StateData& d) { return d.signatures.put(d.items, kEmail, item, id); });
    }
    // Empties folder "8" on the service (or keeps its items) and starts a
    // new epoch: the next sync of the folder is a full one.
    void forceFullSync(bool keepItems) {
        service().state().with([&](testservice::StateData& d) {
            d.items.reset(kEmail, testservice::SignatureStore::kFolderId, keepItems);
            return 0;
        });
    }
    void removeOnService(const std::string& id) {
        service().state().with([&](testservice::StateData& d) {
            d.signatures.remove(d.items, kEmail, id);
            return 0;
        });
    }
    std::vector<json> received() {
        return service().state().with([&](testservice::StateData& d) { return d.signatures.received(); });
    }
    // The bytes of each attachment upload, in order.
    std::vector<std::string> uploads() {
        std::vector<std::string> out;
        for (const auto& request : service().requestsTo("content", "v1/attachment")) {
            if (request.method != "POST") continue;
            for (const auto& part : request.parts) {
                if (part.name == "attachment") out.push_back(part.bytes.value_or("<not kept>"));
            }
        }
        return out;
    }

    // An image file in the documents folder.
    std::string image(const std::string& name, const std::string& bytes) {
        const std::string path = world.folder.file("doc") + "/images/" + name;
        writeFile(path, bytes);
        return path;
    }

    std::vector<Row> rows() {
        flushWrites(database);
        std::vector<Row> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            for (const auto& stored : wan::ComposeSignature::allObjects(c)) {
                Row row{static_cast<int64_t>(stored->rid()), stored->itemID(), stored->title(), stored->signature(),
                        stored->tagType(), stored->isLocal(), stored->needSync(), {}};
                for (const auto& resource : wan::AttachmentEntity::attachmentsInParentOnConnection(
                         row.rid, c, wan::kAttachmentParentSignature)) {
                    row.resources.push_back(resource->fileNameInServer());
                }
                out.push_back(std::move(row));
            }
        });
        return out;
    }
    std::optional<Row> rowTitled(const std::string& title) {
        for (auto& row : rows()) {
            if (row.title == title) return row;
        }
        return std::nullopt;
    }
    // Every resource row of any signature.
    int64_t resourceRowCount() {
        flushWrites(database);
        int64_t count = 0;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, "SELECT COUNT(*) FROM Attachment WHERE parentType = ?", false);
            q->bind(int32_t{wan::kAttachmentParentSignature});
            if (q->next()) count = q->int64ValueAtIndex(0);
        });
        return count;
    }

    // Runs a collection's sync to its answer.
    std::shared_ptr<Heard> sync(const std::shared_ptr<wan::Signatures>& signatures) {
        auto heard = std::make_shared<Heard>();
        signatures->Sync(heard);
        EXPECT_TRUE(runMainUntil([&] { return heard->count() > 0; }));
        drainMain();
        return heard;
    }
    // Reloads a collection and waits for the reload.
    void reload(const std::shared_ptr<wan::Signatures>& signatures) {
        bool done = false;
        signatures->LoadSignatures([&] { done = true; });
        EXPECT_TRUE(runMainUntil([&] { return done; }));
    }
    // Runs the refresh alone (no uploads).
    int64_t refresh() {
        auto task = std::make_shared<wan::RefreshSignaturesTask>(wan::SDKContext::sharedInstance(), kEmail);
        int64_t code = 1;
        bool done = false;
        task->successCallback = [&] {
            code = 0;
            done = true;
        };
        task->failureCallback = [&](const wan::ErrorPtr& error) {
            code = error ? error->error_code() : -1;
            done = true;
        };
        wan::SDKRoot::GetTaskCenter()->addTask(task, wan::Signatures::kQueueId);
        EXPECT_TRUE(runMainUntil([&] { return done; }));
        drainMain();
        return code;
    }
};

}  // namespace signaturetest
