// The body of a mail item or draft: complete once both parts are marked,
// "BodyLoaded" posted each time it is (or through a listener added to a
// complete body), a failed load reported with its error, and only edits of
// a non-empty text told to the owner.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/item/body.h"

namespace {

// Keeps one entry per call in both lists, at the same index. Code 500 with "busy" gives 500 in
// codes and "busy|" plus the domain in texts.
class Heard final : public zorvel_gen::BaseErrorCallback {
public:
    void call(int64_t code, const std::string& message, const std::string& domain) override {
        codes.push_back(code);
        texts.push_back(message + "|" + domain);
    }
    std::vector<int64_t> codes;
    std::vector<std::string> texts;
};

// Notes the flags of each notice in order; an empty list means the owner was told nothing.
class Changes final : public wan::IChangeListener {
public:
    void OnChanged(int32_t flags) override { flags_.push_back(flags); }
    std::vector<int32_t> flags_;
};

// The members are initialised before the constructor body runs, although they stand below it, so
// SetEventHandler gets a live handler.
struct BodyWorld {
    BodyWorld() { body->SetEventHandler(handler); }
    // Registers through the body and not through the handler, because it is the body that answers
    // a late listener at once when it is already complete.
    std::shared_ptr<Heard> listen(const std::string& name = wan::kBodyLoadedEvent) {
        auto heard = std::make_shared<Heard>();
        body->AddEventListener(name, heard);
        return heard;
    }
    std::shared_ptr<wan::EventHandler> handler = std::make_shared<wan::EventHandler>();
    std::shared_ptr<wan::Body> body = std::make_shared<wan::Body>();
};

TEST(Body, ANewBodyIsEmptyHtmlAndIncomplete) {
    wan::Body body;
    EXPECT_TRUE(body.is_html());
    EXPECT_FALSE(body.is_full_body());
    EXPECT_FALSE(body.is_quoted_loading());
    EXPECT_EQ(body.body() + body.quoted() + body.quoted_header() + body.signature(), "");
    EXPECT_FALSE(body.IsLoaded());
}

TEST(Body, BothPartsCompleteItAndEachCompletingMarkPostsOnce) {
    BodyWorld w;
    auto first = w.listen();
    // One part alone posts nothing; the signature mark below completes the body and gives the
    // single code 0.
    w.body->MarkLoaded(wan::Body::kContentPart);
    EXPECT_TRUE(first->codes.empty());
    w.body->MarkLoaded(wan::Body::kSignaturePart);
    EXPECT_EQ(first->codes, std::vector<int64_t>{0});
    EXPECT_TRUE(w.body->IsLoaded());

    // One-shot: the next post reaches only listeners added since.
    auto second = w.listen("other");
    auto third = std::make_shared<Heard>();
    // Added to the handler directly. Through the body, now complete, the listener would be
    // answered at once and could not show that the next mark posts again.
    w.handler->AddListener(wan::kBodyLoadedEvent, third, true);
    w.body->MarkLoaded(wan::Body::kComplete);
    EXPECT_EQ(first->codes.size(), 1u);
    EXPECT_EQ(third->codes, std::vector<int64_t>{0});
    EXPECT_TRUE(second->codes.empty()) << "a listener of another name waits";
}

TEST(Body, AListenerAddedToACompleteBodyIsAnsweredAtOnceAndOnlyOnce) {
    BodyWorld w;
    w.body->MarkLoaded(wan::Body::kComplete);
    auto late = w.listen();
    EXPECT_EQ(late->codes, std::vector<int64_t>{0});
    w.body->MarkLoaded(wan::Body::kComplete);
    EXPECT_EQ(late->codes.size(), 1u);
}

TEST(Body, AStoredBodyFillsTextAndFlagsAndAFailedLoadPostsItsError) {
    BodyWorld w;
    auto heard = w.listen();
    auto changes = std::make_shared<Changes>();
    w.body->SetChangeListener(changes);
    // With an error and no row, the error's code, message and domain are posted, and the body
    // stays incomplete so that a later load can fill it.
    w.body->LoadFromMailBody(nullptr, std::make_shared<wan::Error>(500, "busy", false));
    ASSERT_EQ(heard->codes, std::vector<int64_t>{500});
    EXPECT_EQ(heard->texts[0], std::string("busy|") + wan::Error::kDomain);
    EXPECT_FALSE(w.body->IsLoaded());
    // Neither a row nor an error: the call just has to return.
    w.body->LoadFromMailBody(nullptr, nullptr);

    // The failure used up the first listener, so the successful load needs a new one.
    auto again = w.listen();
    auto row = std::make_shared<wan::MutableMailBody>();
    row->setBody("<p>hi</p>");
    row->setIsFullBody(true);
    w.body->LoadFromMailBody(row, nullptr);
    EXPECT_EQ(again->codes, std::vector<int64_t>{0});
    EXPECT_EQ(w.body->body(), "<p>hi</p>");
    EXPECT_TRUE(w.body->is_full_body());
    EXPECT_TRUE(w.body->IsLoaded());
    EXPECT_TRUE(changes->flags_.empty()) << "a stored body is not an edit";
}

TEST(Body, OnlyAnEditOfANonEmptyTextIsToldToTheOwner) {
    BodyWorld w;
    auto changes = std::make_shared<Changes>();
    w.body->SetChangeListener(changes);
    // The text goes from empty to "first", which is the first filling and not an edit. Setting the
    // same text again is no edit either; "second" is the first real change.
    w.body->set_body("first");
    EXPECT_TRUE(changes->flags_.empty());
    w.body->set_body("first");
    EXPECT_TRUE(changes->flags_.empty());
    w.body->set_body("second");
    EXPECT_EQ(changes->flags_, std::vector<int32_t>{wan::Body::kChangedBody});
    // Drops the test's reference to the listener. The edit below must still change the text with
    // nobody left to tell.
    changes.reset();
    w.body->set_body("third");  // the owner is gone: skipped
    EXPECT_EQ(w.body->body(), "third");
}

}  // namespace
