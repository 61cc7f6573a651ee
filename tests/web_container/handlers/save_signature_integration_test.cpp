// Saving a signature from the compose page while offline: the device's own
// signature keeps what the page sent (written before the page hears it),
// the attachment rows of the last hand-over are listed, and everything that
// cannot be saved now is answered with a failure, never with silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attachment.h"
#include "tests/web_container/web_world.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/handlers/signature_handlers.h"
#include "web_container/module/web_container_module.h"

namespace {

using namespace webworld;
using mailworld::json;
using wan::SaveSignatureHandler;

constexpr const char* kLocalId = "local_signature";
constexpr const char* kSyncedId = "sig-synced";

std::shared_ptr<wan::MutableAttachment> resource(const std::string& id, int64_t size) {
    auto row = std::make_shared<wan::MutableAttachment>();
    row->setAttachmentID(id);
    row->setContentID("cid-" + id);
    row->setFileNameInServer(id + ".png");
    row->setByteLength(size);
    row->setParentType(2);
    return row;
}

json11::Json saveParams(const std::string& id, const std::string& subject, const std::string& body) {
    return json11::Json::object{
        {"signature", json{{"mailId", id}, {"subject", subject}, {"body", body}}.dump()}};
}

class SaveSignature : public ::testing::Test {
protected:
    SaveSignature() {
        w.module.world.exec(
            "INSERT INTO ComposeSignature (rid, itemID, title, signature, isLocal) VALUES "
            "(501, 'local_signature', 'Local', '<p>old</p>', 1), "
            "(502, 'sig-synced', 'Work', '<p>work</p>', 0)");
    }

    // Runs one save to its answer (and a while after, so that a second
    // answer would show).
    std::vector<PageAnswer> save(const json11::Json& params) {
        AnswerLog log;
        handler->InterpectAjax("saveSignature", params, log.fn());
        EXPECT_TRUE(log.waitFor(1));
        runMainUntil([] { return false; }, std::chrono::milliseconds(100));
        return log.answers();
    }

    // (title, signature) of a stored row.
    std::vector<std::string> stored(const std::string& id) {
        auto rows = w.module.world.rows("SELECT title, signature FROM ComposeSignature WHERE itemID = '" + id + "'");
        return rows.empty() ? std::vector<std::string>() : rows.front();
    }

    WebWorld w;
    std::shared_ptr<SaveSignatureHandler> handler = std::make_shared<SaveSignatureHandler>(w.account());
};

TEST_F(SaveSignature, ALocalSignatureIsStoredAsAnswered) {
    const auto answers = save(saveParams(kLocalId, "A", "B"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].onMain);
    const json11::Json answer = answers[0].json();
    EXPECT_EQ(answer["msg"].string_value(), SaveSignatureHandler::kSaved);
    EXPECT_EQ(answer["email"].string_value(), kEmail);
    const json11::Json& item = answer["signature"];
    EXPECT_EQ(item["subject"].string_value(), "A");
    EXPECT_EQ(item["encSubject"].string_value(), "A");
    EXPECT_EQ(item["body"].string_value(), "B");
    EXPECT_EQ(item["mailId"].string_value(), kLocalId);
    EXPECT_EQ(item["owner"].string_value(), kEmail);
    EXPECT_EQ(item["folderId"].string_value(), "8");
    EXPECT_TRUE(item["resourceList"].is_array());
    EXPECT_TRUE(item["resourceList"].array_items().empty());
    // Already in the row when the page heard it.
    EXPECT_EQ(stored(kLocalId), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SaveSignature, EachHandOverReplacesTheListedAttachments) {
    handler->AddAttachments({resource("a1", 10), resource("a2", 20)});
    handler->AddAttachments({resource("b1", 5000000000), resource("b2", 40)});
    const auto answers = save(saveParams(kLocalId, "A", "B"));
    ASSERT_EQ(answers.size(), 1u);
    const json11::Json answer = answers[0].json();
    const auto& list = answer["signature"]["resourceList"].array_items();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["attachmentId"].string_value(), "b1");
    EXPECT_EQ(list[0]["contentId"].string_value(), "cid-b1");
    EXPECT_EQ(list[0]["fileName"].string_value(), "b1.png");
    EXPECT_EQ(list[0]["size"].number_value(), 5000000000.0);
    EXPECT_EQ(list[1]["attachmentId"].string_value(), "b2");
    for (const auto& entry : list) {
        EXPECT_EQ(entry["objectType"].string_value(), "mail");
        EXPECT_EQ(entry["objectId"].string_value(), kLocalId);
    }
    // An empty hand-over empties the list.
    handler->AddAttachments({});
    EXPECT_TRUE(save(saveParams(kLocalId, "A", "B"))[0].json()["signature"]["resourceList"].array_items().empty());
}

TEST_F(SaveSignature, WhatCannotBeSavedOfflineAnswersAFailure) {
    struct Case {
        const char* name;
        json11::Json params;
        const char* message;
    };
    const Case cases[] = {
        {"a synced signature", saveParams(kSyncedId, "A", "B"), SaveSignatureHandler::kOffline},
        {"an unknown id", saveParams("nope", "A", "B"), wan::GetSignatureHandler::kNotFound},
        {"an object, not a text",
         json11::Json::object{{"signature", json11::Json::object{{"mailId", kLocalId}}}},
         SaveSignatureHandler::kInvalid},
        {"no signature", json11::Json::object{}, SaveSignatureHandler::kInvalid},
        {"a text that is not JSON", json11::Json::object{{"signature", "{mailId"}}, SaveSignatureHandler::kInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers = save(c.params);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].onMain);
        EXPECT_EQ(answers[0].json(), wan::CommonAjaxUtil::FailureResult(c.message));
    }
    EXPECT_EQ(stored(kSyncedId), (std::vector<std::string>{"Work", "<p>work</p>"}));
    EXPECT_EQ(stored(kLocalId), (std::vector<std::string>{"Local", "<p>old</p>"}));
}

TEST_F(SaveSignature, TheTableRowSavesThroughTheModule) {
    auto module = wan::WebContainerModule::Create(w.account());
    auto page = std::make_shared<RecordingPage>();
    module->ajaxRequest(w.account(), "settingsGeneral", "saveSignature", saveParams(kLocalId, "T", "<b>x</b>").dump(),
                        page);
    ASSERT_TRUE(runMainUntil([&] { return page->count() > 0; }));
    EXPECT_EQ(page->answers()[0].json()["msg"].string_value(), SaveSignatureHandler::kSaved);
    EXPECT_EQ(stored(kLocalId), (std::vector<std::string>{"T", "<b>x</b>"}));
}

}  // namespace
