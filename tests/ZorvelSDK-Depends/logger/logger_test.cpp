#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::LogLine;
using zorvel::Logger;

// The first test of this program: nothing has logged yet (on a second run in
// the same process the log thread exists already, and none is added).
TEST(Logger, DropsMessagesBeforeALoggerIsInstalledAndMakesNoThread) {
    // The test main may have installed the suite's file logger; nothing has
    // logged through it yet.
    auto suite = Logger::_log_imp.load();
    const auto threadBefore = Logger::_thread;
    Logger::_log_imp = nullptr;
    Logger::info("lost");
    Logger::error("lost too");
    EXPECT_EQ(Logger::_thread, threadBefore);
    EXPECT_EQ(Logger::get_log_archive(), "");

    {
        quenrak::test::ScopedCaptureLogger capture;
        Logger::info("kept");
        EXPECT_NE(Logger::_thread, nullptr);
        EXPECT_EQ(Logger::getLogThread()->name(), "log");
        EXPECT_EQ(static_cast<int>(Logger::getLogThread()->type()), 2);
        auto lines = capture->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "kept");
    }
    Logger::_log_imp = suite;
}

TEST(Logger, EveryLevelReachesTheLoggerWithItsNumberInOrder) {
    quenrak::test::ScopedCaptureLogger capture;
    Logger::info("a");
    Logger::error("b");
    Logger::debug("c");
    Logger::warning("d");
    Logger::fatal("e");
    Logger::trace("f");
    Logger::verbose("g");
    std::vector<std::pair<std::string, int>> got;
    for (const auto& line : capture->lines()) got.emplace_back(line.message, line.level);
    const std::vector<std::pair<std::string, int>> expected = {{"a", 0}, {"b", 3}, {"c", 2}, {"d", 1},
                                                               {"e", 4}, {"f", 5}, {"g", 6}};
    EXPECT_EQ(got, expected);
}

TEST(Logger, WritesOnTheLogThreadAndKeepsMessagesIntact) {
    struct ThreadCheck : zorvel::ILogger {
        void log(const std::string& message, int32_t) override {
            on_log_thread = zorvel::Logger::getLogThread()->IsCurrentThread();
            last = message;
        }
        std::string get_log_archive() override { return "/archive.zip"; }
        bool on_log_thread = false;
        std::string last;
    };
    auto previous = Logger::_log_imp.load();
    auto logger = std::make_shared<ThreadCheck>();
    Logger::_log_imp = logger;
    const std::string odd = "line one\nline [two] ]][[ " + std::string(100000, 'x');
    Logger::warning(odd);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(logger->on_log_thread);
    EXPECT_EQ(logger->last, odd);
    EXPECT_EQ(Logger::get_log_archive(), "/archive.zip");
    Logger::_log_imp = previous;
}

TEST(Logger, LinesFromOneThreadKeepTheirOrderUnderConcurrentPosting) {
    quenrak::test::ScopedCaptureLogger capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) Logger::info(std::to_string(t) + ":" + std::to_string(i));
        });
    }
    for (auto& th : threads) th.join();
    std::vector<int> next(4, 0);
    int wrong = 0;
    for (const auto& line : capture->lines()) {
        const int t = line.message[0] - '0';
        if (std::stoi(line.message.substr(2)) != next[t]++) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(next, std::vector<int>(4, 500));
}

// Threads that still log while the process exits must find the log thread
// alive: the process ends normally instead of faulting in its teardown, and
// what was logged before the exit is written.
TEST(Logger, ThreadsLoggingWhileTheProcessExitsFindTheLogThreadAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Counting : zorvel::ILogger {
        void log(const std::string& message, int32_t) override {
            if (message == "before exit") std::fputs("written before exit\n", stderr);
        }
        std::string get_log_archive() override { return ""; }
    };
    for (int round = 0; round < 20; ++round) {
        EXPECT_EXIT(
            {
                Logger::_log_imp = std::make_shared<Counting>();
                for (int t = 0; t < 4; ++t) {
                    std::thread([] {
                        for (;;) {
                            Logger::debug("still running");
                            std::this_thread::sleep_for(std::chrono::microseconds(20));
                        }
                    }).detach();
                }
                Logger::info("before exit");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "written before exit");
    }
}

TEST(GenerateLogPrefix, BuildsTheBracketedText) {
    EXPECT_EQ(zorvel::GenerateLogPrefix("Mail", "send", "ok", ""), "[moduleName:Mail][pointName:send][msg:ok]");
    EXPECT_EQ(zorvel::GenerateLogPrefix("Mail", "send", "ok", "f1"), "[moduleName:Mail][pointName:send][msg:ok][fp:f1]");
    EXPECT_EQ(zorvel::GenerateLogPrefix("", "", "", ""), "[moduleName:][pointName:][msg:]");
    EXPECT_EQ(zorvel::GenerateLogPrefix("a]", "[b", "c]d", ""), "[moduleName:a]][pointName:[b][msg:c]d]");
}

TEST(RedactSecrets, MasksSecretValuesAndLeavesTheRestAlone) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"access_token=abc123&uid=7", "access_token=***&uid=7"},
        {"refreshToken: r-42 next", "refreshToken: *** next"},
        {R"({"password": "hunter2", "user": "a@b.c"})", R"({"password": "***", "user": "a@b.c"})"},
        {R"({"token":"t\"x","n":1})", R"({"token":"***","n":1})"},
        {"Authorization: Bearer eyJhbGci.x.y", "Authorization: Bearer ***"},
        {"header bearer abc.def", "header bearer ***"},
        {"Cookie: sid=1; other=2\nnext", "Cookie: ***\nnext"},
        {"[msg:dbKey=0011223344]", "[msg:dbKey=***]"},
        {R"(body {\"passwd\":\"s3\"})", R"(body {\"passwd\":\"***\"})"},
        {"secret = 'x y'", "secret = '***'"},
        // Names that are not secrets, and secret words without a value.
        {"[moduleName:Token][pointName:refresh][msg:token expired]",
         "[moduleName:Token][pointName:refresh][msg:token expired]"},
        {"count=3 subject=hello", "count=3 subject=hello"},
        {"", ""},
        {"password=", "password="},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvel::RedactSecrets(c.in), c.out) << c.in;
}

TEST(RedactSecrets, CoversWhatTheClientSends) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        // PKCE and the OAuth code; a result code stays readable.
        {"code_verifier=dBjftJeZ4CVP&code_challenge_method=S256",
         "code_verifier=***&code_challenge_method=S256"},
        {R"({"codeVerifier":"v-1"})", R"({"codeVerifier":"***"})"},
        {"grant_type=authorization_code&code=SplxlOBeZQQYbYS6WxSbIA&state=xyz",
         "grant_type=authorization_code&code=***&state=xyz"},
        {R"({"code":200,"msg":"ok","resultCode":"E17"})", R"({"code":200,"msg":"ok","resultCode":"E17"})"},
        {R"({"code": "-4"})", R"({"code": "-4"})"},
        {"failure on error (code:213, msg:cancelled)", "failure on error (code:213, msg:cancelled)"},
        {"sql error code = 5, extend code = 261", "sql error code = 5, extend code = 261"},
        {"zipCode=10115 errorCode=abc", "zipCode=10115 errorCode=abc"},
        {R"({"authCode":"a1","auth_code":"a2","dynamicCode":"123456"})",
         R"({"authCode":"***","auth_code":"***","dynamicCode":"***"})"},
        // Session ids.
        {"sessionId=s-1 sessionid=s-2 session_id=s-3 sid=s-4", "sessionId=*** sessionid=*** session_id=*** sid=***"},
        {R"({"session":"a@b.c"})", R"({"session":"a@b.c"})"},
        // Passes and PINs, not words that hold those letters.
        {"pass=p1 userPass: p2 pin=1234 PIN=9 pinCode=77 passphrase='a b'",
         "pass=*** userPass: *** pin=*** PIN=*** pinCode=*** passphrase='***'"},
        {"compass=north pinyin=ni typing=fast bypass=1 passCount=3",
         "compass=north pinyin=ni typing=fast bypass=1 passCount=3"},
        // PEM blocks keep their marker lines.
        {"key -----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN\nBgkqhkiG9w0=\n-----END PRIVATE KEY----- done",
         "key -----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY----- done"},
        {"cut -----BEGIN RSA PRIVATE KEY-----\nMIIEvQIB", "cut -----BEGIN RSA PRIVATE KEY-----***"},
        // URL-encoded forms and JSON.
        {"body=access_token%3Dabc%2Fdef%26uid%3D7", "body=access_token%3D***%26uid%3D7"},
        {"q=%7B%22password%22%3A%22hunter2%22%2C%22n%22%3A1%7D",
         "q=%7B%22password%22%3A%22***%22%2C%22n%22%3A1%7D"},
        {"a%3D1%26code%3Dxyz%26b%3D2", "a%3D1%26code%3D***%26b%3D2"},
        // Secrets held as objects or arrays are masked whole.
        {R"({"token":{"access":"a","refresh":"r"},"n":1})", R"({"token":{***},"n":1})"},
        {R"({"passwords":["a","b]"],"n":1})", R"({"passwords":[***],"n":1})"},
        {R"({"secret":{"a":[1,{"b":"}"}]}})", R"({"secret":{***}})"},
        {R"(msg {\"token\":{\"a\":\"x\\\"}\"},\"n\":1})", R"(msg {\"token\":{***},\"n\":1})"},
        {R"({"token":{"open")", R"({"token":{***)"},
        {R"(x {\"password\":\"a\\\"b\"} y)", R"(x {\"password\":\"***\"} y)"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvel::RedactSecrets(c.in), c.out) << c.in;
}

TEST(RedactSecrets, MasksARegisteredValueWhateverTheShapeAroundIt) {
    const std::string token = "tK9-QSECRET-7f3a";
    const std::string key("\x01\xA2\x33\xF4\x05\x16\x27\x38\x49\x5A\x6B\x7C\x8D\x9E\xAF\xB0", 16);
    zorvel::SecretText held_token(token);
    zorvel::SecretText held_key(key);
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"GET /api/v2/tK9-QSECRET-7f3a/folders", "GET /api/v2/***/folders"},
        {"token tK9-QSECRET-7f3a refreshed", "token *** refreshed"},
        {"<auth><t>tK9-QSECRET-7f3a</t></auth>", "<auth><t>***</t></auth>"},
        {"key 01a233f405162738495a6b7c8d9eafb0 loaded", "key *** loaded"},
        {"KEY=01A233F405162738495A6B7C8D9EAFB0", "KEY=***"},
        {"q=tK9-QSECRET-7f3a%20x", "q=***%20x"},
        {"b64 " + std::string("dEs5LVFTRUNSRVQtN2YzYQ=="), "b64 ***"},
        {"b64url dEs5LVFTRUNSRVQtN2YzYQ end", "b64url *** end"},
        {"twice tK9-QSECRET-7f3atK9-QSECRET-7f3a", "twice ******"},
        {"nothing here", "nothing here"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvel::RedactSecrets(c.in), c.out) << c.in;

    const std::string with_symbols = "p@ss w/rd+QSECRET";
    zorvel::RegisterSecret(with_symbols);
    EXPECT_EQ(zorvel::RedactSecrets("form=p%40ss%20w%2Frd%2BQSECRET&x=1"), "form=***&x=1");
    EXPECT_EQ(zorvel::RedactSecrets("said p@ss w/rd+QSECRET"), "said ***");
    zorvel::UnregisterSecret(with_symbols);
    EXPECT_EQ(zorvel::RedactSecrets("said p@ss w/rd+QSECRET"), "said p@ss w/rd+QSECRET");
}

TEST(RedactSecrets, CountsRegistrationsAndForgetsADroppedValue) {
    const size_t before = zorvel::RegisteredSecretCount();
    zorvel::RegisterSecret("abc");  // too short to be masked everywhere
    EXPECT_EQ(zorvel::RegisteredSecretCount(), before);
    {
        zorvel::SecretText first("refresh-QSECRET-1");
        zorvel::RegisterSecret("refresh-QSECRET-1");
        EXPECT_EQ(zorvel::RegisteredSecretCount(), before + 1);
        first.reset("refresh-QSECRET-2");  // a refreshed token replaces the old one
        EXPECT_EQ(zorvel::RedactSecrets("old refresh-QSECRET-1 new refresh-QSECRET-2"), "old *** new ***");
        zorvel::UnregisterSecret("refresh-QSECRET-1");
        EXPECT_EQ(zorvel::RedactSecrets("old refresh-QSECRET-1"), "old refresh-QSECRET-1");
    }
    EXPECT_EQ(zorvel::RegisteredSecretCount(), before);
    EXPECT_EQ(zorvel::RedactSecrets("gone refresh-QSECRET-2"), "gone refresh-QSECRET-2");

    // A row's copy keeps its token masked after the row it came from is gone.
    {
        auto original = std::make_unique<zorvel::SecretText>("copied-QSECRET");
        const zorvel::SecretText copy = *original;
        original.reset();
        EXPECT_EQ(zorvel::RedactSecrets("x copied-QSECRET"), "x ***");
    }
    EXPECT_EQ(zorvel::RegisteredSecretCount(), before);
}

TEST(ReportError, GoesThroughTheLoggerOrMaskedToStandardError) {
    {
        quenrak::test::ScopedCaptureLogger capture;
        zorvel::ReportError("open failed token=abc");
        quenrak::test::CaptureLogger::flush();
        const auto lines = capture->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "open failed token=***");
        EXPECT_EQ(lines[0].level, zorvel::kLogError);
    }
    auto suite = Logger::_log_imp.load();
    Logger::_log_imp = nullptr;
    testing::internal::CaptureStderr();
    zorvel::ReportError("no logger password=hunter2");
    const std::string printed = testing::internal::GetCapturedStderr();
    Logger::_log_imp = suite;
    EXPECT_EQ(printed, "no logger password=***\n");
}

TEST(RedactSecrets, IsAppliedBeforeTheLoggerSeesALine) {
    quenrak::test::ScopedCaptureLogger capture;
    Logger::error("login failed password=hunter2 token=abc");
    auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "login failed password=*** token=***");
}

}  // namespace
