// What each drive request puts on the wire, serialised the way the RPC
// client does it (parameters of their own, header fields, the "data" text,
// the upload's part name and range), and how the answers are read.
#include "netdisk/requests/cfile_requests.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "driver/rpc/api_definition.h"
#include "driver/rpc/http_serializer.h"
#include "driver/rpc/rpc_http_request.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds drive requests, runs them through the client's own serializer without sending anything,
// and compares the outcome with literal expectations. serialize() gathers the result in a Wire:
// the endpoint definition, the parameters, the header fields, the data parsed back to JSON, the
// upload name and the file range. The request tests loop over tables of cases and look only at
// that Wire. The response tests go the other way: parse() turns a literal answer into JSON, a
// response object is built from it, and its fields are checked, above all for values that are
// absent, null or of the wrong kind. No state is shared between tests.
struct Wire {
    const wan::ApiDefinition* definition = nullptr;
    std::unordered_map<std::string, std::string> params;
    std::unordered_map<std::string, std::string> headers;
    json11::Json data;
    std::string uploadName;
    std::shared_ptr<zorvel_gen::FileRange> range;
};

// Looks up the endpoint by the request's name, lets the request write itself into a serializer
// bound to a fresh HTTP request, then copies out what that HTTP request holds. An unknown name
// fails the test and leaves a Wire whose definition is null, so a caller has to check that before
// following the pointer.
Wire serialize(const std::shared_ptr<wan::ApiBaseRequest>& request) {
    Wire wire;
    wire.definition = wan::ApiDefinition::Find(request->name());
    EXPECT_NE(wire.definition, nullptr) << request->name();
    if (!wire.definition) return wire;
    auto http = std::make_shared<wan::RPCHttpRequest>(request, wire.definition);
    // The serializer gets a bare pointer to the HTTP request, so `http` has to live at least as
    // long. Being declared first, it is destroyed after the serializer.
    auto serializer = std::make_shared<wan::HttpSerializer>(http.get(), wire.definition);
    request->serialize(serializer);
    // Comes after the request has written its fields and before anything is read back from `http`.
    serializer->finish();
    wire.params = http->getParams();
    wire.headers = http->getHttpHeader();
    std::string error;
    // The parse error is dropped on purpose of the comparison: text that is not JSON gives a null
    // value, which equals none of the expected objects. The index operator adds an empty entry
    // when the data key is absent, which parses to null as well.
    wire.data = json11::Json::parse(wire.params[wire.definition->dataKey], error);
    wire.uploadName = http->getUploadFileName();
    wire.range = http->getFileRange();
    return wire;
}

// Drops the parse error, so a slip in one of the literals below would show up as a null answer
// with every field at its default, not as a parse failure.
json11::Json parse(const std::string& text) {
    std::string error;
    return json11::Json::parse(text, error);
}

// The user object expected from requests that are given no user: a mime type and no "emailAddr".
// Requests that take a user are compared with `userJson` instead.
const json11::Json kOwnUser = json11::Json::object{{"mimeType", "quenrak_mt_netdisk"}};

// Table test over the endpoints. Several requests appear twice, once with an optional argument
// empty and once with it filled, to pin down which fields are left out and which are sent empty.
TEST(CFileRequests, EachRequestSendsItsEndpointParametersAndData) {
    auto user = std::make_shared<wan::MtUser>("ana@example.com", "quenrak_mt_tempfilespace");
    const json11::Json userJson =
        json11::Json::object{{"mimeType", "quenrak_mt_tempfilespace"}, {"emailAddr", "ana@example.com"}};
    struct Case {
        std::shared_ptr<wan::ApiBaseRequest> request;
        const char* path;
        const char* method;
        const char* service;
        // Parameters besides "fp" and the data key, and the exact "data".
        std::map<std::string, std::string> params;
        // Compared as JSON, so the order of keys does not matter, but a member that is null
        // differs from one that is absent: "shareObject" must be sent as null when no object is
        // given.
        json11::Json data;
    };
    // Pairs worth reading together: the move is given bo's address yet sends no "destUser", while
    // the copy does. An empty parent folder becomes "/#user/", whereas an empty change key or tag
    // id is left out. A download sends "appouterid" even when it is empty, but "owner" only when
    // there is one.
    const std::vector<Case> cases = {
        {std::make_shared<wan::ApiCopyMoveFilesRequest>("p1", std::vector<std::string>{"a", "b"}, "D", "bo@example.com",
                                                        true, false),
         "v2/cj/MMS2/NetDiskCopyMove",
         "POST",
         "api",
         {{"accessTarget", "p1"}},
         json11::Json::object{{"user", kOwnUser},
                              {"isCopy", false},
                              {"destParentDirItemId", "D"},
                              {"itemIdList", json11::Json::array{"a", "b"}},
                              {"autoRename", true}}},
        {std::make_shared<wan::ApiCopyMoveFilesRequest>("", std::vector<std::string>{"a"}, "D", "bo@example.com", false,
                                                        true),
         "v2/cj/MMS2/NetDiskCopyMove",
         "POST",
         "api",
         {},
         json11::Json::object{
             {"user", kOwnUser},
             {"isCopy", true},
             {"destParentDirItemId", "D"},
             {"itemIdList", json11::Json::array{"a"}},
             {"autoRename", false},
             {"destUser", json11::Json::object{{"mimeType", "quenrak_mt_netdisk"}, {"emailAddr", "bo@example.com"}}}}},
        {std::make_shared<wan::ApiCreateDirRequest>("", "New", "P"),
         "v2/cj/MMS2/NetDiskCreateDir",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", kOwnUser}, {"dirName", "New"}, {"parentDirItemId", "P"}}},
        {std::make_shared<wan::ApiCreateFileRequest>("", "FI", "a.txt", "P", true, user),
         "v2/cj/MMS2/NetDiskCreateFile",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", userJson},
                              {"parentDirItemId", "P"},
                              {"fileName", "a.txt"},
                              {"fileInfo", "FI"},
                              {"autoRename", true}}},
        {std::make_shared<wan::ApiGetPartitionInfoRequest>("dom"),
         "v2/cj/MMS2/GetAccountInfo",
         "POST",
         "api",
         {{"accessTarget", "dom"}},
         json11::Json::object{{"user", kOwnUser}}},
        {std::make_shared<wan::ApiGetPartitionPermissionRequest>("dom"),
         "v1/netdisk/accesstargetoperationpermission",
         "GET",
         "api",
         {{"accessTarget", "dom"}},
         json11::Json::object{{"user", kOwnUser}}},
        {std::make_shared<wan::ApiListFilesRequest>("", "", "", 50, 50, user),
         "v1/netdisk/listChildrenByChangeKey",
         "POST",
         "api",
         {},
         json11::Json::object{
             {"user", userJson}, {"listWhat", "both"}, {"parentDirItemId", "/#user/"}, {"offset", 50}, {"count", 50}}},
        {std::make_shared<wan::ApiListFilesRequest>("", "K1", "F", 0, 50, user),
         "v1/netdisk/listChildrenByChangeKey",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", userJson},
                              {"listWhat", "both"},
                              {"changedKey", "K1"},
                              {"parentDirItemId", "F"},
                              {"offset", 0},
                              {"count", 50}}},
        {std::make_shared<wan::ApiNetDiskListByTagIdRequest>("", "", user, 0, 50),
         "v2/cj/MMS2/NetDiskListByTagId",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", userJson}, {"offset", 0}, {"count", 50}}},
        {std::make_shared<wan::ApiNetDiskListByTagIdRequest>("", "10", user, 0, 50),
         "v2/cj/MMS2/NetDiskListByTagId",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", userJson}, {"tagId", "10"}, {"offset", 0}, {"count", 50}}},
        {std::make_shared<wan::ApiRemoveFileRequest>("", "I"),
         "v2/cj/MMS2/NetDiskRemoveItem",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", kOwnUser}, {"itemId", "I"}}},
        {std::make_shared<wan::ApiSearchFileRequest>("", "rep", 0, 50),
         "v2/cj/MMS2/NetDiskSearch",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", kOwnUser}, {"keyword", "rep"}, {"offset", 0}, {"count", 50}}},
        {std::make_shared<wan::ApiUpdateFileRequest>("", "I", "b.txt"),
         "v2/cj/MMS2/NetDiskUpdateItem",
         "POST",
         "api",
         {},
         json11::Json::object{{"user", kOwnUser}, {"itemId", "I"}, {"name", "b.txt"}}},
        {std::make_shared<wan::ApiCancelShareToRequest>("", nullptr, std::vector<std::string>{"bo@example.com"}, user),
         "v2/cj/MMS2/CancelShareTo",
         "POST",
         "api",
         {},
         json11::Json::object{
             {"user", userJson}, {"shareObject", nullptr}, {"userList", json11::Json::array{"bo@example.com"}}}},
        {std::make_shared<wan::ApiDownloadFileRequest>("/tmp/x", "I", "", 0, 524288, "", "1"),
         "v1/openfile/download",
         "GET",
         "content",
         {{"mt", "1"}, {"itemid", "I"}, {"appouterid", ""}},
         json11::Json::object{}},
        {std::make_shared<wan::ApiDownloadFileRequest>("/tmp/x", "I", "dom", 0, 0, "app", "1"),
         "v1/openfile/download",
         "GET",
         "content",
         {{"mt", "1"}, {"itemid", "I"}, {"appouterid", "app"}, {"owner", "dom"}},
         json11::Json::object{}},
        {std::make_shared<wan::ApiPreUploadFileRequest>(1300000, "1", ""),
         "v1/openfile/precreate",
         "GET",
         "content",
         {{"mt", "1"}, {"size", "1300000"}},
         json11::Json::object{}},
    };
    for (const auto& c : cases) {
        // Some requests occur more than once under the same name, so the expected data is added to
        // tell the failing case.
        SCOPED_TRACE(c.request->name() + " " + c.data.dump());
        const Wire wire = serialize(c.request);
        // A fatal check, since the lines below follow the pointer. It ends the whole test, so
        // later cases are not run after an unknown endpoint.
        ASSERT_TRUE(wire.definition);
        EXPECT_EQ(wire.definition->path, c.path);
        EXPECT_EQ(wire.definition->method, c.method);
        EXPECT_EQ(wire.definition->service, c.service);
        // "fp" carries the request's own id. The id differs from what a table could hold, so it is
        // taken from the request, and the next check rules out that two empty strings match.
        EXPECT_EQ(wire.params.at("fp"), c.request->requestId);
        EXPECT_FALSE(c.request->requestId.empty());
        EXPECT_EQ(wire.data, c.data);
        // The full set of parameters is compared, so one too many fails as well as one missing.
        // "fp" and the data text are filled in from the request and the wire because both were
        // already checked above.
        auto expected = c.params;
        expected["fp"] = c.request->requestId;
        expected[wire.definition->dataKey] = wire.params.at(wire.definition->dataKey);
        // Copied into an ordered map to have the same type as `expected`, which the comparison
        // needs.
        const std::map<std::string, std::string> sent(wire.params.begin(), wire.params.end());
        EXPECT_EQ(sent, expected);
    }
}

// The range of a download is given as offset and length but sent as first and last byte, both
// inclusive. Offset 524288 with length 524288 therefore ends at 524288 + 524288 - 1 = 1048575.
TEST(CFileRequests, ADownloadAsksItsRangeInAHeader) {
    // The client is handed the same range: an open one ends below its start.
    struct Case {
        int64_t offset, length;
        const char* header;
        int64_t start, end;
    };
    // Length 0 means up to the end of the file: the header stops after the dash and the range's
    // end is -1, whatever the offset.
    for (const Case& c : {Case{0, 524288, "bytes=0-524287", 0, 524287},
                          Case{524288, 524288, "bytes=524288-1048575", 524288, 1048575},
                          Case{0, 0, "bytes=0-", 0, -1}, Case{1048576, 0, "bytes=1048576-", 1048576, -1}}) {
        auto request = std::make_shared<wan::ApiDownloadFileRequest>("/tmp/out", "I", "", c.offset, c.length, "", "1");
        const Wire wire = serialize(request);
        EXPECT_EQ(wire.headers.at("Range"), c.header);
        // The range must travel as a header field only, not as a parameter too.
        EXPECT_EQ(wire.params.count("Range"), 0u);
        ASSERT_TRUE(wire.range) << c.header;
        EXPECT_EQ(wire.range->start(), c.start) << c.header;
        EXPECT_EQ(wire.range->end(), c.end) << c.header;
        // Compares the text of two C strings; a plain equality check would compare their
        // addresses.
        EXPECT_STREQ(request->outputPath(), "/tmp/out");
        EXPECT_TRUE(wire.definition->binaryResponse);
    }
}

// An upload chunk names its bytes in the "NDPartition" header unless it covers the whole file, in
// which case neither the header nor a file range is present. Unlike the requests in the table
// test, it sends no "fp".
TEST(CFileRequests, AChunkCarriesItsRangeOnlyWhenPartOfTheFileAndNoFp) {
    quenrak::test::TempDir dir;
    const std::string path = dir.file("big.bin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a request looks at its size.
    std::ofstream(path) << std::string(1300000, 'x');
    struct Case {
        int64_t offset, length;
        std::optional<std::string> partition;
    };
    // The file has 1300000 bytes. The third chunk would reach 1048576 + 524288 = 1572864, so its
    // last byte is cut to 1299999. A length of 2000000 from offset 0 is cut in the same way and
    // then counts as the whole file.
    const Case cases[] = {
        {0, 524288, "bytes=0-524287"},
        {524288, 524288, "bytes=524288-1048575"},
        {1048576, 524288, "bytes=1048576-1299999"},
        {0, 1300000, std::nullopt},
        {0, 2000000, std::nullopt},
    };
    for (const auto& c : cases) {
        auto request = std::make_shared<wan::ApiUploadFileRequest>("U", "file://" + path, "", c.offset, c.length, "");
        const Wire wire = serialize(request);
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(wire.params.count("fp"), 0u);
        EXPECT_EQ(wire.params.at("uploadid"), "U");
        EXPECT_EQ(wire.params.at("filename"), "big.bin");
        EXPECT_EQ(wire.params.count("appouterid"), 0u);
        // The text itself is checked here, not the parsed value: an upload with nothing to say
        // still sends an empty object.
        EXPECT_EQ(wire.params.at("data"), "{}");
        EXPECT_EQ(wire.uploadName, "big.bin");
        EXPECT_TRUE(wire.definition->forcePayloadInUrlParam);
        EXPECT_EQ(wire.definition->uploadKey, "attachment");
        if (c.partition) {
            EXPECT_EQ(wire.headers.at("NDPartition"), *c.partition);
        } else {
            EXPECT_EQ(wire.headers.count("NDPartition"), 0u);
            EXPECT_FALSE(wire.range);
        }
    }
}

// Failures may arrive as a plain list of ids or as key and value pairs with an error code. Each
// form fills its own member, and null data leaves all of them empty.
TEST(CFileResponses, CopyMoveAnswersInEitherForm) {
    wan::ApiCopyMoveFilesResponse none(parse(R"({"resultCode":200,"data":null})"));
    EXPECT_TRUE(none.failedItemIdList.empty());
    EXPECT_TRUE(none.failedItemId2ErrorCode.empty());
    EXPECT_TRUE(none.succButChangedItemId.empty());
    EXPECT_EQ(none.succItemCnt, 0u);

    wan::ApiCopyMoveFilesResponse old(parse(R"({"resultCode":200,"data":{"failedItemIdList":["x","y"]}})"));
    EXPECT_EQ(old.failedItemIdList, (std::vector<std::string>{"x", "y"}));

    // Covers repeated keys and values of mixed kinds. Codes may be numbers or numeric text.
    wan::ApiCopyMoveFilesResponse fresh(parse(R"({"resultCode":200,"data":{
        "failedItemId2ErrorCodeList":[{"key":"a","val":"1013"},{"key":"a","val":1014},{"key":"b","val":true},
                                      {"key":"c","val":"12x"},{"key":"d","val":262146}],
        "succButChangedItemIdList":[{"key":"e","val":"e2"},{"key":"e","val":"e3"}],
        "succItemCnt":3}})"));
    // The first value of a repeated key stays, so "a" is 1013 and not 1014. "b" is a boolean and
    // "12x" is not wholly a number, so both entries are dropped, not stored as 0.
    EXPECT_EQ(fresh.failedItemId2ErrorCode, (std::map<std::string, int64_t>{{"a", 1013}, {"d", 262146}}));
    EXPECT_EQ(fresh.succButChangedItemId, (std::map<std::string, std::string>{{"e", "e2"}}));
    EXPECT_EQ(fresh.succItemCnt, 3u);
}

// A field of the wrong kind, null or absent leaves the member at its default and does not spoil
// the fields beside it.
TEST(CFileResponses, ListAndTransferAnswersTakeOnlyValuesOfTheirKind) {
    // An object where an array is expected counts as no items.
    wan::ApiListFilesResponse odd(parse(R"({"resultCode":200,"data":{"itemInfos":{"a":1}}})"));
    EXPECT_TRUE(odd.itemInfos.empty());
    EXPECT_EQ(odd.totalItemCnt, 0);
    EXPECT_EQ(odd.changedKey, "");
    wan::ApiListFilesResponse list(
        parse(R"({"resultCode":200,"data":{"totalItemCnt":2,"changedKey":"K","itemInfos":[{"id":1},{"id":2}]}})"));
    EXPECT_EQ(list.totalItemCnt, 2);
    EXPECT_EQ(list.changedKey, "K");
    ASSERT_EQ(list.itemInfos.size(), 2u);
    EXPECT_EQ(list.itemInfos[1]["id"].int_value(), 2);

    wan::ApiUploadFileResponse chunk(parse(R"({"resultCode":200,"data":{"itemId":"","fileInfo":"F"}})"));
    EXPECT_EQ(chunk.fileInfo, "F");
    // A failed answer still carries its code and message, and a null id reads as an empty string.
    wan::ApiCreateFileResponse created(parse(R"({"resultCode":1013,"resultMsg":"gone","data":{"itemId":null}})"));
    EXPECT_EQ(created.resultCode, 1013);
    EXPECT_EQ(created.resultMsg, "gone");
    EXPECT_EQ(created.itemId, "");
    wan::ApiGetPartitionInfoResponse info(
        parse(R"({"resultCode":200,"data":{"capacity":10737418240,"usedSize":5,"displayCapacity":"x"}})"));
    // 10737418240 is 10 * 2^30, more than 32 bits can hold, so the capacity has to be read as a
    // 64-bit number. The text "x" in "displayCapacity" reads as 0.
    EXPECT_EQ(info.capacity, 10737418240);
    EXPECT_EQ(info.usedSize, 5);
    EXPECT_EQ(info.displayCapacity, 0);
}

}  // namespace
