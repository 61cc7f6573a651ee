// The cleaner of quoted mail HTML and the escape of plain texts: what may
// run script or submit data never survives; ordinary mail markup does.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/localized_text.h"

namespace {

using wan::EscapeHtmlText;
using wan::SanitizeMailHtml;

struct Case {
    const char* name;
    const char* input;
    const char* output;
};

TEST(HtmlSanitizer, KeepsMailMarkupAndDropsActiveContent) {
    const Case cases[] = {
        {"plain markup", "<p>Hi <b>there</b><br>x</p>", "<p>Hi <b>there</b><br>x</p>"},
        {"script with its text", "<p>a</p><script>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"},
        {"event handler", "<img src=\"cid:logo\" onerror=\"alert(1)\" alt=\"x\">", "<img src=\"cid:logo\" alt=\"x\">"},
        {"javascript link", "<a href=\"javascript:alert(1)\">go</a>", "<a>go</a>"},
        {"javascript link hidden by case and space", "<a href=\" JaVa\tScript:alert(1)\">go</a>", "<a>go</a>"},
        {"ordinary link", "<a href=\"https://example.com/x?a=1&amp;b=2\">go</a>",
         "<a href=\"https://example.com/x?a=1&amp;b=2\">go</a>"},
        {"relative link", "<a href=\"/path:with:colons\">go</a>", "<a href=\"/path:with:colons\">go</a>"},
        {"iframe", "<div><iframe src=\"https://evil\"></iframe>ok</div>", "<div>ok</div>"},
        {"object and embed", "<object data=\"x\"><embed src=\"y\"></object>t", "t"},
        {"form and controls", "<form action=\"https://evil\"><input name=\"p\"><button>b</button></form>after",
         "after"},
        {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=https://evil\"><p>x</p>", "<p>x</p>"},
        {"svg with script", "<svg><script>alert(1)</script></svg>ok", "ok"},
        {"data image kept", "<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">"},
        {"data link dropped", "<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
        {"unknown container unwrapped", "<custom-box><p>x</p></custom-box>", "<p>x</p>"},
        {"document parts unwrapped", "<html><head><title>t</title></head><body><p>x</p></body></html>", "<p>x</p>"},
        {"style sheet kept", "<style>p { color: red; }</style><p>x</p>", "<style>p { color: red; }</style><p>x</p>"},
        {"scripted style attribute", "<p style=\"width: expression(alert(1))\">x</p>", "<p>x</p>"},
        {"comments dropped", "<p>a<!-- <script>x</script> -->b</p>", "<p>ab</p>"},
        {"text re-escaped", "<p>1 &lt; 2 &amp; 3</p>", "<p>1 &lt; 2 &amp; 3</p>"},
        {"attribute quote escaped", "<p title='a\"b'>x</p>", "<p title=\"a&quot;b\">x</p>"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeMailHtml(c.input), c.output) << c.name;
}

TEST(HtmlSanitizer, EscapesEveryMarkupCharacterOfAPlainText) {
    EXPECT_EQ(EscapeHtmlText("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
    EXPECT_EQ(EscapeHtmlText("Tom & \"Jerry\" 'n'"), "Tom &amp; &quot;Jerry&quot; &#39;n&#39;");
    EXPECT_EQ(EscapeHtmlText("plain"), "plain");
}

// A little-endian MO catalogue of the given pairs (no hash table).
std::vector<unsigned char> Catalogue(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<unsigned char> out;
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const uint32_t n = static_cast<uint32_t>(pairs.size());
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * n;
    uint32_t text = translations + 8 * n;
    std::string strings;
    std::vector<std::pair<uint32_t, uint32_t>> keys, values;
    for (const auto& [key, value] : pairs) {
        keys.emplace_back(static_cast<uint32_t>(key.size()), text + static_cast<uint32_t>(strings.size()));
        strings += key + '\0';
    }
    for (const auto& [key, value] : pairs) {
        values.emplace_back(static_cast<uint32_t>(value.size()), text + static_cast<uint32_t>(strings.size()));
        strings += value + '\0';
    }
    for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) put(v);
    for (const auto& [length, offset] : keys) put(length), put(offset);
    for (const auto& [length, offset] : values) put(length), put(offset);
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

TEST(LocalizedText, UsesOnlyTranslationsWhoseFormatFitsOneText) {
    const std::string domain = "drafts-test";
    const auto bytes = Catalogue({{"Re:%s", "AW: %s"}, {"Fwd:%s", "WG: %s %s"}, {"Bad:%s", "%n%d"},
                                  {"Recipient is empty", "Kein Empfänger"}});
    I18N::I18nUtils::getInstance()->addMO(bytes.data(), bytes.size(), [](int) { return 0; }, 1, domain);
    struct FormatCase {
        const char* key;
        const char* argument;
        const char* expected;
    };
    const FormatCase cases[] = {
        {"Re:%s", "Plan", "AW: Plan"},
        // The argument is text, never a format.
        {"Re:%s", "100%s %n done", "AW: 100%s %n done"},
        // A translation with two texts, or with other conversions, is not
        // used: the key is the format.
        {"Fwd:%s", "Plan", "Fwd:Plan"},
        {"Bad:%s", "Plan", "Bad:Plan"},
        // Without a translation the key; a key that does not fit is left as
        // it is.
        {"Untranslated %s", "x", "Untranslated x"},
        {"%d items", "x", "%d items"},
        {"50%% of %s", "x", "50% of x"},
    };
    for (const auto& c : cases) EXPECT_EQ(wan::LocalizedFormat(c.key, c.argument, domain), c.expected) << c.key;
    EXPECT_EQ(wan::LocalizedText("Recipient is empty", domain), "Kein Empfänger");
    EXPECT_EQ(wan::LocalizedText("Recipient is invalid", domain), "Recipient is invalid");
    I18N::I18nUtils::getInstance()->removeMO(domain);
}

}  // namespace
