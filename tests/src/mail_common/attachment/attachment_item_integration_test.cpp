// Attachment items and collections over real rows and files: the effective
// download status, saving to another place, the collection's refusals and
// renumbering, the item's addresses and its thumbnail job.
#include <atomic>
#include <filesystem>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/attachment/attachments.h"
#include "tests/src/mail_common/attachment/attachment_world.h"
#include "tests/support/forwarding_file_manager.h"

namespace attachmenttest {
namespace {

using namespace std::chrono_literals;

// Checks attachment items and their collection by what ends up on disk, in the callbacks and in
// the owner's books. Owner serves as both the collection's delegate, keeping a running total of
// sizes against a limit, and its change listener. ScopedFailingReplace swaps the shared file
// manager for one whose rename fails and puts the real one back when its scope ends. Saves and
// thumbnails answer through callbacks, so those tests pump the main loop until a recorder has
// counted a call, while adding and deleting files takes effect before the call returns.
class Owner final : public wan::AttachmentsDelegate, public wan::IChangeListener {
public:
    // A nonzero return refuses the file, and then nothing is added to the total. Reaching the
    // limit exactly is allowed: with a limit of 1000 and 600 held, 400 more would fit and 900
    // would not.
    int32_t WillAddAttachment(int64_t size, bool checkLimit) override {
        if (checkLimit && total + size > limit) return 256;
        total += size;
        return 0;
    }
    void DidRemoveAttachment(int64_t size) override {
        total -= size;
        removed.push_back(size);
    }
    void OnChanged(int32_t flags) override { changes.push_back(flags); }

    int64_t limit = 1000;
    int64_t total = 0;
    std::vector<int64_t> removed;
    std::vector<int32_t> changes;
};

// The real file manager, except that renaming over a file fails.
class FailingReplace final : public quenrak::test::ForwardingFileManager {
public:
    using ForwardingFileManager::ForwardingFileManager;
    // Returns false without touching either path, so the temporary copy and the older target are
    // both still there for the caller to deal with.
    bool ReplaceTheFile(const std::string&, const std::string&) override {
        ++calls;
        return false;
    }
    std::atomic<int> calls{0};
};

// The holder is shared by the whole process, so the swap reaches whatever takes its file manager
// from there while this object lives. Keep its scope as narrow as the step under test.
class ScopedFailingReplace {
public:
    ScopedFailingReplace()
        : holder_(zorvel::GlobalNativeImpHolder::sharedInstance()),
          real_(holder_->file_manager.load()),
          failing_(std::make_shared<FailingReplace>(real_)) {
        holder_->file_manager = failing_;
    }
    // Runs on an early return from a failed ASSERT too, so the failing manager cannot leak into
    // later tests.
    ~ScopedFailingReplace() { holder_->file_manager = real_; }
    int calls() const { return failing_->calls.load(); }

private:
    // Members are initialised in the order declared here: real_ is read from holder_, and failing_
    // wraps real_. Reordering them would read a member before it is set.
    std::shared_ptr<zorvel::GlobalNativeImpHolder> holder_;
    std::shared_ptr<zorvel_gen::PlatformFileManager> real_;
    std::shared_ptr<FailingReplace> failing_;
};

class AttachmentItems : public ::testing::Test {
protected:
    // An empty parentItemId makes an item that belongs to nothing on the service; the last test
    // uses that to see requests refused.
    std::shared_ptr<wan::AttachmentItem> itemOf(const std::shared_ptr<wan::Attachment>& row,
                                                const std::string& parentItemId = "mail-1") {
        return std::make_shared<wan::AttachmentItem>(world.account, "", row, parentItemId, 0, "mail", "");
    }
    // The copy is not written to the table, so the status exists only in the object given to the
    // item and the stored row stays as it was.
    std::shared_ptr<wan::MutableAttachment> withStatus(const std::shared_ptr<wan::Attachment>& row, int32_t status) {
        auto copy = row->mutableCopy();
        copy->setDownloadStatus(status);
        return copy;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = world.world.folder.file("files/" + name);
        writeFile(path, bytes);
        return path;
    }

    AttachmentWorld world;
};

TEST_F(AttachmentItems, DownloadStatusIsWhatTheFileBearsOut) {
    auto row = world.storeRow("st", "st.txt");
    const std::string path = wan::DownloadAttachmentTask::LocalPathOf(*row);
    writeFile(path, "here");
    // A stored 2 holds only while the file is there and reads as 0 once it is gone. The values 5
    // and -1 read as 0 even with the file present, while 1, 3 and 4 come back as stored.
    const struct {
        int32_t stored;
        bool filePresent;
        int64_t read;
    } cases[] = {{2, true, 2}, {2, false, 0}, {5, true, 0}, {-1, true, 0}, {1, false, 1}, {3, false, 3}, {4, true, 4}};
    for (const auto& c : cases) {
        // The file is set up afresh for each case, as the case before may have removed it;
        // removing a file that is already gone is no error.
        if (c.filePresent) writeFile(path, "here");
        else std::filesystem::remove(path);
        EXPECT_EQ(itemOf(withStatus(row, c.stored))->downloadStatus(), c.read) << c.stored << " " << c.filePresent;
    }
}

TEST_F(AttachmentItems, SaveAsFilePutsTheFileAtTheTargetOrSaysWhyNot) {
    auto row = world.storeRow("save", "save.txt");
    const std::string local = wan::DownloadAttachmentTask::LocalPathOf(*row);
    world.serve("mail-1", "save", "downloaded bytes");
    // The order matters: the second case finds out/a.txt there because the first one made it.
    const struct {
        const char* what;
        bool present;
        std::string target;
        int64_t code;
    } cases[] = {
        {"present, to another path", true, world.world.folder.file("out/a.txt"), 0},
        {"present, over an older file there", true, world.world.folder.file("out/a.txt"), 0},
        {"present, to its own path", true, local, 0},
        {"absent, downloaded then copied", false, world.world.folder.file("out/b.txt"), 0},
        {"present, to a folder that does not exist", true, world.world.folder.file("no/such/dir/c.txt"),
         wan::AttachmentItem::kErrorCopyFailed},
        {"absent, to a folder that does not exist", false, world.world.folder.file("no/such/dir/d.txt"),
         wan::AttachmentItem::kErrorCopyFailed},
    };
    // Only this folder is made. The no/such/dir folder stays missing, which is what makes the last
    // two cases fail to copy.
    std::filesystem::create_directories(world.world.folder.file("out"));
    for (const auto& c : cases) {
        if (c.present) writeFile(local, "local bytes");
        else std::filesystem::remove(local);
        auto item = itemOf(row);
        auto heard = std::make_shared<Heard>();
        item->SaveAsFile(c.target, nullptr, heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->count() > 0; })) << c.what;
        EXPECT_EQ(heard->code, c.code) << c.what << ": " << heard->message;
        // The served bytes differ from the local ones, so the content shows whether a file that
        // was already present was needlessly downloaded again.
        const std::string expected = c.present ? "local bytes" : "downloaded bytes";
        if (c.code == 0) EXPECT_EQ(readFile(c.target), expected) << c.what;
        else EXPECT_FALSE(std::filesystem::exists(c.target)) << c.what;
        // Holds for the failed copies too: in the last case the download itself worked, so the
        // attachment's own file stays and its status is 2 although the save reports an error.
        EXPECT_EQ(readFile(local), expected) << c.what;
        EXPECT_EQ(item->downloadStatus(), 2) << c.what;
    }

    // Without a target the save makes sure of the attachment's own file:
    // present, it succeeds at once; absent, it is downloaded there.
    for (const bool present : {true, false}) {
        if (present) writeFile(local, "local bytes");
        else std::filesystem::remove(local);
        auto item = itemOf(row);
        auto heard = std::make_shared<Heard>();
        item->SaveAsFile("", nullptr, heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->count() > 0; })) << present;
        EXPECT_EQ(heard->count(), 1) << present;
        EXPECT_EQ(heard->code, 0) << present << ": " << heard->message;
        EXPECT_EQ(readFile(local), present ? "local bytes" : "downloaded bytes") << present;
        EXPECT_EQ(item->downloadStatus(), 2) << present;
    }

    // A target at the file system's name limit: the temporary copy beside
    // it has a short name of its own.
    const std::string longTarget = world.world.folder.file("out/" + std::string(251, 'l') + ".txt");
    // The last round above left the downloaded bytes here. The target's name is 251 letters plus
    // the 4 characters of its ending, 255 bytes in all, which leaves no room for a suffix.
    writeFile(local, "local bytes");
    {
        auto heard = std::make_shared<Heard>();
        itemOf(row)->SaveAsFile(longTarget, nullptr, heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->count() > 0; }));
        EXPECT_EQ(heard->code, 0) << heard->message;
        EXPECT_EQ(readFile(longTarget), "local bytes");
    }

    // The rename over an older file fails: the older file is whole, and no
    // temporary copy stays behind.
    const std::string target = world.world.folder.file("out/a.txt");
    writeFile(target, "the user's older file");
    {
        // The inner block ends the swap before the checks on the folder, which then run with the
        // real file manager back in place.
        ScopedFailingReplace failing;
        auto heard = std::make_shared<Heard>();
        itemOf(row)->SaveAsFile(target, nullptr, heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->count() > 0; }));
        EXPECT_EQ(heard->code, wan::AttachmentItem::kErrorCopyFailed);
        // One call shows that the save got as far as the rename, and that it did not try again
        // after the failure.
        EXPECT_EQ(failing.calls(), 1);
    }
    EXPECT_EQ(readFile(target), "the user's older file");
    for (const auto& entry : std::filesystem::directory_iterator(world.world.folder.file("out"))) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }
}

TEST_F(AttachmentItems, AdditionsAreRefusedWithTheirCodesAndRemovalsRenumber) {
    auto owner = std::make_shared<Owner>();
    // The third argument separates the two collections: with false an addition is refused with
    // 213, with true the draft below accepts files.
    auto reader = std::make_shared<wan::Attachments>(world.account, "mail-1", false, "mail", "");
    const std::string a = file("a.txt", std::string(100, 'a'));
    const std::string b = file("b.txt", std::string(200, 'b'));
    const std::string c = file("c.txt", std::string(300, 'c'));
    const std::string big = file("big.txt", std::string(900, 'x'));
    EXPECT_EQ(reader->AddFile(a, false), 213);

    auto draft = std::make_shared<wan::Attachments>(world.account, "", true, "mail", "");
    draft->SetDelegate(owner);
    draft->SetChangeListener(owner);
    // The path is the folder that holds the four test files, so it exists but is not a file.
    EXPECT_EQ(draft->AddFile(world.world.folder.file("files"), false), 255);
    EXPECT_EQ(draft->AddFile(a, false), 0);
    EXPECT_EQ(draft->AddFile(b, true), 0);
    EXPECT_EQ(draft->AddFile(c, false), 0);
    // The draft holds 100 + 200 + 300 = 600, and 600 + 900 = 1500 is over the owner's limit of
    // 1000.
    EXPECT_EQ(draft->AddFile(big, false), 256) << "the owner's limit";
    // A duplicate is refused before the delegate counts it: the total is
    // what is attached.
    owner->limit = 1'000'000;
    EXPECT_EQ(owner->total, 600);
    // Another 100 bytes would fit the limit, so 258 can only come from the path being attached
    // already.
    EXPECT_EQ(draft->AddFile(a, false), 258);
    EXPECT_EQ(owner->total, 600);
    ASSERT_EQ(draft->count(), 3);
    // Only b was added with true as the second argument, which gives it a content id made from the
    // MD5 of its path, not of its bytes. The file a has none.
    EXPECT_EQ(draft->item(1)->contentId(), "__nimbra_" + zorvel::StringUtils::md5(b));
    // The prefix has 9 characters and the MD5 in hex has 32, which makes 41.
    EXPECT_EQ(draft->item(1)->contentId().size(), 9u + 32u);
    EXPECT_EQ(draft->item(0)->contentId(), "");
    EXPECT_EQ(draft->item(0)->downloadUrl(), zorvel::StringUtils::URLFromFilePath(a));

    owner->changes.clear();
    // Deleting through the item has to reach its collection: b moves from index 1 to 0 and c from
    // 2 to 1, and the owner's total falls from 600 to 500.
    draft->item(0)->Delete();
    ASSERT_EQ(draft->count(), 2);
    EXPECT_EQ(draft->item(0)->index(), 0);
    EXPECT_EQ(draft->item(1)->index(), 1);
    EXPECT_EQ(draft->item(1)->fileName(), "c.txt");
    EXPECT_EQ(owner->removed, std::vector<int64_t>{100});
    EXPECT_EQ(owner->changes, std::vector<int32_t>{4});
    EXPECT_EQ(owner->total, 500);
    // Clearing has to tell the delegate about the remaining files as well, or the owner's total
    // would stay at 500.
    draft->Clear();
    EXPECT_EQ(draft->count(), 0);
    EXPECT_EQ(owner->total, 0);
    // An empty collection answers with null here and does not throw.
    EXPECT_FALSE(draft->lastItem());
    EXPECT_FALSE(draft->item(0));
}

TEST_F(AttachmentItems, AnItemsAddressesCarryNoTokenAndTheThumbnailReachesTheCallbackOnce) {
    auto calendarRow = world.storeRow("cal", "invite.pdf", wan::kAttachmentParentCalendar);
    auto item = itemOf(calendarRow);
    const std::string thumb = item->thumbnailUrl(99.9f, 40.0f);
    // The sizes are cut to whole numbers, not rounded: 99.9 becomes 99w and 40.0 becomes 40h.
    EXPECT_NE(thumb.find("&rule=99w_40h_90Q_1l_1o"), std::string::npos) << thumb;
    // The token key is there with nothing after it, since the next ampersand follows at once.
    EXPECT_NE(thumb.find("&token=&"), std::string::npos) << thumb;
    const std::string whole = item->downloadUrl();
    // The calendar parent turns into file type 3, the same pairing that a download by id uses, and
    // sits URL-encoded inside the address.
    EXPECT_NE(whole.find(zorvel::StringUtils::url_encode("\"fileType\": \"3\"")), std::string::npos) << whole;
    EXPECT_EQ(whole.find("accesstoken"), std::string::npos);
    EXPECT_EQ(item->itemId(), "mail-1");

    // The thumbnail job: "rule" only for positive sizes.
    const struct {
        float width;
        float height;
        const char* rule;
    } sizes[] = {{120, 80, "&rule=120w_80h_90Q_1l_1o"}, {0, 80, nullptr}, {120, -1, nullptr}};
    for (const auto& s : sizes) {
        world.service().clearRequests();
        auto data = std::make_shared<Data>();
        auto failed = std::make_shared<Heard>();
        ASSERT_TRUE(item->GetThumbnail(s.width, s.height, nullptr, data, failed));
        ASSERT_TRUE(runMainUntil([&] { return data->calls + failed->count() > 0; }));
        drainMain();
        const auto sent = world.service().requestsTo("preview", "preview/img/single");
        ASSERT_EQ(sent.size(), 1u);
        // A size of 0 or -1 on either side drops the rule as a whole; no rule with just the other
        // side is sent.
        EXPECT_EQ(sent[0].param("rule").has_value(), s.rule != nullptr);
        EXPECT_FALSE(sent[0].param("bizid").has_value());
        if (s.rule) {
            EXPECT_EQ(*sent[0].param("rule"), s.rule);
            EXPECT_EQ(data->calls, 1);
            // The image is a binary PGM whose header repeats the size asked for, so the prefix
            // shows that the rule was read as 120 by 80.
            EXPECT_EQ(data->bytes.rfind("P5\n120 80\n255\n", 0), 0u);
        } else {
            // No stored attachment: the preview server refuses in JSON,
            // which is a failure and no image.
            EXPECT_EQ(data->calls, 0);
            EXPECT_EQ(failed->count(), 1);
        }
    }

    // A cancelled thumbnail never reaches the data callback.
    world.service().script("preview", "preview/img/single", faults::delay(300ms));
    auto data = std::make_shared<Data>();
    auto failed = std::make_shared<Heard>();
    auto handle = item->GetThumbnail(64, 64, nullptr, data, failed);
    ASSERT_TRUE(handle);
    handle->cancel();
    ASSERT_TRUE(runMainUntil([&] { return failed->count() > 0; }));
    // The condition is never true, so this simply pumps for 500 ms, longer than the 300 ms delay.
    // An answer that ignored the cancel would have arrived by then.
    runMainUntil([] { return false; }, 500ms);
    EXPECT_EQ(data->calls, 0);
    // The cancel itself is heard as a failure, and the late answer must not add a second one.
    EXPECT_EQ(failed->count(), 1);

    // An item without an owning item on the service asks nothing, and each
    // request still ends: its failure hears why, once.
    auto local = itemOf(calendarRow, "");
    // The recorder is reused and already holds the cancelled call, so the checks below count from
    // here.
    const int before = failed->count();
    EXPECT_FALSE(local->GetThumbnail(10, 10, nullptr, data, failed));
    // Nothing is pumped in between: the refusal is heard before GetThumbnail returns.
    EXPECT_EQ(failed->count(), before + 1);
    EXPECT_EQ(failed->code, -1);
    EXPECT_FALSE(local->GetPreviewURL(nullptr, failed));
    EXPECT_EQ(failed->count(), before + 2);
    EXPECT_EQ(failed->code, -1);
    EXPECT_FALSE(failed->message.empty());
}

}  // namespace
}  // namespace attachmenttest
