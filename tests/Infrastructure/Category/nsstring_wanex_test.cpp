// The text utilities on their edge cases: validation, entity decoding
// (numeric references whole or not at all), the telephone rule, versions,
// colours, queries, the editor wrapper, indexes and the modified mark.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "tests/support/html_safety_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kvm::string;

// A braced list gives the compiler nothing to deduce Case from, so callers name the pair type. The
// failing text is streamed because the loop's line number alone would not tell which case broke.
template <class Case>
void expectAll(const std::vector<Case>& cases, bool (*check)(const QString&)) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(check(QString::fromUtf8(text)), expected) << text;
}

TEST(StringValidationTest, AddressesMobilesUrlsAndFileNames) {
    expectAll<std::pair<const char*, bool>>({{"a@b.c", true}, {"first.last+tag@mail.example.com", true},
                                              {"@b.c", false}, {"a@b@c.d", false}, {"a@.bc", false},
                                              {"a@bc", false}, {"a@b.c.", false}},
                                             isValidEmailAddress);
    // Length alone is not enough: 168 and 198 numbers have eleven digits and are still refused.
    // The case with a trailing newline matters because a pattern ending in "$" can also match just
    // before a final newline.
    expectAll<std::pair<const char*, bool>>({{"13812345678", true}, {"18012345678", true}, {"138123456789", false},
                                              {"16812345678", false}, {"19812345678", false},
                                              {"13812345678\n", false}},
                                             isValidateMobile);
    // The URL may sit anywhere inside the text, but a bare host without a scheme does not count.
    expectAll<std::pair<const char*, bool>>({{"see https://mail.example.com/x for it", true},
                                              {"mail.example.com", false}},
                                             isValidateURL);
    expectAll<std::pair<const char*, bool>>({{"", true}, {"report 2024.pdf", true}, {"a/b", false},
                                              {"a:b", false}, {"a|b", false}, {"a\"b", false}},
                                             isValidFileName);
}

TEST(StringHtmlTest, DecodingReplacesOnlyWholeReferences) {
    // In "&#65 b;" a space comes before the semicolon, so the reference is not whole and stays as
    // typed. Zero, a surrogate (D800), a value above 10FFFF and one too large for 32 bits each
    // become U+FFFD instead of vanishing or wrapping round to another character.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"caf&eacute;", "café"},
        {"&#65;&#x41;", "AA"},
        {"&#X41;", "A"},
        {"&#x1F600;", "😀"},
        {"a &#65 b; c", "a &#65 b; c"},
        {"&#;&#x;", "&#;&#x;"},
        {"&#0; &#xD800; &#x110000; &#99999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '"},
        {"&nbsp;&yuml;", "\u00A0\u00FF"},
        // Each reference is decoded once: what "&amp;" yields starts nothing.
        {"&amp;#60;script&amp;#62;", "&#60;script&#62;"},
        {"&lt;b&gt; &amp;lt;", "<b> &lt;"},
        {"&amp;amp;&amp;#x41;", "&amp;&#x41;"},
        {"&#38;lt;&#x26;#65;", "&lt;&#65;"},
        {"&unknown; &amp &", "&unknown; &amp &"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(kv_decodeHTMLCharacterEntities(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
    const QString plain = QStringLiteral("no references here");
    // Compares addresses, not text: input without references must come back sharing the same
    // buffer, with no copy made.
    EXPECT_EQ(kv_decodeHTMLCharacterEntities(plain).constData(), plain.constData());
    // The ampersand is escaped even where it already starts a reference, so encoding a text twice
    // changes it again.
    EXPECT_EQ(kv_encodeHTMLCharacterEntities("<a> &lt;"), "&lt;a&gt; &amp;lt;");
    // A newline becomes one break and a tab four spaces; the entities are written without a
    // semicolon, and the expected text relies on that.
    EXPECT_EQ(toHTMLString("a b\n\tc"), "a&nbspb<br>&nbsp&nbsp&nbsp&nbspc");
    // The wrapper is known by its id, whether span or div. Other markup, as in the third case,
    // only loses the white space around it.
    EXPECT_EQ(unwrapEditor("  <span id=\"mailbox-conversation\" style=\"x\">word</span>\n"), "word");
    EXPECT_EQ(unwrapEditor("<div id=\"mailbox-conversation\">word</div>"), "word");
    EXPECT_EQ(unwrapEditor(" <p>word</p> "), "<p>word</p>");
    // Spaces, tabs and newlines collapse to one space and the ends are trimmed, but a carriage
    // return is kept: "\r\n" turns into "\r" and a space.
    EXPECT_EQ(stringForSignature("  Best \n\n\t regards\r\nme "), "Best regards\r me");
}

// The sanitiser's own vectors: none leaves anything that runs script, and
// the ordinary content beside them stays.
TEST(StringHtmlTest, XSSProcessingLeavesNoScript) {
    // Each pair holds an input and a piece that must survive. An empty second text is found in any
    // output, so those rows test only that no script is left.
    const std::vector<std::pair<const char*, const char*>> vectors = {
        {"<script>alert(1)</script>ok", "ok"},
        {"<SCRIPT>alert(1)</SCRIPT>ok", "ok"},
        {"<script src=\"https://evil.example/x.js\"></script>ok", "ok"},
        {"<ScRiPt >alert(1)</sCrIpT >ok", "ok"},
        {"<scr<script>ipt>alert(1)</script>", ""},
        {"<img src=x onerror=alert(1)>", ""},
        {"<p onclick=alert(1) title=t>ok</p>", "ok"},
        {"<body onload=alert(1)>ok</body>", "ok"},
        {"<a href=\"javascript:alert(1)\">ok</a>", "ok"},
        {"<a href=\"&#x6A;avascript&colon;alert(1)\">ok</a>", "ok"},
        {"<svg><script>alert(1)</script></svg>ok", "ok"},
        {"<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>", ""},
        {"<p style=\"width:expression(alert(1))\">ok</p>", "ok"},
        {"<div>&lt;script&gt;alert(1)&lt;/script&gt;</div>", "&lt;script&gt;"},
    };
    for (const auto& [input, kept] : vectors) {
        const std::string out = kv_XSSProcessedString(QString::fromUtf8(input)).toStdString();
        // The checker reports what it objects to, so an empty result is a pass. The next check
        // lowercases the output first, so that a closing tag in capitals cannot slip by.
        EXPECT_EQ(quenrak::test::CheckSanitizedHtml(out), "") << input << " -> " << out;
        EXPECT_EQ(quenrak::test::HtmlCheckLower(out).find("alert(1)</script"), std::string::npos) << input;
        EXPECT_NE(out.find(kept), std::string::npos) << input << " -> " << out;
    }
    EXPECT_EQ(kv_XSSProcessedString(QStringLiteral("<p>Hello <b>you</b></p>")), QStringLiteral("<p>Hello <b>you</b></p>"));
}

TEST(StringRulesTest, PhoneVersionsQueriesAndDigests) {
    // The 86, +86 and 0086 prefixes are dropped before a 9 is put in front: 008613812345678 gives
    // 913812345678. Numbers that are not mobiles get no 9; " 1234" even keeps its space, while the
    // longer landline number is trimmed.
    const std::vector<std::pair<const char*, const char*>> phones = {
        {"13812345678", "913812345678"},   {"+8613812345678", "913812345678"},
        {"8613812345678", "913812345678"}, {"008613812345678", "913812345678"},
        {" 1234", " 1234"},                {"  02112345678 ", "02112345678"},
    };
    for (const auto& [text, expected] : phones) EXPECT_EQ(stringByApplyPhoneExtRule(text), expected) << text;

    // Missing parts count as zero, and parts compare by value, so 10 beats 9. Yet "1.01" ranks
    // above "1.1", so parts of equal value need not compare as equal.
    EXPECT_EQ(wan_versionCompare("1.2", "1.2.0.0"), 0);
    EXPECT_EQ(wan_versionCompare("1.10", "1.9"), 1);
    EXPECT_EQ(wan_versionCompare("1.9", "1.10"), -1);
    EXPECT_EQ(wan_versionCompare("1.01", "1.1"), 1);

    // A piece counts only with exactly one "=": "c" has none and "d=x=y" has two, so both are
    // dropped. Values stay percent-encoded.
    const QMap<QString, QString> query = paramDict("a=1&b=2&c&d=x=y&e=%41");
    EXPECT_EQ(query.keys(), (QStringList{"a", "b", "e"}));
    EXPECT_EQ(query.value("e"), "%41");

    EXPECT_EQ(md5Value("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The digest stops at the first NUL, so the seven-character text hashes like plain "abc".
    EXPECT_EQ(md5Value(QString::fromUtf8("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(containsChinese(QString::fromUtf8("ab中文")), 2u);
    // Having none gives INT64_MAX rather than zero, so the result must not be used as a yes or no.
    EXPECT_EQ(containsChinese("abc é"), static_cast<uint64_t>(INT64_MAX));
    EXPECT_EQ(kv_emailPrefix("me@x.example"), "me");
    EXPECT_TRUE(kv_emailPrefix("me@x@y").isNull());
    EXPECT_EQ(urlEncoded("a b&c/d?é"), "a%20b%26c%2Fd%3F%C3%A9");
    EXPECT_EQ(urlDecoded("a%20b%C3%A9"), QString::fromUtf8("a bé"));
    // A lone C3 byte is an unfinished UTF-8 sequence; the result is null, not a replacement
    // character.
    EXPECT_TRUE(urlDecoded("%C3").isNull());
    EXPECT_EQ(stringFromJsonArray(QVariantList{1, "x"}), "[1,\"x\"]");
    EXPECT_TRUE(stringFromJsonArray(QVariant(3)).isNull());
    EXPECT_EQ(getStringByRegex("id: 42;", "\\d+"), "42");
    // The pattern is invalid, and that yields an empty text just as a failed search might.
    EXPECT_EQ(getStringByRegex("id", "("), "");
    EXPECT_EQ(stringByReplacingRegex("a1b22", "(\\d+)", {}, "<$1>"), "a<1>b<22>");
    // The template here is a backslash followed by $1, which puts in a literal "$1" instead of the
    // captured digit.
    EXPECT_EQ(stringByReplacingRegex("a1", "(\\d)", {}, "\\$1"), "a$1");
}

TEST(StringRulesTest, ColoursFromHexTexts) {
    const QColor expected = QColor::fromRgbF(0x12 / 255.0f, 0xAB / 255.0f, 0xEF / 255.0f, 1.0f);
    for (const char* text : {"#12abef", "0X12ABEF", "0x12abef", "  12ABEF \n"}) {
        EXPECT_EQ(colorWithHexString(text).rgba(), expected.rgba()) << text;
    }
    // The short three-digit form is not expanded; it gives a fully transparent colour.
    EXPECT_EQ(colorWithHexString("#abc").alpha(), 0);
    EXPECT_EQ(kv_webColorToNSColor("#3a91fc").rgb(), QColor(58, 145, 252).rgb());
    EXPECT_FALSE(kv_webColorToNSColor("#zz").isValid());
    EXPECT_FALSE(kv_webColorToNSColor("").isValid());
}

TEST(StringIndexTest, IndexesStayInsideTheText) {
    const QString s = QStringLiteral("abcabc");
    EXPECT_EQ(indexOfChar(s, u'c', 3), 5);
    EXPECT_EQ(indexOfChar(s, u'c', 6), -1);
    // A start past the end is pulled back to the last character, but -1 finds nothing. QString's
    // own lastIndexOf takes -1 as the last character and would answer 3.
    EXPECT_EQ(lastIndexOfChar(s, u'a', 100), 3);
    EXPECT_EQ(lastIndexOfChar(s, u'a', -1), -1);
    // "bc" also starts at 4, but that match would take in index 5, which the limit excludes, so
    // the answer is 1.
    EXPECT_EQ(lastIndexOfString(s, "bc", 5), 1);
    EXPECT_EQ(indexOfString(s, "bc", 2), 4);
    // The end index is exclusive, equal indexes give an empty text, and an end past the text is
    // cut to its length.
    EXPECT_EQ(substringFromIndex(s, 1, 3), "bc");
    EXPECT_EQ(substringFromIndex(s, 3, 3), "");
    EXPECT_EQ(substringFromIndex(s, 4, 99), "bc");
    EXPECT_EQ(reverse(QString::fromUtf8("ab中")), QString::fromUtf8("中ba"));
    EXPECT_EQ(compareToIgnoreCase("ABC", "abd"), -1);
    EXPECT_EQ(stringByTrimmingLeadingWhiteAndNewLineCharacterSet(" \n a "), "a ");
}

// The domain check always has an answer here, so the address alone decides the outcome; there is
// no account to offer.
class FriendDomainContext final : public kvm::KVMSDKContext {
public:
    std::optional<WANAccount> firstAccount() override { return std::nullopt; }
    std::optional<bool> checkEmailInFriendDomain(const QString& email) override {
        return email.endsWith("@friend.example");
    }
};

TEST(StringRulesTest, ForeignAddressNeedsAnActiveUser) {
    // With no context installed an address is not called foreign. This has to run before the
    // context is set below, and it relies on other tests clearing theirs.
    EXPECT_FALSE(isForeignDomainAddress("x@elsewhere.example"));
    kvm::setSDKContext(std::make_shared<FriendDomainContext>());
    EXPECT_TRUE(isForeignDomainAddress("x@elsewhere.example"));
    EXPECT_FALSE(isForeignDomainAddress("x@friend.example"));
    // The context is process-wide; left in place, it would change the answers other tests get.
    kvm::setSDKContext(nullptr);
}

TEST(StringFileTest, ModifiedMarkIsReadFromTheExtendedAttribute) {
    quenrak::test::TempDir dir;
    const std::string path = dir.path() + "/attachment.pdf";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString qpath = QString::fromStdString(path);
    EXPECT_FALSE(isFileAtPathModified(qpath));
    EXPECT_FALSE(isFileAtPathModified(qpath + ".missing"));
    // Some file systems refuse user attributes. The checks on the unmarked and the missing file
    // have already run by then, so a skip loses only the rest.
    if (::setxattr(path.c_str(), kModifiedAttribute, "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
    EXPECT_TRUE(isFileAtPathModified(qpath));
    // Flags of 0 let the call replace the earlier value. The mark depends on what is stored, not
    // on the attribute being there.
    ASSERT_EQ(::setxattr(path.c_str(), kModifiedAttribute, "0", 1, 0), 0);
    EXPECT_FALSE(isFileAtPathModified(qpath));
}

}  // namespace
