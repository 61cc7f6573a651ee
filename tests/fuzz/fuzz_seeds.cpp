// Writes the seed inputs of one fuzz target into a folder:
//   fuzz_seeds <json|mo|html|sanitizer|base64|strings|path> <corpus folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a fixed list of inputs for the named target and writes each to a numbered file. main
// passes the name to seedsOf, which takes an empty list to mean an unknown target, and the "mo"
// seeds are put together by catalogue, which writes its integers through word in either byte
// order.
void word(std::string& out, uint32_t value, bool big) {
    for (int k = 0; k < 4; ++k) {
        // 28 comes out as 1C 00 00 00 when little-endian and as 00 00 00 1C when big-endian.
        const int shift = big ? 24 - 8 * k : 8 * k;
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A catalogue of (source, translation) pairs in the MO format, strings
// NUL-terminated as msgfmt writes them.
std::string catalogue(const std::vector<std::pair<std::string, std::string>>& pairs, bool big) {
    const auto count = static_cast<uint32_t>(pairs.size());
    // The header is seven words, 28 bytes, and each table takes 8 bytes per pair, a length and an
    // offset. Four pairs put the tables at 28 and 60 and the strings at 92.
    const uint32_t sources = 28, translations = sources + 8 * count;
    uint32_t at = translations + 8 * count;
    std::string tables_s, tables_t, strings;
    for (const auto& [source, translation] : pairs) {
        word(tables_s, static_cast<uint32_t>(source.size()), big);
        // Offsets count from the start of the catalogue, so this one is taken before the string is
        // appended. With four pairs the empty first source is at 92 and, after its NUL, "File" at
        // 93. The length leaves the NUL out.
        word(tables_s, at + static_cast<uint32_t>(strings.size()), big);
        strings += source + '\0';
    }
    for (const auto& [source, translation] : pairs) {
        word(tables_t, static_cast<uint32_t>(translation.size()), big);
        word(tables_t, at + static_cast<uint32_t>(strings.size()), big);
        strings += translation + '\0';
    }
    std::string out;
    // The zero before the last word is the size of the hash table: there is none.
    for (uint32_t value : {0x950412deu, 0u, count, sources, translations, 0u, at}) word(out, value, big);
    return out + tables_s + tables_t + strings;
}

std::vector<std::string> seedsOf(const std::string& target) {
    using namespace std::string_literals;
    if (target == "json") {
        return {"null", "true", "[1, -2, 3.5, 1e300, -0, 123456789012345678, 1234567890123456789]",
                R"({"a": {"b": [null, false, "x\u00e9\ud83d\ude00\n\t\\\""]}, "": ""})",
                R"(  {"resultCode": 200, "var": {"token": "t"}}  )", "[[[[[[[[[[]]]]]]]]]]", R"("\u0000")",
                "{\"k\": \"\xe6\x96\x87\"}", "[1,", "{\"a\" 1}", "01", "1e400", "\"\\ud800\""};
    }
    if (target == "mo") {
        // "\x04" parts a context from its message, and a NUL parts singular from plural; the s
        // suffix keeps that NUL in the string.
        const std::vector<std::pair<std::string, std::string>> pairs = {
            {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n"},
            {"File", "\xe6\x96\x87\xe4\xbb\xb6"},
            {"menu\x04Open", "\xe6\x89\x93\xe5\xbc\x80"},
            {"One new mail\0Several new mails"s, "\xe4\xb8\x80\0\xe5\xa4\x9a"s},
        };
        std::vector<std::string> out;
        // The target takes its plural count from the first byte: 2 agrees with the header entry, 1
        // and 6 do not.
        for (const char plurals : {'\x02', '\x01', '\x06'}) {
            out.push_back(std::string(1, plurals) + catalogue(pairs, false));
            out.push_back(std::string(1, plurals) + catalogue(pairs, true));
        }
        out.push_back("\x02" + catalogue({}, false));
        return out;
    }
    if (target == "html") {
        // 1114111 is U+10FFFF, the last code point; the two references after it are one past the
        // end.
        return {"plain text", "&lt;b&gt;bold&lt;/b&gt; &amp;amp; &quot;q&quot;", "&#65;&#x42;&#X43;&#0;&#xD800;",
                "&#1114111;&#1114112;&#x110000;&#;&#x;", "&notin;&not;&noti &sup1;&sup;&frac12;", "&&&;;;&",
                "\xe6\x96\x87 &nbsp;&hellip;&zwj;", "&#-1;&#+65;&# 65;"};
    }
    if (target == "sanitizer") {
        // Some seeds disguise a name: a tab written as a reference inside a scheme, "\78" for the
        // letter x, a comment inside a property name.
        return {"<p>Hi <b>there</b><br>x</p>",
                "<div><table><tr><td style=\"padding:4px;color:red;position:fixed\">a</td></tr></table></div>",
                "<style>@import url(x);@media (max-width:600px){p{color:red}}a[href]{x:y}</style><p>t</p>",
                "<a href=\" jav&#x09;ascript:alert(1)\">x</a><img src=\"data:image/png;base64,AA\" onerror=x>",
                "<svg><foreignObject><p>x</p></foreignObject></svg><math><mi>y</mi></math>",
                "<!-- c --!><script>a</script><![CDATA[x]]><?pi?><!DOCTYPE html><noscript><p>n</p></noscript>",
                "<p style=\"width:e\\78pression(1);back/**/ground:url(cid:a)\">s</p>",
                "<span><div></span><b><p></b></p><form><div></form><table><td>x</table>",
                std::string(300, '<') + "div>" + "<div><div><div>"};
    }
    if (target == "base64") {
        // The target both encodes an input and decodes it as Base64 text, so plain and encoded
        // forms serve alike. "f", "fo" and "foo" leave remainders 1, 2 and 0 modulo 3.
        return {"", "f", "fo", "foo", "foobar", "Zm9vYmFy", "Zm9vYg==", "Zm9=YmFy", "Zg", "Z", "\xff\xfe\x00\x01"s,
                "a+b/c=d="};
    }
    if (target == "strings") {
        // The target takes the first byte as a separator: ",a,,b,c" is the text "a,,b,c" split at
        // "," and "/".
        return {"/a/b c/\xe6\x96\x87.txt", "&https://host/p?x=1&y=2&z", "%41%4g%%2%", "\xc0\x80\xed\xa0\x80\xf4\x90",
                ",a,,b,c", "/user//mail/../x/", "\x01\x02\x03", "-name@example.com", " trim\t\n "};
    }
    if (target == "path") {
        // The long names pass the 255-byte limit, with and without a short extension to keep.
        return {"report.pdf", "../../etc/passwd", ".", "..", "", "a/b\\c", "nul\0byte"s, ".hidden",
                "\xe6\x8a\xa5\xe5\x91\x8a.docx", std::string(300, '\x80') + ".txt", std::string(400, 'a') + ".pdf",
                std::string(100, '\xe6') + std::string(300, 'b'), "." + std::string(256, '.')};
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <json|mo|html|sanitizer|base64|strings|path> <corpus folder>\n", argv[0]);
        return 2;
    }
    const auto seeds = seedsOf(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds for %s\n", argv[1]);
        return 2;
    }
    int n = 0;
    for (const std::string& seed : seeds) {
        const std::string path = std::string(argv[2]) + "/seed-" + std::to_string(n++);
        std::ofstream out(path, std::ios::binary);
        out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        // Also catches a folder that does not exist, since ofstream creates none.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
