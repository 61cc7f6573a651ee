// The rows of the mail list without a database: the cell view model over a
// mail and over a conversation, the four orderings, and when a list's pager
// says the server may hold more.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "folder.h"
#include "presenters/session_list/session_list_ordering.h"
#include "presenters/session_list/session_list_view_model.h"
#include "tag.h"
#include "tests/presenters/session_list/session_list_world.h"

namespace {

using sessionlistworld::person;
namespace ordering = wan::session_list_ordering;

// Builds a mail with just the columns that the view model and the orderings read. The default null
// sender is itself a tested case, both for the name shown and for the sort by sender.
std::shared_ptr<wan::MutableMail> mailRow(const std::string& subject, int64_t date,
                                          std::shared_ptr<wan::Attendee> sender = nullptr, bool attach = false,
                                          bool big = false) {
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setSubject(subject);
    mail->setSendDate(date);
    mail->setSender(std::move(sender));
    mail->setHasAttachment(attach);
    mail->setHasBigAttachment(big);
    return mail;
}

// The count of 4 differs from the 1 a single mail reports, so a mix-up of the two kinds of row is
// visible.
std::shared_ptr<wan::MutableSession> sessionRow(const std::vector<std::shared_ptr<wan::Attendee>>& senders) {
    auto session = std::make_shared<wan::MutableSession>();
    session->setSenders(senders);
    session->setMailCount(4);
    session->setSubject("thread");
    session->setSendDate(1700000000);
    return session;
}

TEST(SessionListViewModel, ConversationSenderNamesJoinNamesOrAddressLocalParts) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<wan::Attendee>> senders;
        std::string expected;
    };
    const Case cases[] = {
        {"no senders", {}, ""},
        {"name, then an address without name", {person("Ann", "ann@x.org"), person("", "bo@y.org")}, "Ann;bo"},
        {"two addresses without \"@\" leave empty pieces", {person("", "nobody"), person("", "none")}, ";"},
        {"only the first \"@\" cuts", {person("", "a@b@c")}, "a"},
    };
    for (const auto& c : cases) {
        auto model = zorvel_gen::SessionListViewModel::ViewModelFromSession(sessionRow(c.senders));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->senderName(), c.expected) << c.name;
        // The single sender is the first of the list, compared by pointer, and null when the list
        // is empty.
        EXPECT_EQ(model->sender(), c.senders.empty() ? nullptr : c.senders.front()) << c.name;
    }
}

TEST(SessionListViewModel, MailAndConversationRowsAnswerFromTheirOwnColumns) {
    auto mail = mailRow("hello", 1700000000, person("", "ann@x.org"), true);
    // Tag "2" alone must not count as the red flag; adding "1" below turns it on.
    mail->setTags({"2"});
    auto ofMail = zorvel_gen::SessionListViewModel::ViewModelFromMail(mail);
    ASSERT_NE(ofMail, nullptr);
    EXPECT_FALSE(ofMail->hasRedFlag()) << "the completed flag is not the red one";
    // The row is changed after the view model was made, and the same view model is asked again. A
    // model that copied values at creation would fail here.
    mail->setTags({"1", "2"});
    EXPECT_TRUE(ofMail->hasRedFlag()) << "answers read the row when asked";
    EXPECT_EQ(ofMail->senderName(), "") << "a mail falls back to nothing, not to the address";
    EXPECT_EQ(ofMail->mailCount(), 1);
    EXPECT_TRUE(ofMail->hasAttachment());
    // The send date column is read as seconds since the epoch, unlike the millisecond dates given
    // to the test service's mails.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(ofMail->sendDate()), 1700000000);
    EXPECT_EQ(ofMail->mail(), mail);
    EXPECT_EQ(ofMail->session(), nullptr);

    auto session = sessionRow({person("Ann", "ann@x.org")});
    // A conversation has its own red flag column; no tags are set on this row.
    session->setHasRedFlag(true);
    session->setHasAttach(true);
    auto ofSession = zorvel_gen::SessionListViewModel::ViewModelFromSession(session);
    EXPECT_TRUE(ofSession->hasRedFlag());
    EXPECT_EQ(ofSession->mailCount(), 4);
    EXPECT_TRUE(ofSession->hasAttachment());
    EXPECT_EQ(ofSession->mail(), nullptr);
    EXPECT_EQ(ofSession->session(), session);
    for (auto* model : {ofMail.get(), ofSession.get()}) {
        EXPECT_EQ(model->sendMail(), nullptr);
        EXPECT_EQ(model->errorDesc(), "");
    }
}

TEST(SessionListViewModel, ARowOverNothingAnswersEmptyValues) {
    // Both factories return an object even for a null row, so callers need not check the view
    // model itself, but every accessor has to cope with the absent row.
    for (const auto& nothing : {zorvel_gen::SessionListViewModel::ViewModelFromMail(nullptr),
                                zorvel_gen::SessionListViewModel::ViewModelFromSession(nullptr)}) {
        ASSERT_NE(nothing, nullptr);
        EXPECT_FALSE(nothing->hasRedFlag());
        EXPECT_FALSE(nothing->isRead());
        EXPECT_FALSE(nothing->hasAttachment());
        EXPECT_FALSE(nothing->hasReply());
        EXPECT_FALSE(nothing->hasForward());
        // Zero, not the 1 that an existing mail reports.
        EXPECT_EQ(nothing->mailCount(), 0);
        EXPECT_EQ(nothing->senderName(), "");
        EXPECT_EQ(nothing->sendDate().time_since_epoch().count(), 0);
        EXPECT_EQ(nothing->subject(), "");
        EXPECT_EQ(nothing->brief(), "");
        EXPECT_EQ(nothing->sender(), nullptr);
        EXPECT_EQ(nothing->sendMail(), nullptr);
        EXPECT_EQ(nothing->errorDesc(), "");
        EXPECT_EQ(nothing->mail(), nullptr);
        EXPECT_EQ(nothing->session(), nullptr);
    }
}

// The fixture's subjects in the order a sort kind lists them.
std::vector<std::string> sortedSubjects(int32_t sort, std::vector<std::shared_ptr<wan::Mail>> rows) {
    // The ordering functions take variants, so each mail is wrapped as a key-value object and cast
    // back at the end.
    std::vector<acd::ACDVariant> items;
    for (const auto& row : rows) items.emplace_back(std::shared_ptr<acd::IACDKV>(row));
    // Newest first works through a sort key instead of a comparator: the key is the negated date,
    // so ascending order puts date 5 (key -5) before date 1 (key -1).
    if (sort == ordering::kNewestFirst) {
        std::stable_sort(items.begin(), items.end(), [](const acd::ACDVariant& a, const acd::ACDVariant& b) {
            return ordering::NewestFirstKey(a).longLongValue() < ordering::NewestFirstKey(b).longLongValue();
        });
    } else {
        // The comparators are three-way, giving a negative, zero or positive result. Any kind not
        // named here ends up with the attachment order.
        const std::function<int(const acd::ACDVariant&, const acd::ACDVariant&)> compare =
            sort == ordering::kBySender    ? &ordering::CompareBySender
            : sort == ordering::kBySubject ? &ordering::CompareBySubject
                                           : &ordering::CompareByAttachment;
        // The comparator is turned into a strict "less than". Because the sort is stable, ties
        // keep the fixture's oldest-first order, so a comparator that lost its newer-first rule
        // would list "bb" (date 1) before "b" (date 3) and be caught.
        std::stable_sort(items.begin(), items.end(),
                         [&](const acd::ACDVariant& a, const acd::ACDVariant& b) { return compare(a, b) < 0; });
    }
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(std::dynamic_pointer_cast<wan::Mail>(item.objectValue())->subject());
    return out;
}

TEST(SessionListOrdering, EachSortKindOrdersTheFixture) {
    // Dates 1..5; "b" and "bb" share a sender; "d" has no sender; "a" a big
    // attachment, "e" a normal one.
    const std::vector<std::shared_ptr<wan::Mail>> fixture = {
        mailRow("bb", 1, person("Zed", "z@x", "zed")), mailRow("a", 2, person("Amy", "a@x", "amy"), false, true),
        mailRow("b", 3, person("Zed", "z@x", "zed")), mailRow("d", 4), mailRow("e", 5, person("Bo", "b@x", "bo"), true)};
    struct Case {
        int32_t sort;
        std::vector<std::string> expected;
    };
    // By date the fixture reads bb=1, a=2, b=3, d=4, e=5. For attachments, e (5) and a (2) form
    // the first group, followed by d (4), b (3) and bb (1).
    const Case cases[] = {
        {ordering::kNewestFirst, {"e", "d", "b", "a", "bb"}},
        // No sender sorts first; equal senders newer first.
        {ordering::kBySender, {"d", "a", "e", "b", "bb"}},
        // Bytewise; a prefix comes first.
        {ordering::kBySubject, {"a", "b", "bb", "d", "e"}},
        // Normal or big attachment first, newer first within each group.
        {ordering::kAttachmentsFirst, {"e", "a", "d", "b", "bb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sortedSubjects(c.sort, fixture), c.expected) << "sort " << c.sort;
}

TEST(SessionListOrdering, TextsCompareByByteThenLengthAndOtherClassesAreEqual) {
    // The shared bytes are equal, so the shorter text comes first. In the next line the first byte
    // already decides, and "b" follows "abc" although it is shorter.
    EXPECT_LT(ordering::CompareTexts("ab", "abc"), 0);
    EXPECT_GT(ordering::CompareTexts("b", "abc"), 0);
    EXPECT_EQ(ordering::CompareTexts("", ""), 0);
    // The first byte is 0xc3, or 195, against 122 for "z". Read as a signed char it would be -61
    // and sort the other way.
    EXPECT_GT(ordering::CompareTexts("\xc3\xa9", "z"), 0) << "bytes compare unsigned";
    // A tag can be stored in a variant but is neither a mail nor a conversation, so it stands for
    // a row of a foreign class.
    auto tag = std::make_shared<wan::MutableTag>();
    acd::ACDVariant other{std::shared_ptr<acd::IACDKV>(tag)};
    acd::ACDVariant mail{std::shared_ptr<acd::IACDKV>(mailRow("x", 9))};
    // A foreign class gets the neutral key 0, while the mail of date 9 gets -9 and so comes before
    // it.
    EXPECT_EQ(ordering::NewestFirstKey(other).longLongValue(), 0);
    EXPECT_EQ(ordering::NewestFirstKey(mail).longLongValue(), -9);
    // If either side is of a foreign class or empty, the comparison gives 0 instead of failing,
    // whichever side it is on.
    EXPECT_EQ(ordering::CompareBySubject(mail, other), 0);
    EXPECT_EQ(ordering::CompareBySender(acd::ACDVariant(), mail), 0);
}

TEST(SessionListHolder, WhetherTheServerMayHoldMoreByFolderTypeAndFilter) {
    // The two "server" values are set separately so that the table can make them disagree, as in
    // its first row.
    auto folderOf = [](int32_t type, bool local, int64_t serverCount, bool hasMore) {
        auto folder = std::make_shared<wan::MutableFolder>();
        folder->setType(type);
        folder->setIsLocalFolder(local);
        folder->setMailCountInServer(serverCount);
        folder->setHasMore(hasMore);
        return std::shared_ptr<wan::Folder>(folder);
    };
    struct Case {
        const char* name;
        std::shared_ptr<wan::Folder> folder;
        int32_t filter;
        bool expected;
    };
    // In the inbox a server count of 0 wins over a has-more column that is true. The unread filter
    // gives true even with 0 and false, except in the folder of type 11, where the same filter
    // still gives false. The flagged folder and the attachment filter ignore both columns and give
    // true until a page has been loaded.
    const Case cases[] = {
        {"inbox, nothing on the server", folderOf(0, false, 0, true), 0, false},
        {"inbox, server count and has-more column", folderOf(0, false, 10, true), 0, true},
        {"inbox unread, whatever the server said", folderOf(0, false, 0, false), 1, true},
        {"unread folder in unread mode", folderOf(11, true, 0, true), 1, false},
        {"flagged folder follows the last page (none yet)", folderOf(2, true, 0, false), 0, true},
        {"attachments follow the last page (none yet)", folderOf(0, false, 0, false), 2, true},
    };
    for (const auto& c : cases) {
        // No model is attached and nothing is loaded, so the answers rest on the folder, the
        // filter and the holder's initial state. The typed empty pointer states which kind of
        // model is meant, which a bare nullptr could not.
        auto holder = std::make_shared<wan::SessionListHolder>(nullptr, c.folder,
                                                               std::shared_ptr<wan::SessionListHolder::MailModel>(), c.filter);
        EXPECT_EQ(holder->hasMoreFromNetwork(), c.expected) << c.name;
        // This holds even where the network answer is false: hasMore() also covers rows still to
        // be read locally, so it must not be replaced by hasMoreFromNetwork().
        EXPECT_TRUE(holder->hasMore()) << c.name << ": a fresh holder reads the database first";
    }
    auto tag = std::make_shared<wan::MutableTag>();
    tag->setTagValue("t");
    // A tag has no folder columns to consult, and a fresh holder over one expects more from the
    // server.
    auto tagHolder = std::make_shared<wan::SessionListHolder>(nullptr, std::shared_ptr<wan::Tag>(tag),
                                                              std::shared_ptr<wan::SessionListHolder::MailModel>(), 0);
    EXPECT_TRUE(tagHolder->hasMoreFromNetwork());
}

}  // namespace
