// Big attachments from the attachment list to a recipient, against the
// local test service: a 60 MiB file added as a big attachment uploads to
// the drive's temporary space while the list hears its progress; the send
// asks the service for the attachment id once and sends its link; the
// recipient's mail, synced on his device, has a big-attachment row with the
// link and the drive's id; the link gives the file's bytes. A reply without an id is asked again at most three
// times, then the send fails once.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "assistant/bigattachment/big_attachment_service.h"
#include "attendee.h"
#include "big_attachment.h"
#include "netdisk/entity/cfile.h"
#include "presenters/attachment/attachments_presenter.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/attachments_kit.h"
#include "src/mail_common/file/file_module.h"
#include "tests/service/crypto.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"
#include "tests/src/mail/module/module_world.h"

namespace bigattachment_send {

namespace faults = quenrak::testservice::faults;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;
using namespace std::chrono_literals;

constexpr const char* kBob = "bob@example.com";
// Requests are counted and faulty replies scripted under this path, so it must match the one the
// send uses.
constexpr const char* kGenerate = "v2/cj/MMS2/NetDiskGenerateBigAttach";

// Presents a file on disk as an asset. The size is what the caller passes and is not read from the
// file, so it must agree with the bytes written.
class FileAsset final : public zorvel_gen::Asset {
public:
    FileAsset(std::string path, int64_t size, std::string name)
        : path_(std::move(path)), name_(std::move(name)), size_(size) {}
    std::string localUrl() override { return zorvel::StringUtils::URLFromFilePath(path_); }
    std::string thumbnailPath() override { return ""; }
    std::string resourceName() override { return name_; }
    bool isEmbedded() override { return false; }
    int64_t byteSize() override { return size_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    const std::string path_;
    const std::string name_;
    const int64_t size_;
};

// Records what the attachment list reports. Both failure callbacks feed one list, so a wait can
// stop on either kind.
class Screen final : public zorvel_gen::AttachmentsInterface {
public:
    void OnAttachmentsUpdate(zorvel_gen::AttachmentType, const std::string&) override {}
    void OnUpdateAttachmentFailure(int32_t code, const std::string&) override { failures.push_back(code); }
    void OnAttachmentUploadProgressChanged(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&, int64_t sent,
                                           int64_t total) override {
        progress++;
        lastSent = sent;
        lastTotal = total;
    }
    void onAttachmentUploadFinished(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&) override { finished++; }
    void onAttachmentUploadFailed(const std::shared_ptr<zorvel_gen::AttachmentViewModel>&,
                                  const std::shared_ptr<zorvel_gen::Error>& error) override {
        // A missing error object is stored as 0, so the failure still counts.
        failures.push_back(error ? error->error_code() : 0);
    }
    int progress = 0;
    int finished = 0;
    int64_t lastSent = 0;
    int64_t lastTotal = 0;
    std::vector<int64_t> failures;
};

// The write callback for libcurl. Returning fewer bytes than it was given would make libcurl abort
// the transfer. Appending by length keeps zero bytes, which a C string would cut at.
size_t appendBytes(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The body of a plain GET, or "" when it failed.
std::string fetch(const std::string& url, long& status) {
    // A function-local static runs the global setup once per process, at the first fetch.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
    std::string body;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    // status has two stages: -1 when the transfer itself failed, otherwise the HTTP code. An HTTP
    // error such as 404 still counts as a finished transfer here, so callers have to check for
    // 200.
    status = curl_easy_perform(handle) == CURLE_OK ? 0 : -1;
    if (status == 0) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The response code is read from the handle, so the cleanup has to come after it.
    curl_easy_cleanup(handle);
    return body;
}

// Wires a mail module and the big-attachment service to a local test service and registers them
// process-wide. What the constructor changes in shared state, such as the seams and the retry
// delay, the destructor sets again for later tests.
class BigAttachmentSend : public ::testing::Test {
protected:
    BigAttachmentSend()
        : world([] {
              wan::InstallAttachmentsKit();
              zorvel_gen::BigAttachmentService::Install();
          }) {
        module = wan::MailModule::Create(wan::SDKContext::sharedInstance());
        wan::SDKRoot::Process()->Set(module);
        // A copy, taken before InstallTasks so that the destructor can put back the seams as they
        // stood here.
        savedSeams = wan::QuenRakAgentSeams::shared();
        wan::MailModule::InstallTasks();
        // The module gets the installed instance itself. The cast gives null if another
        // implementation is installed.
        plugin = std::dynamic_pointer_cast<wan::BigAttachmentService>(zorvel_gen::BigAttachmentService::GetInstance());
        module->SetBigAttachmentPlugin(plugin);
        // The delay is shared by the whole process. This tiny value keeps the test with repeated
        // requests quick.
        wan::BigAttachmentService::SetRetryDelay(0.001);
        world.world.service.state().with([](quenrak::testservice::StateData& d) {
            // A recipient with a mailbox here.
            for (const auto& folder : mailworld::kFolders) d.items.addFolder(kBob, folder.folderId);
            // Folder "1" is the inbox throughout: the service delivers there, and the sync and the
            // mail lookup name the same id.
            d.mailbox.setInboxFolder(kBob, "1");
            return 0;
        });
    }
    ~BigAttachmentSend() override {
        // Pending writes and main-loop jobs finish first, so none of them runs after the seams are
        // swapped back or the members are gone.
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
        wan::BigAttachmentService::SetRetryDelay(1.0);
        wan::QuenRakAgentSeams::shared() = savedSeams;
    }

    // A file of `size` bytes and its sha256.
    std::string writeAsset(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        // The first term repeats every 256 bytes and the second changes every 2048, so
        // neighbouring stretches differ: byte 0 is 0, byte 2048 is 1. A block written twice or at
        // a slightly wrong place therefore changes the content.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
        const std::string path = world.world.folder.file(name);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The list's big attachments after `name` uploaded.
    std::vector<std::shared_ptr<wan::BigAttachment>> upload(const std::string& name, size_t size,
                                                             const std::shared_ptr<Screen>& screen) {
        auto list = std::make_shared<wan::AttachmentsPresenter>(world.account, wan::FileModule::GetInstance(),
                                                                wan::PreviewService::Create(), nullptr, false,
                                                                nullptr);
        // The screen is attached before the asset is added, so it also hears the earliest
        // progress.
        list->AddInterface(screen);
        const std::string path = writeAsset(name, size);
        list->AddAssetsAsBigAttachment({std::make_shared<FileAsset>(path, static_cast<int64_t>(size), name)});
        EXPECT_EQ(list->bigAttachments().size(), 1u);
        auto row = std::static_pointer_cast<wan::AttachmentViewModelImp>(list->bigAttachments().front());
        // The wait ends on a failure too; otherwise a failed upload would use up the full 120
        // seconds.
        EXPECT_TRUE(runMainUntil([&] { return row->isBigAttachmentCompleted() || !screen->failures.empty(); }, 120s));
        quenrak::test::drainMain();
        // GoogleTest evaluates the streamed part only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(screen->failures.empty()) << screen->failures.front();
        EXPECT_TRUE(row->isBigAttachmentCompleted());
        // The records are taken before Discard, while the presenter still holds its attachments.
        auto records = list->GenerateBigAttachmentDataModel();
        list->Discard();
        return records;
    }

    // Builds a mail to the recipient with subject and body but no attachments; the tests add those
    // before sending. It returns null when no mail could be created, since an ASSERT cannot be
    // used in a function that returns a value.
    std::shared_ptr<wan::MutableMail> compose(const std::string& subject) {
        auto mail = module->createMail(world.account);
        EXPECT_NE(mail, nullptr);
        if (!mail) return nullptr;
        mail->setSubject(subject);
        auto bob = std::make_shared<wan::MutableAttendee>();
        bob->setEmail(kBob);
        bob->setName("Bob");
        mail->setToRecipients({bob});
        module->createOrUpdateMailBody("<p>" + subject + "</p>", true, mail, world.account);
        return mail;
    }

    // Sends and waits for the first callback of either kind. The flush and drain that follow give
    // a second callback the chance to arrive, so that a count of 1 means the send reported once.
    Outcome send(const std::shared_ptr<wan::MutableMail>& mail) {
        Outcome sent;
        module->sendMail(mail, world.account, false, sent.success(), sent.failure(), nullptr, true);
        EXPECT_TRUE(runMainUntil([&] { return sent.calls() > 0; }, 60s));
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
        // The counters are atomics, which cannot be copied, so the result is built from their
        // loaded values.
        return {sent.successes.load(), sent.failures.load(), sent.code.load()};
    }

    // Counts the requests since the service started or since the last clearRequests.
    size_t asked() { return world.world.service.requestsTo("api", kGenerate).size(); }

    // Signs the recipient in on this device too, with his mail folders.
    std::shared_ptr<gem::Context> signInBob() {
        auto bob = world.world.module->SignIn(kBob);
        world.world.service.addAccount(kBob, "token-bob");
        // The client must carry the same token that the service was just given for this account.
        wan::RPCClientFactory::sharedInstance()->get_client(kBob)->setToken("token-bob");
        auto database = wan::SDKContext::sharedInstance()->GetContext(kBob);
        EXPECT_TRUE(database);
        if (!database) return nullptr;
        mailworld::MailWorld::PrepareMailbox(database, bob, kBob);
        return database;
    }
    // Syncs the recipient's inbox on this device.
    bool syncBobsInbox(const std::shared_ptr<gem::Context>& database) {
        auto parent = std::make_shared<wan::MailFolderSyncEntity>();
        // The folder row has to exist already; signInBob prepares the mailbox that holds it.
        parent->InitWithFolder(mailworld::MailWorld::FolderOf(database, "1"));
        // ok is a plain bool written before this atomic is set, so once done reads true the final
        // value of ok is visible as well.
        std::atomic<bool> done{false};
        bool ok = false;
        auto service = wan::GetSyncService<wan::SyncServiceV1>(kBob, database);
        service->SyncItemsInParents({parent}, 0, wan::MailSyncEntity::kItemType,
                                    [&](bool success, int32_t, const std::string&, const wan::SyncEntityList&,
                                        bool willContinue) {
                                        // The sync may report several batches; the one with
                                        // nothing to follow decides the result.
                                        if (willContinue) return;
                                        ok = success;
                                        done = true;
                                    },
                                    500, 0);
        EXPECT_TRUE(runMainUntil([&] { return done.load(); }));
        // The callback can come before the rows are stored, so the writes are flushed before the
        // caller reads the database.
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
        wan::RemoveSyncService<wan::SyncServiceV1>(kBob);
        return ok;
    }

    // Reads the service's own state, so it shows what was delivered without depending on a sync.
    std::vector<nlohmann::json> bobsMails() {
        return world.world.service.state().with(
            [](quenrak::testservice::StateData& d) { return d.items.items(kBob, "1"); });
    }

    // Declared first and so destroyed last: the module and the plug-in are released while the
    // world still exists.
    mailworld::MailWorld world;
    std::shared_ptr<wan::MailModule> module;
    std::shared_ptr<wan::BigAttachmentService> plugin;
    wan::QuenRakAgentSeams savedSeams;
};

TEST_F(BigAttachmentSend, ASixtyMebibyteFileReachesTheRecipientAsALinkToItsBytes) {
    // 60 shifted left by 20 bits is 62,914,560 bytes.
    constexpr size_t kSize = 60u << 20;
    auto screen = std::make_shared<Screen>();
    auto records = upload("movie.bin", kSize, screen);
    EXPECT_GT(screen->progress, 0);
    // The total reported with the progress must be the whole file, not the size of one part.
    EXPECT_EQ(screen->lastTotal, static_cast<int64_t>(kSize));
    EXPECT_GE(screen->finished, 1);
    ASSERT_EQ(records.size(), 1u);
    // The upload's own id. The link and the recipient's row carry it with "ba-" in front, which
    // ties both to this upload.
    const std::string itemId = records[0]->bigAttachmentID();
    EXPECT_FALSE(itemId.empty());

    auto mail = compose("Film");
    ASSERT_TRUE(mail);
    mail->setBigAttachList(records);
    const Outcome sent = send(mail);
    EXPECT_EQ(sent.successes, 1) << sent.code;
    // One attachment costs one request when the first reply already has the id.
    EXPECT_EQ(asked(), 1u);

    // The recipient's copy names the link.
    const auto received = bobsMails();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0].contains("bigAttachList")) << received[0].dump();
    const std::string link = received[0]["bigAttachList"][0].value("downloadUrl", "");
    EXPECT_NE(link.find("/quenrak/openLinks/downloadMimeMetaDiskBigAttach?id=ba-" + itemId), std::string::npos)
        << link;

    // The recipient's mail, synced on a device of his: a big-attachment row
    // with the link and its attachment id.
    auto bobs = signInBob();
    ASSERT_TRUE(bobs);
    ASSERT_TRUE(syncBobsInbox(bobs));
    auto synced = mailworld::MailWorld::MailOf(bobs, received[0].value("itemId", ""));
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->subject(), "Film");
    // The size is asserted before the list is indexed, so an empty list ends the test instead of
    // being read out of bounds.
    ASSERT_EQ(synced->bigAttachList().size(), 1u);
    EXPECT_EQ(synced->bigAttachList()[0]->downloadUrl(), link);
    // The sync's plug-in completes the row from its link: the attachment id
    // the recipient's drive downloads it by.
    EXPECT_EQ(synced->bigAttachList()[0]->bigAttachmentID(), "ba-" + itemId);
    EXPECT_EQ(synced->bigAttachList()[0]->name(), "movie.bin");

    // The link gives the file's bytes.
    long status = 0;
    const std::string bytes = fetch(link, status);
    // Checked apart from the bytes, because an error page would also arrive as a body.
    EXPECT_EQ(status, 200);
    std::ifstream in(world.world.folder.file("movie.bin"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), kSize);
    // Comparing digests keeps a failure message short, where comparing the strings would print 60
    // MiB.
    EXPECT_EQ(quenrak::testservice::sha256Hex(bytes), quenrak::testservice::sha256Hex(original));
}

TEST_F(BigAttachmentSend, RepliesWithoutAnIdAreAskedAgainThreeTimesThenTheSendFailsOnce) {
    auto screen = std::make_shared<Screen>();
    // One upload serves both mails below, so the number of requests depends on the sends alone.
    auto records = upload("a.bin", 300000, screen);
    ASSERT_EQ(records.size(), 1u);

    // Two replies without an id, then one with it: sent.
    world.world.service.script("api", kGenerate, faults::dropField("attachId"));
    // Each script call covers one reply. Two are spoiled and the third is whole, which makes the
    // three requests expected below.
    world.world.service.script("api", kGenerate, faults::dropField("attachId"));
    auto first = compose("Twice without");
    ASSERT_TRUE(first);
    first->setBigAttachList(records);
    Outcome sent = send(first);
    EXPECT_EQ(sent.successes, 1) << sent.code;
    EXPECT_EQ(asked(), 3u);

    // Four without: the send fails once, as not generated.
    world.world.service.clearRequests();
    // Sticky keeps the fault for all later replies, so the send stops at its own limit: one
    // request and three repeats make 4.
    world.world.service.script("api", kGenerate, faults::sticky(faults::dropField("attachId")));
    auto second = compose("Never");
    ASSERT_TRUE(second);
    second->setBigAttachList(records);
    Outcome failed = send(second);
    // One more drain before counting, so a second failure report would show up as 2.
    quenrak::test::drainMain();
    EXPECT_EQ(failed.successes, 0);
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(failed.code, 300);
    EXPECT_EQ(asked(), 4u);
    // The sticky fault would otherwise stay active while the fixture is torn down.
    world.world.service.clearAllScripts();
}

}  // namespace bigattachment_send
