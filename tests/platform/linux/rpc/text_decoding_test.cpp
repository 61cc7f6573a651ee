/*
 * Checks the steps that turn a response body into UTF-8 text. The content type gives a media type
 * and a charset name; the charset then selects how the body bytes are converted. Input that is
 * malformed for its charset, or names an unknown one, yields no value instead of repaired text.
 * The functions are tested separately through tables of inputs, with no shared state between
 * tests.
 */
#include "platform/linux/text_decoding.h"

#include <gtest/gtest.h>

namespace zorvel::platform {
namespace {

TEST(TextDecoding, Utf8IsValidatedStrictly) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xE9\x82\xAE\xE4\xBB\xB6", true},
        {"\xF0\x9F\x93\xA7", true},
        {"\xC3\x28", false},          // bad continuation
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE9\x82", false},          // cut short
        {"\xFF", false},
    };
    // The bytes are printed escaped, since several rows are not valid text.
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// Long ASCII runs are passed several bytes at a time: a character that
// starts, or a bad byte that stands, anywhere around those steps is still
// looked at.
TEST(TextDecoding, Utf8IsCheckedAtEveryPositionOfLongText) {
    // The two runs add up to 24 bytes, so the character under test slides from the very start to
    // the very end.
    for (size_t at = 0; at <= 24; ++at) {
        const std::string before(at, 'a');
        const std::string after(24 - at, 'b');
        EXPECT_TRUE(isValidUtf8(before + "\xE9\x82\xAE" + after)) << at;
        // The cut character is followed by a "b", or at position 24 by the end of the text; both
        // must be noticed.
        EXPECT_FALSE(isValidUtf8(before + "\xE9\x82" + after)) << at;
        EXPECT_FALSE(isValidUtf8(before + "\x80" + after)) << at;
        EXPECT_FALSE(isValidUtf8(before + "\xC3")) << at;
    }
}

// The media type comes back in lower case while the charset keeps its spelling, as with "GBK".
// Quotes and blanks around the charset are removed, and a missing one gives an empty string.
TEST(TextDecoding, ContentTypesGiveTheirMediaTypeAndCharset) {
    const struct {
        const char* contentType;
        const char* mediaType;
        const char* charset;
    } cases[] = {
        {"application/json", "application/json", ""},
        {"Application/JSON; charset=GBK", "application/json", "GBK"},
        {"text/plain;charset=\"utf-8\"", "text/plain", "utf-8"},
        {"text/html; q=1; CharSet = iso-8859-1 ; x=y", "text/html", "iso-8859-1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mediaTypeOf(c.contentType), c.mediaType) << c.contentType;
        EXPECT_EQ(charsetOf(c.contentType), c.charset) << c.contentType;
        EXPECT_TRUE(mediaTypeIs(c.contentType, c.mediaType)) << c.contentType;
    }
    // Compared whole, after the trim, and only against the lower-case name.
    const struct {
        const char* contentType;
        const char* lowerType;
        bool same;
    } comparisons[] = {
        {" \tTEXT/Json \t; charset=utf-8", "text/json", true},
        {"application/jsonp", "application/json", false},
        {"application/jso", "application/json", false},
        {"application/json", "Application/JSON", false},
        {"application / json", "application/json", false},
        {";application/json", "application/json", false},
        {"", "application/json", false},
    };
    for (const auto& c : comparisons) {
        EXPECT_EQ(mediaTypeIs(c.contentType, c.lowerType), c.same) << c.contentType << " / " << c.lowerType;
    }
}

TEST(TextDecoding, BodiesAreDecodedToUtf8OrRejected) {
    EXPECT_EQ(decodeToUtf8("\xD3\xCA\xBC\xFE", "GBK"), "\xE9\x82\xAE\xE4\xBB\xB6");
    EXPECT_EQ(decodeToUtf8("caf\xE9", "latin1"), "caf\xC3\xA9");
    // The length is given because the text holds zero bytes, which would end a plain literal
    // early. The leading FF FE marks little-endian order and does not appear in the result.
    EXPECT_EQ(decodeToUtf8(std::string("\xFF\xFEh\0i\0", 6), "UTF-16"), "hi");
    EXPECT_EQ(decodeToUtf8("ok", "UTF8"), "ok");
    EXPECT_EQ(decodeToUtf8("", ""), "");
    // With no charset named, the body is checked as UTF-8, so these bytes are rejected just as in
    // the next case.
    EXPECT_FALSE(decodeToUtf8("\xC3\x28", "").has_value());
    EXPECT_FALSE(decodeToUtf8("\xC3\x28", "utf-8").has_value());
    EXPECT_FALSE(decodeToUtf8("\x81", "GBK").has_value());  // a lead byte cut off
    EXPECT_FALSE(decodeToUtf8("text", "no-such-charset").has_value());
}

// Covers a long body that is already UTF-8, one that needs conversion, and both kinds of
// rejection.
TEST(TextDecoding, AGivenUpBodyIsDecodedAsACopiedOneIs) {
    const struct {
        std::string body;
        const char* charset;
    } cases[] = {
        {std::string(300, 'x') + "\xE9\x82\xAE", ""},
        {"caf\xE9", "latin1"},
        {"\xC3\x28", "utf-8"},
        {"text", "no-such-charset"},
    };
    for (const auto& c : cases) {
        // Moving from a separate copy leaves the table's body intact for the other call, whichever
        // argument is evaluated first.
        std::string given = c.body;
        EXPECT_EQ(decodeToUtf8(std::move(given), c.charset), decodeToUtf8(c.body, c.charset)) << c.charset;
    }
}

}  // namespace
}  // namespace zorvel::platform
