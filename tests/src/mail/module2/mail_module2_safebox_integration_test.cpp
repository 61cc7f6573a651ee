// The safebox read back from files in the compose window's format, written
// here by hand with OpenSSL (AES-256-CBC, all-zero IV, PKCS #7, Base64):
// the mails come back in the outbox with their bodies and the backup time as
// send date, a damaged file is skipped, clearing keeps sub-folders, and two
// installations get different backup keys.
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform/linux/linux_key_chain.h"
#include "src/mail/module/safebox_key.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;

// Exactly 32 characters, used as the raw bytes of the AES-256 key; SafeBoxKey::Configure has to
// accept the same text, or the files written here could not be read back.
constexpr const char* kKey = "0123456789abcdefghijABCDEFGHIJ+/";

// The writer's steps: AES-256-CBC with a zero IV and PKCS #7 padding over
// the UTF-8 JSON, then standard Base64 without line breaks.
std::string sealed(const std::string& plain) {
    unsigned char iv[16] = {0};
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough: 20 bytes of text become 32, in a
    // buffer of 52.
    std::string out(plain.size() + 32, '\0');
    int written = 0, last = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey), iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // Writes the padded last block behind what the update produced. For 20 bytes the update gives
    // 16 and this call 16 more, and the resize below cuts the buffer to their sum.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(written + last));
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes: 32 bytes need 4 * 11 + 1 = 45, and the returned length of 44
    // drops the zero again.
    std::string base64(4 * ((out.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                       reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(out.size()));
    base64.resize(static_cast<size_t>(length));
    return base64;
}

void writeFile(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a test lists the folder.
    std::ofstream(path, std::ios::binary) << text;
}

// Config value 4 holds the cache path that the safebox folder lies under. It and the key are
// process-wide, so the fixture points both at test values and undoes that afterwards.
class MailModuleSafeBox : public ::testing::Test {
protected:
    MailModuleSafeBox() {
        auto context = wan::SDKContext::sharedInstance();
        savedCache = context->GetConfigValue(4);
        cache = w.world.world.folder.file("cache");
        ::mkdir(cache.c_str(), 0700);
        context->SetConfigValue(4, cache);
        // Ends in a slash because the tests append file names to it directly.
        box = cache + "/safebox/";
        ::mkdir(box.c_str(), 0700);
        EXPECT_TRUE(wan::SafeBoxKey::Configure(kKey));
    }
    ~MailModuleSafeBox() override {
        wan::SDKContext::sharedInstance()->SetConfigValue(4, savedCache);
        wan::SafeBoxKey::Reset();
    }

    // The folder row id 12345 is deliberately not the outbox's, so a listing that trusted the
    // stored value would fail the outbox check.
    std::string backup(const std::string& subject, int64_t backupTime, const std::string& body) {
        return json{{"subject", subject},
                    {"sendDate", backupTime},
                    {"folderRID", 12345},
                    {"itemID", ""},
                    {"mailBody", body}}
            .dump();
    }

    ModuleWorld w;
    std::string savedCache, cache, box;
};

TEST_F(MailModuleSafeBox, BackupsComeBackAsOutboxMailsAndDamagedFilesAreSkipped) {
    writeFile(box + "1b4e28ba-2fa1-11d2-883f-0016d3cca427", sealed(backup("First draft", 1700000100, "<p>one</p>")));
    writeFile(box + "6fa459ea-ee8a-3ca4-894e-db77e160355e", sealed(backup("Second", 1700000200, "<p>two</p>")));
    std::string damaged = sealed(backup("Damaged", 1700000300, "<p>three</p>"));
    // Swaps the first character for a different one, so the file is still Base64 of the same
    // length. In CBC this garbles the first block and touches the second, while the padding at the
    // end stays intact, so the damage lies in the JSON text.
    damaged[0] = damaged[0] == 'A' ? 'B' : 'A';
    writeFile(box + "damaged", damaged);
    writeFile(box + "not-base64", "{ this is not a backup");
    ::mkdir((box + "kept-folder").c_str(), 0700);
    // A valid backup one level down: if the listing went into sub-folders it would return three
    // mails, not two.
    writeFile(box + "kept-folder/inner", sealed(backup("Inner", 1, "")));

    const std::string outbox = w.world.value("SELECT rid FROM Folder WHERE type = 7");
    const std::string bodiesBefore = w.world.value("SELECT COUNT(*) FROM MailBody");
    auto mails = w.module->listSafeBox(w.world.account);
    ASSERT_EQ(mails.size(), 2u);
    // A directory has no fixed order, so the mails are matched by subject and not by position.
    std::set<std::string> seen;
    for (const auto& mail : mails) {
        seen.insert(mail->subject());
        EXPECT_EQ(std::to_string(mail->folderRID()), outbox) << "the outbox, whatever the backup names";
        EXPECT_EQ(mail->contentType(), 0);
        const std::string body =
            w.world.value("SELECT body FROM MailBody WHERE rid = " + std::to_string(mail->mailBodyRID()));
        const int64_t expectedDate = mail->subject() == "First draft" ? 1700000100 : 1700000200;
        EXPECT_EQ(mail->sendDate(), expectedDate);
        EXPECT_EQ(body, mail->subject() == "First draft" ? "<p>one</p>" : "<p>two</p>");
    }
    EXPECT_EQ(seen, (std::set<std::string>{"First draft", "Second"}));
    // One body per mail given, none for the files that gave none.
    EXPECT_EQ(std::stoi(w.world.value("SELECT COUNT(*) FROM MailBody")), std::stoi(bodiesBefore) + 2);

    // Removes the damaged file as well, although the listing above had skipped it.
    w.module->clearSafeBox();
    struct stat info {};
    EXPECT_NE(::stat((box + "damaged").c_str(), &info), 0);
    EXPECT_NE(::stat((box + "1b4e28ba-2fa1-11d2-883f-0016d3cca427").c_str(), &info), 0);
    EXPECT_EQ(::stat((box + "kept-folder/inner").c_str(), &info), 0) << "sub-folders stay";
    // The sub-folder with its valid backup is still there, so this also shows once more that it is
    // not searched.
    EXPECT_TRUE(w.module->listSafeBox(w.world.account).empty());
}

TEST_F(MailModuleSafeBox, NoFolderOrNoCachePathGivesNothing) {
    ::rmdir(box.c_str());
    EXPECT_TRUE(w.module->listSafeBox(w.world.account).empty());
    wan::SDKContext::sharedInstance()->SetConfigValue(4, "");
    EXPECT_EQ(w.module->safeBoxFolder(), "");
    EXPECT_TRUE(w.module->listSafeBox(w.world.account).empty());
    // Has no result to check; with no cache path the call simply has to return.
    w.module->clearSafeBox();
}

TEST(SafeBoxKeyTest, EachInstallationMakesItsOwnKeyAndKeepsIt) {
    quenrak::test::TempDir first, second;
    auto chainA = std::make_shared<zorvel::platform::FileKeyChain>(first.path());
    auto chainB = std::make_shared<zorvel::platform::FileKeyChain>(second.path());
    wan::SafeBoxKey::Reset();
    const std::string a = wan::SafeBoxKey::Get(chainA);
    // Without a reset between the two, a key still held from the first chain could answer for the
    // second.
    wan::SafeBoxKey::Reset();
    const std::string b = wan::SafeBoxKey::Get(chainB);
    wan::SafeBoxKey::Reset();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(b.size(), 32u);
    EXPECT_NE(a, b);
    // The key was reset just before, so the same value can come back only through what the first
    // call stored in chain A.
    EXPECT_EQ(wan::SafeBoxKey::Get(chainA), a) << "kept in the key chain";
    wan::SafeBoxKey::Reset();

    // A setting holds over the key chain; one of the wrong length is refused.
    EXPECT_FALSE(wan::SafeBoxKey::Configure("short"));
    EXPECT_TRUE(wan::SafeBoxKey::Configure(kKey));
    // Chain A still holds its own key from above, yet the configured one is returned.
    EXPECT_EQ(wan::SafeBoxKey::Get(chainA), kKey);
    wan::SafeBoxKey::Reset();
}

}  // namespace
