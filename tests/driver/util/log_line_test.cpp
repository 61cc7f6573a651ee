// Outside text in log lines: escaped so that it stays on its line.
#include "driver/util/log_line.h"

#include <gtest/gtest.h>

namespace {

// Pins what may reach a log line: LogSafeText turns control characters and line separators into
// visible escapes and keeps other text, and LogSafePath also drops everything from the first "?"
// or "#".
TEST(LogSafeText, ControlCharactersAndLineSeparatorsBecomeEscapes) {
    const struct {
        // A std::string, so that a case can hold a NUL: the length 8 covers "nul", the NUL and
        // "here", where a bare literal would end after three characters.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text, with: punctuation [and] %s", "plain text, with: punctuation [and] %s"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\tbell\aescape\x1b[31mdel\x7f", "tab\\tbell\\x07escape\\x1b[31mdel\\x7f"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"next\xc2\x85line, c1\xc2\x9b", "next\\u0085line, c1\\u009b"},
        {"sep\xe2\x80\xa8par\xe2\x80\xa9", "sep\\u2028par\\u2029"},
        // Other text outside ASCII is kept as it is.
        {"caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac"},
        {"cut\xc2", "cut\xc2"},
    };
    for (const auto& c : cases) EXPECT_EQ(wan::LogSafeText(c.in), c.out) << c.in;
}

TEST(LogSafePath, TheQueryAndFragmentAreCutAndTheRestEscaped) {
    EXPECT_EQ(wan::LogSafePath("quenrak/openapi/mail/list.txt?accessToken=tok"), "quenrak/openapi/mail/list.txt");
    // The earlier mark decides: "#" comes before "?", so both parts go.
    EXPECT_EQ(wan::LogSafePath("a/b#frag?x"), "a/b");
    EXPECT_EQ(wan::LogSafePath("a/b\n[moduleName:Forged]?t=1"), "a/b\\n[moduleName:Forged]");
    EXPECT_EQ(wan::LogSafePath(""), "");
}

}  // namespace
