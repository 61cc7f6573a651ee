// The platform RPC client against the local test service over real HTTP:
// where requests go, what they carry, and what the request hears back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/linux/rpc/rpc_fixture.h"
#include "tests/service/crypto.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace quenrak::test {
namespace {

using testservice::FaultScript;
using testservice::BodyChannel;
using testservice::BodySource;
using testservice::Reply;
namespace faults = testservice::faults;

using RpcClient = RpcClientFixture;

// A file that cannot be opened yields an empty string, the same result as an empty file. Binary
// mode and the stream buffer keep zero bytes and line ends as they are.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is closed when the function returns, so the bytes are
// written out before the client opens the file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The string gets its full size first because fillPattern writes through the raw pointer. Callers
// keep the string as the expected value, so large bodies can be compared byte for byte.
std::string patternText(uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    testservice::fillPattern(offset, bytes.data(), size);
    return bytes;
}

TEST_F(RpcClient, PathsResolveAgainstTheBaseAddressKeepingItsPath) {
    const struct {
        const char* base;  // service key whose base address is used
        const char* path;
        const char* service;  // where the service saw it
        const char* seenPath;
    } cases[] = {
        // The base path "/api" survives although the base has no trailing "/".
        {"api", "v1/test/echo", "api", "v1/test/echo"},
        // A leading "/" resolves against the host, not the base path.
        {"webmail", "/api/v1/test/echo", "api", "v1/test/echo"},
        // Dot segments are resolved, not sent.
        {"api", "v1/x/../test/echo", "api", "v1/test/echo"},
    };
    for (const auto& c : cases) {
        // The count below must be exactly 1, so the requests of the row before have to go first.
        service.clearRequests();
        const Outcome outcome = call({.path = c.path}, service.baseUrl(c.base));
        EXPECT_TRUE(outcome.success) << c.path << ": " << outcome.text;
        const auto recorded = service.requests();
        ASSERT_EQ(recorded.size(), 1u) << c.path;
        EXPECT_EQ(recorded[0].service, c.service) << c.path;
        EXPECT_EQ(recorded[0].path, c.seenPath) << c.path;
    }
    // A base given with a trailing "/" reaches the same place.
    service.clearRequests();
    EXPECT_TRUE(call({.path = kEchoPath}, api() + "/").success);
    // "/api/v1/test/echo" is 17 characters long. Comparing just that prefix checks for a doubled
    // slash without ruling out a query after the path.
    EXPECT_EQ(lastTo(kEchoPath).target.substr(0, 17), "/api/v1/test/echo");
}

TEST_F(RpcClient, ParametersTravelInTheQueryOrTheFormBodyByMethod) {
    // The values cover characters that would split a query or form if sent raw: a space, "+", "&"
    // and "=". The empty value must arrive as a parameter too, so four are expected on the
    // service's side.
    const std::unordered_map<std::string, std::string> params = {
        {"plain", "abc"}, {"spaced", "a b+c&d=e"}, {"unicode", "\xE9\x82\xAE\xE4\xBB\xB6"}, {"empty", ""}};
    // Lower-case "post" is there to show that the choice between query and form does not depend on
    // the method's case.
    const struct {
        const char* method;
        bool inQuery;
    } cases[] = {{"GET", true}, {"DELETE", true}, {"POST", false}, {"PUT", false}, {"post", false}};
    for (const auto& c : cases) {
        service.clearRequests();
        ASSERT_TRUE(call({.path = kEchoPath, .method = c.method, .params = params}).success) << c.method;
        const auto recorded = lastTo(kEchoPath);
        // The parameters must all be in one place and the other must be empty, which catches a
        // client that sends them twice.
        const auto& where = c.inQuery ? recorded.query : recorded.form;
        const auto& other = c.inQuery ? recorded.form : recorded.query;
        EXPECT_EQ(where.size(), params.size()) << c.method;
        EXPECT_TRUE(other.empty()) << c.method;
        for (const auto& [key, value] : params) EXPECT_EQ(recorded.param(key), value) << c.method << " " << key;
        if (!c.inQuery) {
            EXPECT_EQ(recorded.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        }
    }
}

TEST_F(RpcClient, HeadersAreSetReplacedAndExpectIsNeverSent) {
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    // The request set no Accept field, so this is the client's own default.
    EXPECT_EQ(lastTo(kEchoPath).header("Accept"), "application/json");

    // A request's field replaces one of the same name whatever its case; a
    // large body is sent without waiting for "100 Continue".
    const std::string large(2 << 20, 'x');
    ASSERT_TRUE(call({.path = kEchoPath,
                      .method = "POST",
                      .params = {{"big", large}},
                      .headers = {{"accept", "text/plain, application/json"}, {"X-Trace", "t-1"}}})
                    .success);
    const auto recorded = lastTo(kEchoPath);
    // Comparing the list of values, rather than one value, also proves that the default Accept
    // field was not sent beside the request's own.
    EXPECT_EQ(recorded.headerValues("Accept"), std::vector<std::string>{"text/plain, application/json"});
    EXPECT_EQ(recorded.header("X-Trace"), "t-1");
    EXPECT_FALSE(recorded.header("Expect").has_value());
    EXPECT_EQ(recorded.param("big")->size(), large.size());
}

TEST_F(RpcClient, HeaderFieldsThatCouldSmuggleLinesAreRefusedLocally) {
    // The value with a zero byte is built with an explicit length of 3, since a plain literal
    // would end at the zero and look like an ordinary "a".
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"X-Ok", "a\r\nX-Injected: 1"}, {"X-Ok", std::string("a\0b", 3)}, {"Bad Name", "v"}, {"X:Y", "v"}}) {
        service.clearRequests();
        const Outcome outcome = call({.path = kEchoPath, .headers = {{name, value}}});
        EXPECT_FALSE(outcome.success) << name;
        // Code -999 together with a request count of 0 is how these tests recognise a request that
        // the client refused before sending.
        EXPECT_EQ(outcome.code, -999) << name;
        EXPECT_EQ(service.requestCount(), 0u) << name;
    }
}

TEST_F(RpcClient, RepliesFollowTheOutcomeRules) {
    // Without the transparent flag a success needs status 200, a JSON or javascript content type,
    // and a body that is valid JSON in UTF-8. A bad body at 200 gives -2 and a wrong type at 200
    // gives -3. With another status the code is that status, so a wrong type at 202 gives 202 and
    // not -3.
    const struct {
        const char* what;
        FaultScript script;
        bool transparent;
        bool success;
        int32_t code;
        const char* text;  // success text or failure message; null: not checked
    } cases[] = {
        {"JSON object", faults::answer(Reply::json({{"resultCode", 200}})), false, true, 0,
         "{\"resultCode\":200}"},
        {"empty array", faults::answer(Reply::text(200, "[]", "application/json")), false, true, 0, "[]"},
        {"bare number", faults::answer(Reply::text(200, "42", "text/json")), false, true, 0, "42"},
        {"javascript type", faults::answer(Reply::text(200, "{}", "text/javascript; charset=utf-8")), false, true,
         0, "{}"},
        {"empty 200", faults::empty200(), false, false, -2, "Response data format invalid"},
        {"not JSON", faults::answer(Reply::text(200, "{oops", "application/json")), false, false, -2,
         "Response data format invalid"},
        {"not UTF-8", faults::answer(Reply::text(200, "\"\xFF\xFE\"", "application/json")), false, false, -2,
         "Response data format invalid"},
        {"204", faults::noContent(), false, false, 204, "ServerCode = 204"},
        {"201 JSON", faults::answer(Reply::json({{"a", 1}}, 201)), false, false, 201, "ServerCode = 201"},
        {"404", faults::status(404), false, false, 404, "Request failed: not found (404)"},
        {"500", faults::serverError(), false, false, 500, "Request failed: internal server error (500)"},
        {"wrong type at 200", faults::wrongContentType(), false, false, -3, "Unhandled Exception"},
        {"wrong type at 202", faults::answer(Reply::text(202, "<html/>", "text/html")), false, false, 202,
         "Request failed: unacceptable content-type: text/html"},
        // Transparent bodies are handed on as text, whatever they hold.
        {"transparent HTML", faults::wrongContentType(), true, true, 0, nullptr},
        {"transparent not UTF-8", faults::answer(Reply::text(200, "\xC3\x28 bad", "text/plain")), true, true, 0, ""},
        {"transparent GBK", faults::answer(Reply::text(200, "\xD3\xCA\xBC\xFE", "text/plain; charset=GBK")), true,
         true, 0, "\xE9\x82\xAE\xE4\xBB\xB6"},
        {"transparent quoted charset",
         faults::answer(Reply::text(200, "caf\xE9", "text/plain; charset=\"ISO-8859-1\"")), true, true, 0,
         "caf\xC3\xA9"},
        {"transparent 204", faults::noContent(), true, false, 204, "ServerCode = 204"},
    };
    for (const auto& c : cases) {
        // The script is set anew for each row, so a row is answered by its own reply.
        service.script("api", kEchoPath, c.script);
        const Outcome outcome = call({.path = kEchoPath, .transparent = c.transparent});
        EXPECT_EQ(outcome.success, c.success) << c.what << ": " << outcome.code << " " << outcome.text;
        EXPECT_EQ(outcome.code, c.code) << c.what;
        // A row with null text checks the result and code and leaves the body uncompared.
        if (c.text) {
            EXPECT_EQ(outcome.text, c.text) << c.what;
        }
        EXPECT_TRUE(outcome.onMain) << c.what;
    }

    // No reply at all. (libcurl sends a request once more on a fresh
    // connection when a reused one turns out dead, so the drop stays until
    // cleared.)
    service.script("api", kEchoPath, faults::sticky(faults::drop()));
    const Outcome dropped = call({.path = kEchoPath});
    service.clearScripts("api", kEchoPath);
    EXPECT_EQ(dropped.code, -1) << dropped.text;
    // The wording for a broken connection comes from below the client's own rules, so the test
    // asks just that there is some message.
    EXPECT_FALSE(dropped.text.empty());
}

TEST_F(RpcClient, BinaryBodiesGoToTheDataCallbackThenSuccessJson) {
    // The explicit length keeps the leading zero byte: 00, 01, FF, p, n and g make 6 bytes.
    const std::string bytes("\x00\x01\xFFpng", 6);
    service.script("api", kEchoPath, faults::answer(Reply::text(200, bytes, "image/png")));
    auto data = std::make_shared<RecordingData>();
    auto request = send({.path = kEchoPath, .binary = true}, "", data);
    ASSERT_TRUE(runUntilDone(request));
    const Outcome outcome = request->outcome();
    ASSERT_TRUE(outcome.success);
    // The success text is a small JSON document made by the client, as the binary body has gone to
    // the callback. Spaces and line breaks are compared too, so a change of JSON formatting shows
    // here.
    EXPECT_EQ(outcome.text, "{\n  \"resultCode\" : 200,\n  \"resultMsg\" : \"\"\n}");
    ASSERT_EQ(data->calls().size(), 1u);
    EXPECT_EQ(data->calls()[0].first, bytes);
    EXPECT_EQ(data->calls()[0].second, "image/png");

    // Without a data callback the request still succeeds.
    service.script("api", kEchoPath, faults::answer(Reply::text(200, bytes, "image/png")));
    EXPECT_TRUE(call({.path = kEchoPath, .binary = true}).success);
}

TEST_F(RpcClient, DownloadsReplaceOrAppendTheOutputOnlyOnSuccess) {
    TempDir dir;
    const std::string output = dir.file("download.bin");
    const std::string body = patternText(0, 100000);
    // Scripts a 200 reply with the whole body. It is called again before each download that
    // expects that answer.
    auto serve = [&] { service.script("api", kEchoPath, faults::answer(Reply::text(200, body, "application/octet-stream"))); };

    // Range starting at 0 (or none): the file is replaced.
    writeFile(output, "old content");
    serve();
    // Bytes 0 to 99999 are the whole 100,000-byte body. The old content is shorter than the body,
    // so an append would show as extra bytes at the front.
    ASSERT_TRUE(call({.path = kEchoPath, .range = std::make_pair(0, 99999), .outputPath = output, .binary = true})
                    .success);
    EXPECT_EQ(readFile(output), body);

    // Ranges from byte 0 that name no later byte, an open one ("bytes=0-",
    // end below start) and the first byte alone, are ranged too: partial
    // content and the whole file both replace the file, an empty body too.
    const struct {
        const char* what;
        // An end of -1 lies below the start and leaves the range open, while {0, 0} asks for one
        // byte. Both must be told apart from a request without a range, for which a 206 reply is a
        // failure further down.
        std::pair<int64_t, int64_t> range;
        int status;
        std::string bytes;
    } fromStart[] = {
        {"open range, partial content", {0, -1}, 206, body},
        {"open range, whole file", {0, -1}, 200, body},
        {"open range, empty file as partial content", {0, -1}, 206, ""},
        {"open range, empty file", {0, -1}, 200, ""},
        {"first byte, partial content", {0, 0}, 206, "x"},
    };
    for (const auto& c : fromStart) {
        // The old content goes back before each row, so that an empty reply has to empty the file
        // rather than find it empty.
        writeFile(output, "old content");
        service.script("api", kEchoPath, faults::answer(Reply::text(c.status, c.bytes, "application/octet-stream")));
        const Outcome outcome = call({.path = kEchoPath, .range = c.range, .outputPath = output, .binary = true});
        EXPECT_TRUE(outcome.success) << c.what << ": " << outcome.code << " " << outcome.text;
        // Compared with == inside EXPECT_TRUE, so a mismatch prints the row's name and not 100,000
        // bytes of body.
        EXPECT_TRUE(readFile(output) == c.bytes) << c.what;
    }

    // Range starting at 1 or later (a resumed download) answered with 206
    // Partial Content: appended.
    writeFile(output, "head:");
    // The output holds "head:", 5 bytes, so the download resumes at byte 5. Bytes 5 to 8 are the 4
    // bytes of "tail", and appending them gives "head:tail".
    service.script("api", kEchoPath, faults::answer(Reply::text(206, "tail", "application/octet-stream")));
    ASSERT_TRUE(call({.path = kEchoPath, .range = std::make_pair(5, 8), .outputPath = output, .binary = true}).success);
    EXPECT_EQ(readFile(output), "head:tail");

    // Partial content that says it starts elsewhere is refused; the file
    // stays as it was.
    for (const char* range : {"bytes 0-3/9", "bytes 4-7/9"}) {
        // Both wrong ranges are 4 bytes long, just like the body, so the length alone gives
        // nothing away. The second starts at 4 instead of 5 and catches a check that is off by
        // one.
        writeFile(output, "head:");
        Reply elsewhere = Reply::text(206, "tail", "application/octet-stream");
        elsewhere.headers.emplace_back("Content-Range", range);
        service.script("api", kEchoPath, faults::answer(elsewhere));
        const Outcome refused = call({.path = kEchoPath, .range = std::make_pair(5, 8), .outputPath = output, .binary = true});
        EXPECT_FALSE(refused.success) << range;
        EXPECT_EQ(readFile(output), "head:") << range;
    }
    Reply matching = Reply::text(206, "tail", "application/octet-stream");
    // The same body with the right start is accepted. The output still holds "head:" from the
    // refused replies, so it is not written again first.
    matching.headers.emplace_back("Content-Range", "bytes 5-8/9");
    service.script("api", kEchoPath, faults::answer(matching));
    ASSERT_TRUE(call({.path = kEchoPath, .range = std::make_pair(5, 8), .outputPath = output, .binary = true}).success);
    EXPECT_EQ(readFile(output), "head:tail");

    // A resumed download answered with the whole body (200): the file is
    // written afresh, not the whole body appended to the partial one.
    writeFile(output, "head:");
    serve();
    // The range is 5 to 100004, which is 100,000 bytes, the size of the body. The status 200 and
    // not the length tells the client that the body starts at byte 0.
    ASSERT_TRUE(call({.path = kEchoPath, .range = std::make_pair(5, 100004), .outputPath = output, .binary = true})
                    .success);
    EXPECT_EQ(readFile(output), body);

    // Names at the file system's limit of 255 bytes download: the
    // temporary file's name does not grow with the output's.
    std::string cjk;
    // The character takes 3 bytes in UTF-8, so 85 of them make 255 bytes. The limit counts bytes,
    // not characters.
    for (int i = 0; i < 85; ++i) cjk += "\xe6\x96\x87";
    // 251 letters and the 4 characters of ".bin" also make 255. A temporary name formed by adding
    // a suffix to either name would be too long to create.
    for (const std::string& name : {std::string(251, 'n') + ".bin", cjk}) {
        ASSERT_EQ(name.size(), 255u);
        const std::string path = dir.file(name);
        serve();
        ASSERT_TRUE(call({.path = kEchoPath, .outputPath = path, .binary = true}).success);
        EXPECT_EQ(readFile(path), body);
        // Removed so that the count of files at the end of the failure rows sees nothing but
        // download.bin.
        std::filesystem::remove(path);
    }

    // A failed reply or a broken body leaves the file as it was, and no
    // temporary file behind.
    const struct {
        const char* what;
        FaultScript script;
        // The code shows where each failure was noticed. An error page gives its HTTP status, a
        // cut body gives -3, and a 206 without a range asked for gives 206. The JSON error gives
        // the 404 it was built with.
        int32_t code;
    } failures[] = {
        {"error page", faults::answer(Reply::text(404, "not here", "text/html")), 404},
        {"cut body", faults::dropAfter(5000, 100000), -3},
        {"partial content unasked", faults::answer(Reply::text(206, "x", "application/octet-stream")), 206},
        {"the service's JSON error instead of the file", faults::answer(Reply::result(404, "file not found")), 404},
    };
    for (const auto& f : failures) {
        // Written afresh for each row, so one that damaged the file cannot make the next one fail
        // as well.
        writeFile(output, "keep me");
        service.script("api", kEchoPath, f.script);
        const Outcome outcome = call({.path = kEchoPath, .outputPath = output, .binary = true});
        EXPECT_FALSE(outcome.success) << f.what;
        EXPECT_EQ(outcome.code, f.code) << f.what << ": " << outcome.text;
        EXPECT_EQ(readFile(output), "keep me") << f.what;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // The one file left is download.bin itself; a forgotten temporary file would raise the count.
    EXPECT_EQ(files, 1u);

    // An output in a folder that does not exist fails before sending.
    service.clearRequests();
    const Outcome missing = call({.path = kEchoPath, .outputPath = dir.file("no/such/file"), .binary = true});
    // The output's folder is checked before the request goes out, so the service sees nothing and
    // the code is the one for local refusals.
    EXPECT_EQ(missing.code, -999);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(RpcClient, AResumedDownloadContinuingTheOutputIsCutBackWhenItsReplyFails) {
    TempDir dir;
    const std::string output = dir.file("download.bin");
    // The body is 200,000 bytes and follows the 5 bytes of "head:". The range is therefore
    // 5-200004, as 5 + 200,000 - 1 = 200,004, and the complete file has 200,005 bytes.
    const std::string tail = patternText(5, 200000);
    // Partial content from byte 5 of more than one block of the body.
    auto partial = [&](std::optional<uint64_t> cutAfter) {
        Reply reply;
        reply.status = 206;
        reply.contentType = "application/octet-stream";
        reply.headers.emplace_back("Content-Range", "bytes 5-200004/200005");
        // The source declares the full size of the tail whether or not it is to be cut. With
        // cutAfter set, the writer sends that many bytes and returns false, so the client gets
        // less than it was promised. cutAfter is captured by value because the writer runs after
        // partial() has returned; tail belongs to the test and outlives the replies.
        reply.source = BodySource{tail.size(), [&, cutAfter](BodyChannel& channel) {
                                      const std::string_view bytes(tail);
                                      if (!cutAfter) return channel.write(bytes);
                                      channel.write(bytes.substr(0, static_cast<size_t>(*cutAfter)));
                                      return false;
                                  }};
        return reply;
    };
    const auto resume = [&] {
        return call({.path = kEchoPath, .range = std::make_pair(5, 200004), .outputPath = output, .binary = true});
    };

    // The uncut reply goes first, to show that the same request and headers do append. Otherwise
    // the failures below could pass without the output having been touched at all.
    writeFile(output, "head:");
    service.script("api", kEchoPath, faults::answer(partial(std::nullopt)));
    ASSERT_TRUE(resume().success);
    EXPECT_EQ(readFile(output), "head:" + tail);

    // A body cut after some of its bytes went onto the output, and the
    // service's JSON error sent as partial content: the output is as it was.
    const struct {
        const char* what;
        Reply reply;
    } failures[] = {
        {"cut body", partial(100000)},
        {"JSON error as partial content", [] {
             // The error is dressed as partial content that starts at byte 5, so neither the
             // status nor the start of the range gives it away. The client has to recognise it by
             // its JSON content.
             Reply error = Reply::result(404, "file not found");
             error.status = 206;
             error.headers.emplace_back("Content-Range", "bytes 5-40/41");
             return error;
         }()},
    };
    for (const auto& f : failures) {
        // The restored 5 bytes are also the length the client must cut the file back to: after the
        // cut body, up to 100,000 more bytes may already have been appended.
        writeFile(output, "head:");
        service.script("api", kEchoPath, faults::answer(f.reply));
        EXPECT_FALSE(resume().success) << f.what;
        EXPECT_EQ(readFile(output), "head:") << f.what;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

// The service reports the size and SHA-256 of the part it received, and both are compared with the
// bytes expected. That checks a 300,000-byte upload exactly without holding on to its content.
TEST_F(RpcClient, UploadsStreamTheFileOrExactlyItsRange) {
    TempDir dir;
    const std::string file = dir.file("report.pdf");
    const std::string content = patternText(7, 300000);
    writeFile(file, content);

    // Ends are inclusive: 1000 to 250999 is 250,000 bytes, and 299999 to 299999 is the last byte
    // of 300,000. For an upload 0-0 means the whole file, unlike a download, where {0, 0} asks for
    // the first byte.
    const struct {
        const char* what;
        std::optional<std::pair<int64_t, int64_t>> range;
        std::string url;
        std::string expected;
    } cases[] = {
        {"whole file", std::nullopt, file, content},
        {"range 0-0 is the whole file", std::make_pair(0, 0), file, content},
        {"first 100 bytes", std::make_pair(0, 99), file, content.substr(0, 100)},
        {"inner range", std::make_pair(1000, 250999), file, content.substr(1000, 250000)},
        {"last byte", std::make_pair(299999, 299999), file, content.substr(299999, 1)},
        {"file URL", std::nullopt, "file://" + file, content},
    };
    for (const auto& c : cases) {
        service.clearRequests();
        const Outcome outcome = call({.path = kEchoPath,
                                      .method = "POST",
                                      .params = {{"fp", "f-1"}, {"name", "report"}},
                                      .range = c.range,
                                      .uploadFileUrl = c.url,
                                      .uploadFileName = "report.pdf",
                                      .uploadKey = "file"});
        ASSERT_TRUE(outcome.success) << c.what << ": " << outcome.text;
        const auto recorded = lastTo(kEchoPath);
        const auto* part = recorded.part("file");
        ASSERT_NE(part, nullptr) << c.what;
        EXPECT_EQ(part->filename, "report.pdf") << c.what;
        // The request names no content type for the file, so the client has to supply this one.
        EXPECT_EQ(part->contentType, "application/pdf") << c.what;
        EXPECT_EQ(part->size, c.expected.size()) << c.what;
        EXPECT_EQ(part->sha256, testservice::sha256Hex(c.expected)) << c.what;
        EXPECT_EQ(recorded.param("name"), "report") << c.what;
        // By default a POST's parameters travel beside the file in the body. The next test turns
        // on the option that moves them to the query.
        EXPECT_TRUE(recorded.query.empty()) << c.what;
        EXPECT_FALSE(recorded.header("Expect").has_value()) << c.what;
    }
}

TEST_F(RpcClient, ForcedUrlPayloadPutsParametersInTheQueryAndOnlyTheFileInTheBody) {
    TempDir dir;
    writeFile(dir.file("a.txt"), "hello");
    ASSERT_TRUE(call({.path = kEchoPath,
                      .method = "POST",
                      .params = {{"k", "v 1"}},
                      .uploadFileUrl = dir.file("a.txt"),
                      .uploadFileName = "a.txt",
                      .uploadKey = "upload",
                      .forcePayloadInUrl = true})
                    .success);
    const auto recorded = lastTo(kEchoPath);
    ASSERT_EQ(recorded.query.size(), 1u);
    // The space in "v 1" must come back as a space, so the value is encoded on its way into the
    // URL.
    EXPECT_EQ(recorded.query[0], std::make_pair(std::string("k"), std::string("v 1")));
    // One part means that the parameter was not also sent in the body.
    ASSERT_EQ(recorded.parts.size(), 1u);
    EXPECT_EQ(recorded.parts[0].name, "upload");
    EXPECT_EQ(recorded.parts[0].contentType, "text/plain");
    EXPECT_EQ(recorded.parts[0].bytes, "hello");
}

TEST_F(RpcClient, UploadsThatCannotBeReadFailLocallyAndSendNothing) {
    TempDir dir;
    writeFile(dir.file("small.bin"), std::string(100, 'a'));
    // The line of a file that cannot be attached ends with the error's code.
    const std::string cannotAttach = "<ZorvelHTTPClient> Construct upload body encount error ";
    const struct {
        const char* what;
        std::string url;
        std::optional<std::pair<int64_t, int64_t>> range;
        // The line expected in the log. Rows that leave it empty check the outcome and skip the
        // log.
        std::string line;
    } cases[] = {
        {"missing file", dir.file("absent.bin"), std::nullopt,
         cannotAttach + "cannot open the upload file: No such file or directory (2)"},
        {"a folder", dir.path(), std::nullopt, cannotAttach + "the upload file is not a regular file (22)"},
        {"range past the end", dir.file("small.bin"), std::make_pair(50, 100),
         "<ZorvelHTTPClient> Construct upload body read range (50, 100) error"},
        {"reversed range", dir.file("small.bin"), std::make_pair(60, 50), ""},
        {"negative start", dir.file("small.bin"), std::make_pair(-5, 10), ""},
        {"remote URL", "https://example.com/small.bin", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // A new logger for each row, so that a line logged by an earlier row cannot satisfy this
        // one.
        quenrak::test::ScopedCaptureLogger log;
        service.clearRequests();
        const Outcome outcome = call({.path = kEchoPath,
                                      .method = "POST",
                                      .range = c.range,
                                      .uploadFileUrl = c.url,
                                      .uploadFileName = "small.bin",
                                      .uploadKey = "file"});
        EXPECT_FALSE(outcome.success) << c.what;
        EXPECT_EQ(outcome.code, -999) << c.what;
        EXPECT_TRUE(outcome.onMain) << c.what;
        EXPECT_EQ(service.requestCount(), 0u) << c.what;
        if (!c.line.empty()) {
            // The lines are read after a flush, as logging may not have delivered them when the
            // outcome arrives.
            quenrak::test::CaptureLogger::flush();
            bool logged = false;
            // The whole message must be equal, so the wording, the range and the error code in it
            // are all pinned. For a file of 100 bytes the last valid position is 99, which is why
            // the range 50 to 100 is reported.
            for (const auto& line : log->lines()) logged = logged || line.message == c.line;
            EXPECT_TRUE(logged) << c.what;
        }
    }
}

TEST_F(RpcClient, InsecureOrForeignAddressesAreRefusedBeforeAnythingIsSent) {
    const struct {
        const char* what;
        std::string base;
        std::string path;
    } cases[] = {
        {"empty base", "", kEchoPath},
        {"not a URL", "api.example.com/mailapi", kEchoPath},
        {"plain http to a remote host", "http://mail.example.com/api", kEchoPath},
        {"another scheme", "ftp://127.0.0.1/api", kEchoPath},
        {"path naming another host", api(), "http://mail.example.com/steal"},
        {"network-path reference", api(), "//mail.example.com/steal"},
    };
    // One logger spans all the rows. Each request carries the token as a parameter, so the check
    // after the loop covers the message of every kind of refusal.
    ScopedCaptureLogger log;
    for (const auto& c : cases) {
        auto request = RecordingRequest::make({.path = c.path, .params = {{"accessToken", "tok-secret"}}});
        client->send(request, c.base, nullptr);
        ASSERT_TRUE(runUntilDone(request)) << c.what;
        EXPECT_EQ(request->outcome().code, -999) << c.what;
        EXPECT_EQ(request->outcomeCount(), 1u) << c.what;
    }
    // Not cleared between the rows, so 0 here speaks for all six addresses.
    EXPECT_EQ(service.requestCount(), 0u);
    CaptureLogger::flush();
    EXPECT_FALSE(log->contains("tok-secret"));

    // Loopback may use plain http; a local test environment lifts the rule
    // for every host. (0.0.0.0 is no loopback address, yet Linux connects it
    // to this machine, where the service listens.)
    const std::string port = std::to_string(service.port());
    // The base differs from the fixture's in the host name alone: the port is the same, and the
    // same service answers.
    EXPECT_TRUE(call({.path = kEchoPath}, "http://localhost:" + port + "/api").success);
    EXPECT_EQ(call({.path = kEchoPath}, "http://0.0.0.0:" + port + "/api").code, -999);
    client->setLocalTestEnvironment(true);
    const Outcome marked = call({.path = kEchoPath}, "http://0.0.0.0:" + port + "/api");
    EXPECT_TRUE(marked.success) << marked.code << " " << marked.text;
    client->setLocalTestEnvironment(false);
    EXPECT_EQ(call({.path = kEchoPath}, "http://0.0.0.0:" + port + "/api").code, -999);
}

TEST_F(RpcClient, LogsNameHostAndPathButNeverTheQuery) {
    ScopedCaptureLogger log;
    // The failure makes the client write its error lines too, so those are searched for secrets
    // along with the usual ones.
    service.script("api", kEchoPath, faults::status(500));
    ASSERT_FALSE(call({.path = std::string(kEchoPath) + "?inline=tok-in-path",
                       .params = {{"accesstoken", "tok-secret"}, {"sign", "sig-secret"}}})
                     .success);
    CaptureLogger::flush();
    // The spelling of the first word is part of the log text the client writes, and the match
    // depends on it. The path is followed directly by the cost, with no query between them.
    EXPECT_TRUE(log->contains("reuquest 127.0.0.1/api/v1/test/echo (cost "));
    EXPECT_FALSE(log->contains("tok-secret"));
    EXPECT_FALSE(log->contains("sig-secret"));
    EXPECT_FALSE(log->contains("tok-in-path"));

    // A path a web page supplied stays on its line, whatever it holds, in
    // the log and on the console.
    log->clear();
    testing::internal::CaptureStderr();
    // The path holds a real line feed and carriage return and is refused with -999. The console
    // must show them as the two characters backslash and n, and backslash and r, so that the text
    // after them cannot pass for a log line of its own.
    ASSERT_FALSE(call({.path = std::string(kEchoPath) + "\n[moduleName:Forged]\r?inline=tok-in-path"}).success);
    const std::string console = testing::internal::GetCapturedStderr();
    CaptureLogger::flush();
    EXPECT_FALSE(log->contains("tok-in-path"));
    EXPECT_NE(console.find("request 127.0.0.1/api/v1/test/echo\\n[moduleName:Forged]\\r error (-999, "),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("tok-in-path"), std::string::npos);
    for (const auto& line : log->lines()) {
        // Checked on every captured line rather than the one for this request, since the path may
        // appear in more than one message.
        EXPECT_EQ(line.message.find_first_of("\r\n"), std::string::npos) << line.message;
    }
}

TEST_F(RpcClient, CookiesFromTheJarAndTheServiceTravelWithLaterRequests) {
    // Cookie paths match by prefix: "/api" covers "/api/v1/test/echo", while "/elsewhere" does
    // not. The exact comparison below therefore also proves that the second cookie stayed behind.
    client->setCookie("127.0.0.1", "/api", "sid", "jar-1");
    client->setCookie("127.0.0.1", "/elsewhere", "other", "no");
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    EXPECT_EQ(lastTo(kEchoPath).header("Cookie"), "sid=jar-1");

    Reply withCookie = Reply::success();
    withCookie.headers.emplace_back("Set-Cookie", "srv=from-service; Path=/");
    service.script("api", kEchoPath, faults::answer(withCookie));
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    // The first call receives Set-Cookie and the second has to return it, so the header examined
    // is that of the second request.
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    const std::string cookies = lastTo(kEchoPath).header("Cookie").value_or("");
    // Each cookie is searched for by itself, as the test does not depend on their order in the
    // field.
    EXPECT_NE(cookies.find("sid=jar-1"), std::string::npos) << cookies;
    EXPECT_NE(cookies.find("srv=from-service"), std::string::npos) << cookies;

    // A request's own Cookie field (the file service's token) and the jar's
    // cookies travel in one Cookie field.
    for (const char* name : {"Cookie", "cookie"}) {
        ASSERT_TRUE(call({.path = kEchoPath, .headers = {{name, "at=tok"}}}).success);
        const auto values = lastTo(kEchoPath).headerValues("Cookie");
        ASSERT_EQ(values.size(), 1u) << name;
        EXPECT_NE(values[0].find("at=tok"), std::string::npos) << values[0];
        EXPECT_NE(values[0].find("sid=jar-1"), std::string::npos) << values[0];
        EXPECT_NE(values[0].find("srv=from-service"), std::string::npos) << values[0];
    }

    // Values that would forge jar lines are refused.
    client->setCookie("127.0.0.1", "/", "evil", "x\n127.0.0.1\tFALSE\t/\tFALSE\t0\tforged\t1");
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    // The field still exists at this point, since the cookies set earlier match the path, so the
    // optional can be dereferenced.
    EXPECT_EQ(lastTo(kEchoPath).header("Cookie")->find("forged"), std::string::npos);
}

TEST_F(RpcClient, RedirectsKeepATokenAtTheOriginItWasSentTo) {
    // Another server on another loopback port, which records whatever
    // reaches it.
    testservice::TestService other;
    // This assertion comes first because the redirect targets below are built from the port the
    // second server was given.
    ASSERT_TRUE(other.start().ok);
    const std::string port = std::to_string(service.port());
    const std::string otherPort = std::to_string(other.port());
    const std::string echo = std::string("/api/") + kEchoPath;
    // Three shapes tell the rule apart: a token in the Cookie field, a token in the form, and a
    // form with no token. All three go to the same path, which answers with the redirect under
    // test.
    const RequestShape withCookie{.path = "v1/test/moved", .headers = {{"Cookie", "at=tok"}}};
    const RequestShape withTokenForm{.path = "v1/test/moved", .method = "POST", .params = {{"accessToken", "tok"}}};
    const RequestShape withoutToken{.path = "v1/test/moved", .method = "POST", .params = {{"folder", "inbox"}}};
    const struct {
        const char* what;
        int status;
        std::string location;
        RequestShape shape;
        bool followed;
    } cases[] = {
        {"same origin, cookie", 302, echo, withCookie, true},
        {"same origin, form re-posted", 307, echo, withTokenForm, true},
        {"other port, 301", 301, "http://127.0.0.1:" + otherPort + echo, withTokenForm, false},
        {"other port, 302", 302, "http://127.0.0.1:" + otherPort + echo, withCookie, false},
        {"other port, 303", 303, "http://127.0.0.1:" + otherPort + echo, withTokenForm, false},
        {"other port, 307", 307, "http://127.0.0.1:" + otherPort + echo, withTokenForm, false},
        {"other port, 308", 308, "http://127.0.0.1:" + otherPort + echo, withTokenForm, false},
        {"other host name", 307, "http://localhost:" + port + echo, withTokenForm, false},
        {"other scheme", 302, "https://127.0.0.1:" + port + echo, withCookie, false},
        {"no token: other host name", 307, "http://localhost:" + port + echo, withoutToken, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.clearRequests();
        other.clearRequests();
        // Status and Location vary by row. A 307 keeps the method and the body, so the same-origin
        // row for it covers a form that is sent a second time.
        Reply moved = Reply::text(c.status, "", "text/plain");
        moved.headers.emplace_back("Location", c.location);
        service.script("api", "v1/test/moved", faults::answer(moved));
        const Outcome outcome = call(c.shape);
        EXPECT_EQ(outcome.success, c.followed) << outcome.code << " " << outcome.text;
        // True for followed rows as well, since those lead back to the first service. A request
        // that reached the other server would count even if the client then reported a failure.
        EXPECT_EQ(other.requestCount(), 0u);
        EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), c.followed ? 1u : 0u);
        if (!c.followed) {
            // A redirect that is not followed ends the request with the redirect's own status, and
            // the message says why.
            EXPECT_EQ(outcome.code, c.status);
            EXPECT_NE(outcome.text.find("not followed"), std::string::npos) << outcome.text;
        }
    }
    other.stop();
}

TEST_F(RpcClient, ProgressArrivesOnMainBeforeTheOutcome) {
    TempDir dir;
    // 3 << 20 is 3,145,728 bytes, large enough to give the transfer something to report on the
    // way.
    const std::string content = patternText(0, 3 << 20);
    writeFile(dir.file("big.bin"), content);
    auto upload = send({.path = kEchoPath,
                        .method = "POST",
                        .uploadFileUrl = dir.file("big.bin"),
                        .uploadFileName = "big.bin",
                        .uploadKey = "file"});
    ASSERT_TRUE(runUntilDone(upload));
    ASSERT_TRUE(upload->outcome().success);
    service.script("api", kEchoPath, faults::answer(Reply::text(200, content, "application/octet-stream")));
    auto download = send({.path = kEchoPath, .binary = true});
    ASSERT_TRUE(runUntilDone(download));

    for (const auto& [request, isUpload] : {std::make_pair(upload, true), std::make_pair(download, false)}) {
        int64_t last = 0;
        int64_t total = 0;
        for (const auto& p : request->progress()) {
            // These two checks come before the direction is filtered, so they hold for reports of
            // both directions.
            EXPECT_TRUE(p.onMain);
            EXPECT_FALSE(p.afterOutcome);
            if (p.upload != isUpload) continue;
            // Starting from 0 and strictly rising, so a repeated count or a report of no bytes in
            // the measured direction fails.
            EXPECT_GT(p.bytes, last);
            last = p.bytes;
            total = p.total;
        }
        // At least the content's size and not exactly that: an upload's body also contains the
        // multipart framing around the file. The last report must still equal its own total, so
        // the transfer is seen to finish.
        EXPECT_GE(last, static_cast<int64_t>(content.size())) << isUpload;
        EXPECT_EQ(last, total) << isUpload;
    }
}

// A short form request brings its upload progress with its outcome: "main"
// runs one task for it rather than one for the progress and one for the
// answer. A round whose request took longer than the progress interval
// proves nothing and is tried again.
TEST_F(RpcClient, AShortRequestBringsItsProgressWithItsOutcomeInOneTask) {
    using namespace std::chrono_literals;
    using zorvel::platform::MainLoop;
    // Three rounds that prove something are enough, and 20 attempts are the most a slow machine
    // gets.
    int conclusive = 0;
    for (int round = 0; round < 20 && conclusive < 3; ++round) {
        auto request = send({.path = kEchoPath, .method = "POST", .params = {{"folderId", "inbox"}}});
        // "main" does not run during the sleep, so what the client posts piles up. If the request
        // has ended by then, a single run of the loop shows how many tasks it took.
        std::this_thread::sleep_for(60ms);
        const size_t tasks = MainLoop::instance()->runUntilIdle();
        if (!request->done()) {
            // The request is finished before the next round, so its leftover tasks are not counted
            // there.
            ASSERT_TRUE(runUntilDone(request));
            continue;
        }
        ++conclusive;
        ASSERT_TRUE(request->outcome().success);
        ASSERT_FALSE(request->progress().empty());
        for (const auto& p : request->progress()) EXPECT_FALSE(p.afterOutcome);
        // The request has both progress and an outcome at this point, so a count of 1 means they
        // shared a task. The check on the order still wants the progress first.
        EXPECT_EQ(tasks, 1u) << "round " << round;
    }
    // Without this the test would pass when every round was thrown away.
    EXPECT_GT(conclusive, 0) << "no request ended within the progress interval";
}

// Progress held back while a transfer is young still comes while the
// answer is held, not only with it.
TEST_F(RpcClient, HeldProgressComesWhileTheAnswerIsHeld) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    using zorvel::platform::MainLoop;
    service.script("api", kEchoPath, faults::delay(2s));
    const auto sentAt = Clock::now();
    auto request = send({.path = kEchoPath, .method = "POST", .params = {{"folderId", "inbox"}}});
    // Also stops on the outcome, so a client that held the progress back until the answer fails at
    // the next line instead of waiting out the 5 seconds.
    ASSERT_TRUE(MainLoop::instance()->runUntil([&] { return !request->progress().empty() || request->done(); }, 5s));
    EXPECT_FALSE(request->done());
    // Soon after the interval it was held for, long before the answer.
    EXPECT_LT(Clock::now() - sentAt, 700ms);
    ASSERT_TRUE(runUntilDone(request, 10s));
    EXPECT_TRUE(request->outcome().success);
}

// A GET of the echo path that notes, in a log shared with others, when its
// answer came; one may throw from its answer.
class OrderedRequest final : public zorvel_gen::RpcRequest {
public:
    // The list is kept by reference and has to outlive the request. It has no lock, so the
    // requests sharing it rely on their answers coming on one thread.
    OrderedRequest(int id, std::vector<int>& ended, bool throws) : id_(id), ended_(ended), throws_(throws) {}
    void setCancelable(const std::shared_ptr<zorvel_gen::RpcCancelable>&) override {}
    std::string getPath() override { return kEchoPath; }
    std::unordered_map<std::string, std::string> getParam() override { return {}; }
    std::string getServiceHost() override { return "api"; }
    std::string getHttpMethod() override { return "GET"; }
    std::unordered_map<std::string, std::string> getHttpHeader() override { return {}; }
    std::shared_ptr<zorvel_gen::FileRange> getFileRange() override { return nullptr; }
    std::string getUploadFileUrl() override { return ""; }
    std::string getUploadFileName() override { return ""; }
    std::string getUploadKey() override { return ""; }
    std::string getOutputPath() override { return ""; }
    bool isBinaryResponse() override { return false; }
    bool isForcePayloadInUrlParam() override { return false; }
    bool isTransparentRequest() override { return false; }
    int64_t timeout() override { return 0; }
    void OnSuccess(const std::string&) override { end(); }
    void OnFailure(int32_t code, const std::string&) override {
        // Stored before end(), which may throw, so the code of a throwing request can still be
        // checked.
        codes.push_back(code);
        end();
    }
    void OnUpprogress(int64_t, int64_t) override {}
    void OnDownprogress(int64_t, int64_t) override {}
    std::vector<int32_t> codes;

private:
    void end() {
        // The id is noted before the throw, so the throwing request keeps its place in the order.
        ended_.push_back(id_);
        if (throws_) throw std::runtime_error("a handler that throws");
    }
    const int id_;
    std::vector<int>& ended_;
    const bool throws_;
};

// Outcomes that end in one pass of the network thread (here: a client that
// goes away with one request running and three waiting) reach "main" in one
// task, in the order they ended; a handler that throws costs the requests
// after it nothing.
TEST_F(RpcClient, OutcomesEndedTogetherReachMainInOneTaskInOrder) {
    using namespace std::chrono_literals;
    // The delay keeps the first request in its one slot while the others queue, so all four are
    // unfinished when the client goes away.
    service.script("api", kEchoPath, faults::delay(2s));
    client->setCocurrentOperationCount(1);
    std::vector<int> ended;
    std::vector<std::shared_ptr<OrderedRequest>> requests;
    for (int id = 1; id <= 4; ++id) {
        // The second request throws, which leaves two after it whose outcomes must still arrive.
        requests.push_back(std::make_shared<OrderedRequest>(id, ended, id == 2));
        client->send(requests.back(), api(), nullptr);
    }
    // Destroying the client ends the requests with -4. Their outcomes reach "main" afterwards, so
    // that task must not depend on the client still being there.
    client.reset();
    EXPECT_EQ(zorvel::platform::MainLoop::instance()->runUntilIdle(), 1u);
    EXPECT_EQ(ended, (std::vector<int>{1, 2, 3, 4}));
    // One code in each list also rules out a second outcome for the request that threw.
    for (const auto& request : requests) EXPECT_EQ(request->codes, std::vector<int32_t>{-4});
}

class RecordingMonitor final : public zorvel::platform::RpcNetworkMonitor {
public:
    void trackCostWithModule(const std::string& module, const std::string& point, double cost,
                             const std::string& dimension) override {
        // The duration varies between runs, so it goes into a list of its own and the line stays
        // comparable as a whole.
        lines.push_back("cost " + module + " " + point + " " + dimension);
        costs.push_back(cost);
    }
    void trackFailWithModule(const std::string& module, const std::string& point, const std::string& code,
                             const std::string& message) override {
        lines.push_back("fail " + module + " " + point + " " + code + " " + message);
    }
    std::vector<std::string> lines;
    std::vector<double> costs;
};

TEST_F(RpcClient, AnAttachedMonitorHearsCostsAndFailures) {
    // The service's host is 127.0.0.1. When both the prefix "127." and the domain "0.0.1" fit it,
    // the dimension is "By Vemb"; when the domain alone fits, "By Host"; with neither, "By IP".
    const struct {
        const char* prefix;
        const char* domain;
        const char* dimension;
    } dimensions[] = {
        {"127.", "0.0.1", "By Vemb"},
        {"gw-", "0.0.1", "By Host"},
        {"gw-", "example.com", "By IP"},
        {"", "", "By IP"},
    };
    for (const auto& d : dimensions) {
        // A new monitor for each row, so one line means one report for this call and none from an
        // earlier one.
        auto monitor = std::make_shared<RecordingMonitor>();
        client->setMonitor(monitor, d.prefix, d.domain);
        ASSERT_TRUE(call({.path = kEchoPath}).success);
        ASSERT_EQ(monitor->lines.size(), 1u) << d.dimension;
        // The path is reported as the request gave it, with a leading slash and without the "/api"
        // of the base address.
        EXPECT_EQ(monitor->lines[0], std::string("cost ZorvelSDK.RPC /v1/test/echo ") + d.dimension);
        EXPECT_GE(monitor->costs[0], 0.0);
    }
    auto monitor = std::make_shared<RecordingMonitor>();
    client->setMonitor(monitor, "", "");
    service.script("api", kEchoPath, faults::empty200());
    ASSERT_FALSE(call({.path = kEchoPath}).success);
    // A failed request reports its failure and no cost, hence a single line.
    ASSERT_EQ(monitor->lines.size(), 1u);
    EXPECT_EQ(monitor->lines[0], "fail ZorvelSDK.RPC /v1/test/echo -2 Response data format invalid");

    client->setMonitor(nullptr, "", "");
    ASSERT_TRUE(call({.path = kEchoPath}).success);
    // The count stays at 1 after a request that succeeded, so the detached monitor heard nothing
    // of it.
    EXPECT_EQ(monitor->lines.size(), 1u);
}

// A forward HTTP proxy that carries nothing on: it answers every request
// with one JSON reply of its own and keeps the request lines it was sent.
class AnsweringProxy {
public:
    // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
    // reads it back. If a step fails, the thread is not started and the port stays 0.
    AnsweringProxy() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown makes the blocked accept fail, which ends the loop in serve(). The thread is
    // joined before the descriptor is closed, so serve() does not call accept on a closed or
    // reused number.
    ~AnsweringProxy() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requestLines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // Takes one connection at a time until accept fails. The head is read up to its blank line,
    // which may take several reads; if the peer closes early, what arrived so far is still
    // recorded.
    void serve() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0) break;
                head.append(buffer, static_cast<size_t>(got));
            }
            {
                std::lock_guard lock(mutex_);
                // Under the lock because the test reads the lines from its own thread. The line is
                // stored before the reply is sent, so a test that has seen the outcome finds it
                // here.
                lines_.push_back(head.substr(0, head.find("\r\n")));
            }
            // The word "gateway" in the body is what the test looks for to tell this answer from
            // the service's. "Connection: close" makes the next request open a new connection,
            // which the accept loop expects.
            const std::string body = R"({"via":"gateway"})";
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Names the same proxy for whatever URL it is asked about and notes the URLs. An empty name sends
// the request straight to the service, as the second row of the test below shows.
class NamedGateway final : public zorvel::platform::RpcProxy {
public:
    explicit NamedGateway(std::string proxy) : proxy_(std::move(proxy)) {}
    std::string proxyFor(const std::string& url) override {
        asked.push_back(url);
        return proxy_;
    }
    std::vector<std::string> asked;

private:
    const std::string proxy_;
};

TEST_F(RpcClient, AnAttachedGatewayCarriesRequestsThroughTheProxyItNames) {
    AnsweringProxy proxy;
    const std::string target = api() + "/" + kEchoPath;
    EXPECT_FALSE(client->vembMode());
    const struct {
        const char* name;
        bool attach;
        bool throughProxy;  // else the service itself answers
    } cases[] = {
        {"a gateway naming a proxy", true, true},
        {"a gateway naming none", true, false},
        {"the gateway detached", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NamedGateway> gateway;
        if (c.attach) gateway = std::make_shared<NamedGateway>(c.throughProxy ? proxy.address() : "");
        // A null pointer detaches the gateway. vembMode() follows whether one is attached, not
        // whether it names a proxy, so it is true in the second row as well.
        client->setRpcProxy(gateway);
        EXPECT_EQ(client->vembMode(), c.attach);
        // Neither the proxy's lines nor the service's records are cleared between rows, so the
        // checks compare with the counts taken here.
        const size_t proxiedBefore = proxy.requestLines().size();
        const size_t directBefore = service.requestsTo("api", kEchoPath).size();
        const Outcome outcome = call({.path = kEchoPath});
        ASSERT_TRUE(outcome.success) << outcome.text;
        // The gateway is asked once for the request and gets the full address, not just the host.
        if (gateway) EXPECT_EQ(gateway->asked, std::vector<std::string>{target});
        const std::vector<std::string> lines = proxy.requestLines();
        if (c.throughProxy) {
            EXPECT_NE(outcome.text.find("gateway"), std::string::npos) << outcome.text;
            ASSERT_EQ(lines.size(), proxiedBefore + 1);
            // A plain http request to a proxy carries the whole URL in its request line, where a
            // direct one would carry just the path.
            EXPECT_EQ(lines.back(), "GET " + target + " HTTP/1.1");
            EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), directBefore);
        } else {
            EXPECT_EQ(outcome.text.find("gateway"), std::string::npos) << outcome.text;
            EXPECT_EQ(lines.size(), proxiedBefore);
            EXPECT_EQ(service.requestsTo("api", kEchoPath).size(), directBefore + 1);
        }
    }
}

TEST_F(RpcClient, ARequestCarriesNothingOfTheOneBeforeIt) {
    // One at a time, so that each bare request runs on the handle the
    // request before it used.
    client->setCocurrentOperationCount(1);
    TempDir dir;
    // 4096 bytes, well beyond the range 10 to 99 that the upload row reads from it.
    writeFile(dir.file("up.bin"), patternText(0, 4096));
    const std::string output = dir.file("down.bin");
    const struct {
        const char* what;
        RequestShape shape;
        std::optional<FaultScript> script;
    } before[] = {
        {"form with own fields and cookie",
         {.path = kEchoPath,
          .method = "POST",
          .params = {{"accessToken", "tok"}, {"folder", "inbox"}},
          .headers = {{"X-Trace", "t-1"}, {"Content-Type", "text/plain"}, {"Cookie", "at=tok"}}},
         std::nullopt},
        {"put", {.path = kEchoPath, .method = "PUT", .params = {{"a", "1"}}}, std::nullopt},
        {"delete", {.path = kEchoPath, .method = "DELETE"}, std::nullopt},
        {"ranged upload",
         {.path = kEchoPath,
          .method = "POST",
          .range = std::make_pair(10, 99),
          .uploadFileUrl = dir.file("up.bin"),
          .uploadFileName = "up.bin",
          .uploadKey = "file"},
         std::nullopt},
        {"resumed download to a file",
         {.path = kEchoPath, .range = std::make_pair(5, 8), .outputPath = output, .binary = true},
         faults::answer(Reply::text(206, "tail", "application/octet-stream"))},
        {"short timeout", {.path = kEchoPath, .timeout = 1}, std::nullopt},
        // Its "no body" must not turn the next request's POST into a HEAD.
        {"head", {.path = kEchoPath, .method = "HEAD", .transparent = true}, std::nullopt},
    };
    for (const auto& b : before) {
        SCOPED_TRACE(b.what);
        // Each row starts from the same 5 bytes, which the resumed download continues at byte 5.
        // The last check of the round relies on this.
        writeFile(output, "head:");
        if (b.script) service.script("api", kEchoPath, *b.script);
        ASSERT_TRUE(call(b.shape).success);
        // The records of the row's own request go, so lastTo() below can find nothing but the two
        // requests that follow it.
        service.clearRequests();
        // Slower than the short timeout before it allowed.
        if (b.shape.timeout == 1) service.script("api", kEchoPath, faults::delay(std::chrono::milliseconds(1500)));
        // A plain form POST first, on the handle the request before used,
        // then a bare GET on the handle the POST used.
        const Outcome form = call({.path = kEchoPath, .method = "POST", .params = {{"n", "1"}}});
        ASSERT_TRUE(form.success) << form.code << " " << form.text;
        const auto posted = lastTo(kEchoPath);
        EXPECT_EQ(posted.method, "POST");
        // The exact body shows that no parameter or file part of the row before was sent again.
        EXPECT_EQ(posted.body.value_or(""), "n=1");
        EXPECT_TRUE(posted.parts.empty());
        EXPECT_TRUE(posted.query.empty());
        // Content-Type is missing from this list because a form sends one of its own. The list for
        // the bare GET below includes it.
        for (const char* field : {"X-Trace", "Cookie", "Range", "Content-Range"}) {
            EXPECT_FALSE(posted.header(field).has_value()) << field;
        }
        service.clearRequests();
        const Outcome bare = call({.path = kEchoPath});
        ASSERT_TRUE(bare.success) << bare.code << " " << bare.text;
        // A body in the reply proves that it was read, so a "no body" setting left by the HEAD row
        // would be caught here too.
        EXPECT_NE(bare.text.find("echo"), std::string::npos) << bare.text;
        const auto recorded = lastTo(kEchoPath);
        EXPECT_EQ(recorded.method, "GET");
        EXPECT_EQ(recorded.bodySize, 0u);
        EXPECT_TRUE(recorded.form.empty());
        EXPECT_TRUE(recorded.parts.empty());
        EXPECT_TRUE(recorded.query.empty());
        for (const char* field : {"X-Trace", "Content-Type", "Cookie", "Range", "Content-Range"}) {
            EXPECT_FALSE(recorded.header(field).has_value()) << field;
        }
        // The resumed download is the one row with a script, and it leaves "head:tail". Neither of
        // the two requests after it may write to that output again.
        EXPECT_EQ(readFile(output), b.script ? "head:tail" : "head:");
    }
}

TEST_F(RpcClient, ConnectionsAreReused) {
    // Connections opened before this point, such as by the fixture, are left out of the count.
    service.resetStats();
    // Each call waits for its outcome before the next is sent, so one connection is enough for all
    // 20 if it is kept open.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(call({.path = kEchoPath}).success);
    EXPECT_EQ(service.trafficStats().connectionsOpened, 1u);
}

}  // namespace
}  // namespace quenrak::test
