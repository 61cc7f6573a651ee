// The compose presenter's pure choices: which signature a composition gets
// for its mode, and how a stored body is made fit for the editor.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenters/compose/mail_compose_presenter.h"
#include "src/mail_common/zorvel_gen/signature.h"

namespace {

// Each answer is fixed at construction and the setters drop what they are given, so a row of the
// choice table keeps its marks however often the presenter asks. The title and the body are made
// from the id, which leaves the id as the one thing that tells two signatures apart.
class FakeSignature final : public zorvel_gen::Signature {
public:
    FakeSignature(std::string id, bool local, bool forNew, bool forResponse)
        : id_(std::move(id)), local_(local), forNew_(forNew), forResponse_(forResponse) {}
    std::string itemId() override { return id_; }
    std::string body() override { return "<p>" + id_ + "</p>"; }
    void setBody(const std::string&) override {}
    bool isLocal() override { return local_; }
    bool needSync() override { return false; }
    std::string signatureTitle() override { return id_; }
    void setSignatureTitle(const std::string&) override {}
    void setIsForNew(bool) override {}
    void setIsForResponse(bool) override {}
    bool isForNew() override { return forNew_; }
    bool isForResponse() override { return forResponse_; }
    bool hasResource() override { return false; }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { return nullptr; }
    void Save() override {}

private:
    std::string id_;
    bool local_, forNew_, forResponse_;
};

// Offers its items through count and item only. The GetSignature lookups answer null and hasLocal
// answers false even when a local signature is in the list, so a choice that relied on them would
// miss the marked and local entries the table expects.
class FakeSignatures final : public zorvel_gen::Signatures {
public:
    explicit FakeSignatures(std::vector<std::shared_ptr<zorvel_gen::Signature>> items) : items_(std::move(items)) {}
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    // at throws for an index outside the list, and a negative one turns into a huge size_t and
    // throws as well, so a walk that runs too far fails the test instead of reading stray memory.
    std::shared_ptr<zorvel_gen::Signature> item(int32_t index) override { return items_.at(static_cast<size_t>(index)); }
    bool hasLocal() override { return false; }
    std::string defaultSignatureId() override { return ""; }
    void setDefaultSignatureId(const std::string&) override {}
    bool autoSelect() override { return true; }
    void setAutoSelect(bool) override {}
    // Calls back on the caller's own stack, before Ready returns, so nothing here has to wait. The
    // callback is used unchecked and must not be null.
    void Ready(const std::shared_ptr<zorvel_gen::BaseCallback>& callback) override { callback->call(); }
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    std::shared_ptr<zorvel_gen::Signature> GetSignature(const std::string&) override { return nullptr; }
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForNew() override { return nullptr; }
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForReply() override { return nullptr; }
    std::shared_ptr<zorvel_gen::Signature> CreateSignature(const std::string&) override { return nullptr; }
    void ChangeSignatureForResponse(const std::shared_ptr<zorvel_gen::Signature>&) override {}
    void ChangeSignatureForNew(const std::shared_ptr<zorvel_gen::Signature>&) override {}
    void DeleteSignature(const std::shared_ptr<zorvel_gen::Signature>&,
                         const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

private:
    std::vector<std::shared_ptr<zorvel_gen::Signature>> items_;
};

// The three flags follow the constructor's order: local, for new mails, for responses. A swapped
// pair still compiles and quietly changes what a row tests.
std::shared_ptr<zorvel_gen::Signature> S(const char* id, bool local, bool forNew, bool forResponse) {
    return std::make_shared<FakeSignature>(id, local, forNew, forResponse);
}

TEST(ComposeSignatureChoice, TheModeTheLocalPreferenceAndTheFallbacksDecide) {
    using wan::KVMailReferType;
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<zorvel_gen::Signature>> list;
        KVMailReferType mode;
        bool useLocal;
        const char* expected;  // item id, "" for none
    };
    // The order inside a list matters. With l1 and l2 both local and both marked for new mails, l2
    // is expected although no local one is preferred: their marks do not count, and the fallback
    // takes the later local one. Among marked signatures that are not local the earlier wins, so
    // n1 comes before n2.
    const std::vector<Case> cases = {
        {"reply takes the one for responses",
         {S("local", true, false, false), S("new", false, true, false), S("reply", false, false, true)},
         wan::KVMailReferTypeReply, false, "reply"},
        {"a new mail takes the one for new mails",
         {S("local", true, false, false), S("new", false, true, false), S("reply", false, false, true)},
         wan::KVMailReferTypeNew, false, "new"},
        {"an edited draft counts as new",
         {S("reply", false, false, true), S("new", false, true, false)}, wan::KVMailReferTypeReEdit, false, "new"},
        {"forward counts as a response",
         {S("new", false, true, false), S("reply", false, false, true)}, wan::KVMailReferTypeForward, false, "reply"},
        {"the local one when preferred",
         {S("local", true, false, false), S("new", false, true, false), S("reply", false, false, true)},
         wan::KVMailReferTypeReply, true, "local"},
        {"the last local one wins", {S("l1", true, true, true), S("l2", true, true, true)}, wan::KVMailReferTypeNew,
         false, "l2"},
        {"a local signature is never chosen for its marks", {S("l", true, true, false), S("n", false, true, false)},
         wan::KVMailReferTypeNew, true, "l"},
        {"the first when none is marked or local", {S("a", false, false, false), S("b", false, false, false)},
         wan::KVMailReferTypeReply, false, "a"},
        {"the first marked one", {S("n1", false, true, false), S("n2", false, true, false)}, wan::KVMailReferTypeNew,
         false, "n1"},
        {"none in an empty list", {}, wan::KVMailReferTypeNew, false, ""},
    };
    for (const auto& c : cases) {
        auto list = std::make_shared<FakeSignatures>(c.list);
        auto chosen = wan::MailComposePresenter::ChooseSignature(list, c.mode, c.useLocal);
        // A null choice is compared as an empty string, which is how the empty list's row expects
        // none. The check does not stop the loop, so one run reports every failing row by its
        // description.
        EXPECT_EQ(chosen ? chosen->itemId() : std::string(), c.expected) << c.what;
    }
}

TEST(ComposeBodyNormalization, LineBreaksFollowTheContentTypeAndTabsGo) {
    // With content type 1 the carriage return and the line feed each become a break, so one \r\n
    // gives two, and the tab goes without a space in its place. With 0 all three characters are
    // dropped and "abc" is left.
    EXPECT_EQ(wan::MailComposePresenter::NormalizeBody("a\r\nb\tc", 1), "a</br></br>bc");
    EXPECT_EQ(wan::MailComposePresenter::NormalizeBody("a\r\nb\tc", 0), "abc");
    // An empty body gains no markup, even with the type that turns line breaks into tags.
    EXPECT_EQ(wan::MailComposePresenter::NormalizeBody("", 1), "");
}

}  // namespace
