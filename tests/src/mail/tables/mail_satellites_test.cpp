// The small companions of the mail table: the server form of big
// attachments, the crawler's pick order, the receivers of a sent mail, the
// search extension and the scan result.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/tables/big_attachment_entity.h"
#include "src/mail/tables/mail_receiver_queries.h"
#include "src/mail/tables/mail_scan_result.h"
#include "src/mail/tables/mail_search_extend.h"
#include "tests/src/mail/mail_test_support.h"
#include "tests/src/mail/tables/recording_serializer.h"

namespace {

using mailtest::MailDatabase;
using mailtest::RecordingSerializer;

json11::Json parse(const std::string& text) {
    std::string error;
    json11::Json json = json11::Json::parse(text, error);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return json;
}

TEST(BigAttachmentEntity, WritesEveryServerKeyInOrder) {
    auto row = std::make_shared<wan::MutableBigAttachment>();
    row->setBigAttachmentID("nd-1");
    row->setDownloadUrl("https://d/1");
    row->setIconUrl("https://p/1");
    row->setName("plan.pdf");
    row->setSize(9007199254740993LL);
    row->setParentRID(44);
    row->setOpenFileRid(3);
    auto serializer = std::make_shared<RecordingSerializer>();
    wan::BigAttachmentEntity(row).Serialize(serializer);
    EXPECT_EQ(serializer->calls, (std::vector<std::string>{"string bigAttachId=nd-1", "string downloadUrl=https://d/1",
                                                           "string previewUrl=https://p/1", "string fileName=plan.pdf",
                                                           "long fileSize=9007199254740993",
                                                           "string objectType=mail"}));

    struct Case {
        int32_t parentType;
        const char* objectType;
    };
    for (const Case& c : {Case{0, "mail"}, Case{1, "calendar"}, Case{2, "mail"}}) {
        row->setParentType(c.parentType);
        auto out = std::make_shared<RecordingSerializer>();
        wan::BigAttachmentEntity(row).Serialize(out);
        EXPECT_EQ(out->calls.back(), std::string("string objectType=") + c.objectType) << c.parentType;
    }
    // Empty values are written too.
    auto empty = std::make_shared<RecordingSerializer>();
    wan::BigAttachmentEntity(std::make_shared<wan::MutableBigAttachment>()).Serialize(empty);
    EXPECT_EQ(empty->calls.size(), 6u);
    EXPECT_EQ(empty->calls[4], "long fileSize=0");
}

TEST(BigAttachmentEntity, ReadsTheServerKeysOfTheRightKind) {
    struct Case {
        const char* json;
        std::string id;
        int64_t size;
        int32_t parentType;
        uint64_t bits;  // which columns were set
    };
    const uint64_t url = wan::MutableBigAttachment::kDownloadUrlBit, id = wan::MutableBigAttachment::kBigAttachmentIDBit,
                   icon = wan::MutableBigAttachment::kIconUrlBit, name = wan::MutableBigAttachment::kNameBit,
                   size = wan::MutableBigAttachment::kSizeBit, type = wan::MutableBigAttachment::kParentTypeBit;
    const std::vector<Case> cases = {
        {R"({"netDiskId": "nd", "bigAttachId": "ignored", "downloadUrl": "u", "previewUrl": "p", "fileName": "f",
             "fileSize": 12, "objectType": "calendar"})",
         "nd", 12, 1, url | id | icon | name | size | type},
        {R"({"bigAttachId": "only"})", "", 0, 0, 0},
        {R"({"fileSize": "12"})", "", 0, 0, 0},
        {R"({"fileSize": 12.9})", "", 12, 0, size},
        {R"({"objectType": "Calendar"})", "", 0, 0, type},
        {R"({"objectType": "event"})", "", 0, 0, type},
        {R"({"objectType": ""})", "", 0, 0, type},
        {R"({"objectType": 1, "netDiskId": 5})", "", 0, 0, 0},
        {R"("not an object")", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        wan::BigAttachmentEntity entity;
        entity.Unserialize(parse(c.json));
        ASSERT_TRUE(entity.mutableBigAttachment);
        const auto& row = *entity.mutableBigAttachment;
        EXPECT_EQ(row.bigAttachmentID(), c.id);
        EXPECT_EQ(row.size(), c.size);
        EXPECT_EQ(row.parentType(), c.parentType);
        EXPECT_EQ(row.changeBits(), c.bits);
        EXPECT_EQ(row.rid(), 0u);
        EXPECT_EQ(row.context(), nullptr);
    }

    // A second read changes nothing.
    wan::BigAttachmentEntity entity;
    entity.Unserialize(parse(R"({"fileName": "first"})"));
    auto first = entity.mutableBigAttachment;
    entity.Unserialize(parse(R"({"fileName": "second", "fileSize": 3})"));
    EXPECT_EQ(entity.mutableBigAttachment, first);
    EXPECT_EQ(first->name(), "first");
    EXPECT_EQ(first->size(), 0);
}

TEST(BigAttachmentEntity, KeepsTheServicesExpiryInWholeSeconds) {
    struct Case {
        const char* json;
        int64_t seconds;
    };
    const Case cases[] = {
        {R"({"expireTime": 1798761599999})", 1798761599},
        {R"({"expireTime": "1798761600000"})", 1798761600},
        {R"({"expireTime": 0})", 0},
        {R"({"expireTime": -5})", 0},
        {R"({"expireTime": "soon"})", 0},
        {R"({"fileName": "no expiry"})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        wan::BigAttachmentEntity entity;
        entity.Unserialize(parse(c.json));
        ASSERT_TRUE(entity.mutableBigAttachment);
        EXPECT_EQ(entity.mutableBigAttachment->expireTime(), c.seconds);
    }
}

// The crawler takes the waiting row of highest priority, newest mail first
// among equals.
TEST(CrawlerItemTask, ThePickConditionOrdersTheWaitingRows) {
    MailDatabase db;
    struct Row {
        const char* module;
        int64_t bizID;
        int32_t status;
        int32_t priority;
        int64_t issueDate;
    };
    const std::vector<Row> rows = {
        {"Mail", 1, 0, 2, 900},  {"Mail", 2, 0, 4, 100},  {"File", 3, 0, 2, 950}, {"Mail", 4, 1, 9, 999},
        {"Mail", 5, 3, 9, 999},  {"File", 6, 0, 0, 5000}, {"Mail", 7, 2, 8, 10},  {"Mail", 8, 0, 4, 50},
    };
    db.write([&](const auto& c) {
        for (const auto& r : rows) {
            auto task = std::make_shared<wan::MutableCrawlerItemTask>(db.context);
            task->setBizModule(r.module);
            task->setBizID(r.bizID);
            task->setStatus(r.status);
            if (r.priority != 0) task->setPriority(r.priority);
            task->setIssueDate(r.issueDate);
            ASSERT_TRUE(task->insertObject(c));
        }
    });
    // The fetcher's loop: take the first waiting row and mark it taken.
    std::vector<int64_t> order;
    for (;;) {
        bool took = false;
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = wan::CrawlerItemTask::queryWithCondition("status = 0 ORDER BY priority DESC, issueDate DESC", c);
            ASSERT_TRUE(q);
            if (!q->next()) return;
            auto row = wan::CrawlerItemTask::objectFromQuery(q, 0, true);
            q.reset();
            auto taken = row->mutableCopy();
            taken->setStatus(1);
            ASSERT_TRUE(taken->updateObject(c));
            order.push_back(row->bizID());
            took = true;
        });
        if (!took) break;
    }
    EXPECT_EQ(order, (std::vector<int64_t>{2, 8, 3, 1, 6}));
    EXPECT_EQ(db.value("SELECT count(*) FROM CrawlerItemTask WHERE status = 0"), "0");
}

TEST(MailReceiver, TheReceiversOfOneMail) {
    MailDatabase db;
    db.write([&](const auto& c) {
        int position = 0;
        for (const char* mailId : {"m1", "m2", "m1", "m1-list@example.com", "m1"}) {
            auto row = std::make_shared<wan::MutableMailReceiver>(db.context);
            row->setMailId(mailId);
            row->setEmail("r" + std::to_string(position) + "@example.com");
            row->setDeliverStatus(position % 2 == 0 ? 4 : 2);
            ++position;
            ASSERT_TRUE(row->insertObject(c));
        }
    });
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto rows = wan::GetMailReceiversWithMailId(c, "m1");
        std::vector<std::string> emails;
        for (const auto& row : rows) {
            EXPECT_EQ(row->mailId(), "m1");
            EXPECT_EQ(row->position(), 0);
            emails.push_back(row->email());
        }
        std::sort(emails.begin(), emails.end());
        EXPECT_EQ(emails, (std::vector<std::string>{"r0@example.com", "r2@example.com", "r4@example.com"}));
        EXPECT_TRUE(wan::GetMailReceiversWithMailId(c, "none").empty());
        // A quote in the id is a value, not SQL.
        EXPECT_TRUE(wan::GetMailReceiversWithMailId(c, "m1' OR '1'='1").empty());
    });
}

TEST(MailSearchExtend, WritesOnlyWhatIsSet) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<wan::MailSearchExtend>()> make;
        std::vector<std::string> calls;  // in order; extras sorted after the fixed keys
    };
    const std::vector<Case> cases = {
        {"default", [] { return std::make_shared<wan::MailSearchExtend>(); }, {}},
        {"filter 0", [] { return std::make_shared<wan::MailSearchExtend>(0, "", ""); }, {}},
        {"filter 6", [] { return std::make_shared<wan::MailSearchExtend>(6, "", ""); }, {}},
        {"filter 5 with folder and tag",
         [] { return std::make_shared<wan::MailSearchExtend>(5, "f-1", "t-1"); },
         {"int mailFilterType=5", "string folderId=f-1", "string tag=t-1"}},
        {"filter 261 kept in 8 bits is 5", [] { return std::make_shared<wan::MailSearchExtend>(261, "", ""); },
         {"int mailFilterType=5"}},
        {"the first value stays",
         [] {
             auto e = std::make_shared<wan::MailSearchExtend>();
             e->setBool("read", true);
             e->setBool("read", false);
             e->setBool("tag", true);
             e->setString("tag", "t-2");
             return e;
         },
         {"bool read=true", "bool tag=true"}},
        {"numbers go through the 64-bit operation",
         [] {
             auto e = std::make_shared<wan::MailSearchExtend>();
             e->setInt("returnStructure", 1);
             e->setInt64("startTime", 1700000000000LL);
             e->setString("chatStrings", "hi");
             return e;
         },
         {"long returnStructure=1", "long startTime=1700000000000", "string chatStrings=hi"}},
        {"null, arrays and objects are left out",
         [] {
             auto e = std::make_shared<wan::MailSearchExtend>();
             e->extras["a"] = json11::Json();
             e->extras["b"] = json11::Json::array{1};
             e->extras["c"] = json11::Json::object{{"k", 1}};
             e->extras["d"] = json11::Json(2.75);
             return e;
         },
         {"long d=2"}},
    };
    for (const auto& c : cases) {
        auto serializer = std::make_shared<RecordingSerializer>();
        c.make()->Serialize(serializer);
        // The extras come in the map's order: compare them as a set.
        const size_t fixed = static_cast<size_t>(std::count_if(c.calls.begin(), c.calls.end(), [](const auto& s) {
            return s.rfind("int mailFilterType", 0) == 0 || s.rfind("string folderId", 0) == 0 ||
                   s.rfind("string tag", 0) == 0;
        }));
        ASSERT_EQ(serializer->calls.size(), c.calls.size()) << c.what;
        EXPECT_TRUE(std::equal(c.calls.begin(), c.calls.begin() + static_cast<long>(fixed), serializer->calls.begin()))
            << c.what;
        EXPECT_TRUE(std::is_permutation(c.calls.begin(), c.calls.end(), serializer->calls.begin())) << c.what;
    }
}

TEST(MailScanResult, MapsTheStoredCodesByAttachmentId) {
    auto attachment = [](const std::string& id, int32_t code) {
        auto row = std::make_shared<wan::MutableAttachment>();
        row->setAttachmentID(id);
        row->setScanResult(code);
        return std::shared_ptr<wan::Attachment>(row);
    };
    wan::MailScanResult result({attachment("a", 2), attachment("b", 1), attachment("c", 0), attachment("d", 3),
                                attachment("dup", 1), attachment("dup", 2), nullptr, attachment("", 2),
                                attachment("", 1)});
    struct Case {
        const char* id;
        int32_t safety;
    };
    for (const Case& c : {Case{"a", 1}, Case{"b", 2}, Case{"c", 0}, Case{"d", 0}, Case{"dup", 2}, Case{"", 1},
                          Case{"missing", 0}, Case{"missing", 0}}) {
        EXPECT_EQ(result.safety(c.id), c.safety) << c.id;
    }
    EXPECT_EQ(wan::MailScanResult({}).safety("a"), 0);
}

}  // namespace
