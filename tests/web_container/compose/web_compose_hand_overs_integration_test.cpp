// What the compose object hands its save handlers ahead of a request, and
// where a fetched signature's images go: the delegate's `beforeSend`, the
// mail list's rows for "saveMimeItem", the signature list's for
// "saveSignature", and the two attachment lists.
#include <string>
#include <vector>

#include "attachment.h"
#include "src/mail/module/mail_module.h"
#include "tests/web_container/compose/compose_world.h"
#include "web_container/handler/attachment_hand_over.h"
#include "web_container/handler/unavailable_handlers.h"

namespace {

using composeworld::json;

// A save handler that records each hand-over (the server names of the rows).
class HandOverSpy final : public wan::IAjaxHandler, public wan::AttachmentHandOver {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string&, const json11::Json&, wan::AjaxAnswer answer) override {
        answer(json11::Json::object{{"resultCode", "success"}});
    }
    void AddAttachments(const Rows& rows) override {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row->fileNameInServer());
        handOvers.push_back(names);
    }
    std::vector<std::vector<std::string>> handOvers;
};

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<wan::Attachment>>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row->fileNameInServer());
    return names;
}

class WebComposeHandOvers : public ::testing::Test {
protected:
    // The local signature with two images (attachment rows of parent type 2).
    void storeLocalSignature() {
        auto image = [](const std::string& name) {
            auto row = std::make_shared<wan::MutableAttachment>();
            row->setFileNameInServer(name);
            row->setParentType(wan::WebCompose::kSignatureParentType);
            row->setContentID("cid-" + name);
            row->setIsInline(true);
            return row;
        };
        w.module.mail.module->updateSignature(w.account(), "<p>Sig</p>", {image("a.png"), image("b.png")});
        quenrak::test::flushWrites(w.module.mail.world.database);
    }
    // Fetches the local signature and waits until its images were loaded
    // into `list` (the loads read on their own worker thread).
    void fetchSignatureInto(const std::shared_ptr<zorvel_gen::AttachmentsUI>& list) {
        auto page = w.ask("settingsGeneral", "getSignature", json{{"signatureId", "local_signature"}});
        EXPECT_EQ(json::parse(webmodule::firstText(page))["data"]["mailId"], "local_signature");
        EXPECT_TRUE(webmodule::runMainUntil([&] { return list->GenerateDataModel().size() == 2; }));
    }
    std::shared_ptr<wan::SaveMimeItemHandler> saveMimeItem() {
        return std::dynamic_pointer_cast<wan::SaveMimeItemHandler>(
            w.compose->handlerFactory()->GetHandler("mms", "saveMimeItem"));
    }

    composeworld::ComposeWorld w;
};

TEST_F(WebComposeHandOvers, SaveMimeItemTellsTheDelegateFirstAndHandsOverTheMailRows) {
    auto handler = saveMimeItem();
    ASSERT_TRUE(handler);
    storeLocalSignature();
    w.setReachable(false);
    fetchSignatureInto(w.compose->attachmentManager());

    // At `beforeSend` the handler has neither the rows nor answered yet.
    std::vector<size_t> rowsAtBeforeSend;
    w.delegate->onBeforeSend = [&] { rowsAtBeforeSend.push_back(handler->attachments().size()); };
    auto page = w.ask("mms", "saveMimeItem", json{{"itemData", json::object()}});
    EXPECT_EQ(w.delegate->heard, std::vector<std::string>{"beforeSend"});
    EXPECT_EQ(rowsAtBeforeSend, std::vector<size_t>{0});
    EXPECT_EQ(namesOf(handler->attachments()), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(handler->composeDelegate(), w.delegate);
    EXPECT_EQ(webmodule::firstText(page), R"({"message": "calendar not available", "resultCode": "failure"})");

    // Online the request goes out, after the same preparation; the rows are
    // the list's current ones, replacing the earlier hand-over.
    w.compose->attachmentManager()->UpdateInlineAttachments({"cid-b.png"});
    w.setReachable(true);
    w.ask("mms", "saveMimeItem", json{{"itemData", json::object()}});
    EXPECT_EQ(w.delegate->heard, (std::vector<std::string>{"beforeSend", "beforeSend"}));
    EXPECT_EQ(rowsAtBeforeSend, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(namesOf(handler->attachments()), std::vector<std::string>{"b.png"});
    EXPECT_EQ(w.sentPaths(), std::vector<std::string>{"quenrak/openapi/mms/saveMimeItem.txt"});

    // Without a delegate nothing is told and none is handed over.
    w.compose->AddDelegate(nullptr);
    w.ask("mms", "saveMimeItem");
    EXPECT_EQ(w.delegate->heard.size(), 2u);
    EXPECT_EQ(handler->composeDelegate(), nullptr);
}

TEST_F(WebComposeHandOvers, SignatureImagesGoToTheListBeingEdited) {
    EXPECT_FALSE(w.compose->signatureAttachmentManager());
    w.compose->setSignatureEditing(false);
    EXPECT_FALSE(w.compose->signatureAttachmentManager()) << "only switching editing on makes the list";
    storeLocalSignature();
    w.setReachable(false);

    w.compose->setSignatureEditing(true);
    auto signatureList = w.compose->signatureAttachmentManager();
    ASSERT_TRUE(signatureList);
    EXPECT_NE(signatureList, w.compose->attachmentManager());
    EXPECT_TRUE(w.compose->isSignatureEditing());
    fetchSignatureInto(signatureList);
    EXPECT_TRUE(w.compose->attachmentManager()->GenerateDataModel().empty());

    // Switched off, the list stays and images go to the mail again.
    w.compose->setSignatureEditing(false);
    EXPECT_EQ(w.compose->signatureAttachmentManager(), signatureList);
    fetchSignatureInto(w.compose->attachmentManager());
    EXPECT_EQ(signatureList->GenerateDataModel().size(), 2u);

    // A signature without images, and one not found, load nothing.
    w.module.mail.module->updateSignature(w.account(), "<p>Plain</p>", {});
    quenrak::test::flushWrites(w.module.mail.world.database);
    w.compose->attachmentManager()->Discard();
    w.ask("settingsGeneral", "getSignature", json{{"signatureId", "local_signature"}});
    w.ask("settingsGeneral", "getSignature", json{{"signatureId", "nope"}});
    w.module.settle();
    EXPECT_TRUE(w.compose->attachmentManager()->GenerateDataModel().empty());
}

TEST_F(WebComposeHandOvers, SaveSignatureHandsOverTheSignatureListOnly) {
    auto spy = std::make_shared<HandOverSpy>(w.account());
    w.compose->handlerFactory()->RegisterHandler("settingsGeneral", "saveSignature", spy);
    storeLocalSignature();
    w.setReachable(false);
    fetchSignatureInto(w.compose->attachmentManager());

    // Before signature editing there is no signature list: no rows, not
    // the mail's.
    w.ask("settingsGeneral", "saveSignature", json{{"signature", "{}"}});
    w.compose->setSignatureEditing(true);
    fetchSignatureInto(w.compose->signatureAttachmentManager());
    w.ask("settingsGeneral", "saveSignature", json{{"signature", "{}"}});
    w.compose->signatureAttachmentManager()->UpdateInlineAttachments({"cid-a.png"});
    // Online too, though the request then goes out.
    w.setReachable(true);
    w.ask("settingsGeneral", "saveSignature", json{{"signature", "{}"}});
    EXPECT_EQ(spy->handOvers, (std::vector<std::vector<std::string>>{{}, {"a.png", "b.png"}, {"a.png"}}));
    EXPECT_EQ(w.sentPaths(), std::vector<std::string>{"quenrak/openapi/settingsGeneral/saveSignature.txt"});
    EXPECT_TRUE(w.delegate->heard.empty()) << "only the event save tells the delegate";
}

}  // namespace
