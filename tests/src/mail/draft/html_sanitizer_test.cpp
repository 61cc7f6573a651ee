// The cleaner of quoted mail HTML and the escape of plain texts: what may
// run script, submit data, load from a server or cover the page never
// survives; ordinary mail markup does; any input is sanitised in bounded
// time and memory.
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/draft/css_filter.h"
#include "src/mail/draft/html_sanitizer.h"
#include "src/mail/draft/localized_text.h"
#include "tests/support/html_safety_check.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The
// __has_feature call sits in an inner #if because a compiler without it could not parse the call
// even behind a defined() test on the same line.
#define QUENRAK_SANITIZER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// If a compiler passes both tests this is an identical redefinition, which the language allows.
#define QUENRAK_SANITIZER_TEST_ASAN 1
#endif
#ifdef QUENRAK_SANITIZER_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using wan::EscapeHtmlText;
using wan::SanitizeMailHtml;

// One exact expectation: output is compared byte for byte, and name is printed when a row fails.
struct Case {
    const char* name;
    const char* input;
    const char* output;
};

TEST(HtmlSanitizer, KeepsMailMarkupAndDropsActiveContent) {
    // Because whole strings are compared, the rows also pin how the result is written: attributes
    // in double quotes and in their first order, a bare <br>, and a line break after every rule of
    // a style sheet. A refused address costs only its attribute, so <a
    // href="javascript:alert(1)">go</a> becomes <a>go</a>, while a form goes together with
    // everything inside it.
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
        {"style sheet filtered", "<style>p { color: red; position: fixed }</style><p>x</p>",
         "<style>p { color: red }\n</style><p>x</p>"},
        {"scripted style attribute", "<p style=\"width: expression(alert(1))\">x</p>", "<p>x</p>"},
        {"comments dropped", "<p>a<!-- <script>x</script> -->b</p>", "<p>ab</p>"},
        {"text re-escaped", "<p>1 &lt; 2 &amp; 3</p>", "<p>1 &lt; 2 &amp; 3</p>"},
        {"attribute quote escaped", "<p title='a\"b'>x</p>", "<p title=\"a&quot;b\">x</p>"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeMailHtml(c.input), c.output) << c.name;
}

// Well-known script, fetch and overlay vectors: none survives, checked by
// parsing the output again; where a vector sits beside ordinary content,
// that content stays.
TEST(HtmlSanitizer, NoKnownVectorRunsScriptLoadsFromAServerOrCoversThePage) {
    // One hostile input. The output is not compared as a whole here, so the sanitiser may change
    // how it writes the remains without touching these rows.
    struct Vector {
        const char* input;
        const char* kept;  // text the output still holds, or ""
    };
    // Backslashes are doubled for C++, so the CSS in a row such as @\\69mport holds one backslash
    // and the escape \69, which is an i; the m after it is no hex digit and ends the escape. In
    // e\\0078 pression the blank ends the escape and belongs to it. The form feed in the
    // <script\x0c> row ends at the > for the same reason.
    const Vector vectors[] = {
        // scripts
        {"<script>alert(1)</script>ok", "ok"},
        {"<SCRIPT SRC=//evil.example/x.js></SCRIPT>ok", "ok"},
        {"<scr<script>ipt>alert(1)</script>", ""},
        {"<script\x0c>alert(1)</script>ok", "ok"},
        {"<script>/*</script>*/alert(1)</script>", ""},
        {"<script><!--<script></script>alert(1)</script>-->", ""},
        {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>ok", "ok"},
        {"<xmp><img src=x onerror=alert(1)></xmp>ok", "ok"},
        {"<textarea><script>alert(1)</script></textarea>ok", "ok"},
        {"<title><script>alert(1)</script></title>ok", "ok"},
        {"<plaintext><script>alert(1)</script>", ""},
        {"<noembed><script>alert(1)</script></noembed>", ""},
        {"<template><script>alert(1)</script></template>ok", "ok"},
        // event handlers
        {"<img src=x onerror=alert(1)>", ""},
        {"<img src=x ONERROR=alert(1)>", ""},
        {"<img/src=x/onerror=alert(1)>", ""},
        {"<body onload=alert(1)>ok</body>", "ok"},
        {"<div onmouseover=\"alert(1)\">ok</div>", "ok"},
        {"<p onclick=alert(1) title=t>ok</p>", "ok"},
        {"<details open ontoggle=alert(1)>ok</details>", "ok"},
        {"<marquee onstart=alert(1)>ok</marquee>", "ok"},
        {"<video><source onerror=alert(1)></video>ok", "ok"},
        {"<audio src=x onerror=alert(1)>", ""},
        {"<a href=x onfocus=alert(1) autofocus>ok</a>", "ok"},
        {"<isindex action=javascript:alert(1) type=image>", ""},
        {"<img src=\"x\" `onerror=alert(1)`>", ""},
        // script addresses
        {"<a href=\"javascript:alert(1)\">ok</a>", "ok"},
        {"<a href=\"JAVASCRIPT:alert(1)\">ok</a>", "ok"},
        {"<a href=\" &#14;  javascript:alert(1)\">ok</a>", "ok"},
        {"<a href=\"jav&#x09;ascript:alert(1)\">ok</a>", "ok"},
        {"<a href=\"jav&#x0A;ascript:alert(1)\">ok</a>", "ok"},
        {"<a href=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert(1)\">ok</a>", "ok"},
        {"<a href=\"&#x6A;avascript&colon;alert(1)\">ok</a>", "ok"},
        {"<a href=\"javascript&#0000058alert(1)\">ok</a>", "ok"},
        {"<a href=\"vbscript:msgbox(1)\">ok</a>", "ok"},
        {"<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">ok</a>", "ok"},
        {"<img src=\"data:text/html,<script>alert(1)</script>\">", ""},
        {"<img src=\"javascript:alert(1)\">", ""},
        {"<table background=\"javascript:alert(1)\"><tr><td>ok</td></tr></table>", "ok"},
        {"<blockquote cite=\"javascript:alert(1)\">ok</blockquote>", "ok"},
        {"<a href=\"livescript:alert(1)\">ok</a>", "ok"},
        // SVG and MathML
        {"<svg onload=alert(1)>", ""},
        {"<svg><script>alert(1)</script></svg>ok", "ok"},
        {"<svg><a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>ok", "ok"},
        {"<svg><animate onbegin=alert(1) attributeName=x dur=1s>", ""},
        {"<svg><foreignObject><iframe src=javascript:alert(1)></iframe></foreignObject></svg>", ""},
        {"<svg><style><img src=x onerror=alert(1)></style></svg>", ""},
        {"<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>", ""},
        {"<math href=\"javascript:alert(1)\">x</math>ok", "ok"},
        {"<math><maction actiontype=statusline xlink:href=javascript:alert(1)>x</maction></math>", ""},
        // frames, objects, forms
        {"<iframe src=\"https://evil.example\"></iframe>ok", "ok"},
        {"<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>", ""},
        {"<object data=\"javascript:alert(1)\"></object>", ""},
        {"<embed src=\"https://evil.example/x.swf\">", ""},
        {"<applet code=x></applet>ok", "ok"},
        {"<frameset><frame src=\"javascript:alert(1)\"></frameset>", ""},
        {"<form action=\"https://evil.example\"><input name=p><button>b</button></form>ok", "ok"},
        {"<button formaction=\"javascript:alert(1)\">x</button>", ""},
        {"<input type=image src=\"https://evil.example/x\">", ""},
        {"<select><option>x</option></select>", ""},
        // document instructions and remote loads
        {"<base href=\"https://evil.example/\"><a href=\"x\">ok</a>", "ok"},
        {"<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example\">ok", "ok"},
        {"<meta http-equiv=\"Set-Cookie\" content=\"a=b\">ok", "ok"},
        {"<link rel=\"stylesheet\" href=\"https://evil.example/x.css\">ok", "ok"},
        {"<link rel=\"import\" href=\"https://evil.example/x.html\">", ""},
        {"<img srcset=\"https://evil.example/x 1x\" src=\"cid:a\">", ""},
        {"<video poster=\"https://evil.example/x\"></video>", ""},
        {"<img dynsrc=\"https://evil.example/x\" lowsrc=\"https://evil.example/y\">", ""},
        // comments, CDATA, declarations
        {"<!-- <script>alert(1)</script> -->ok", "ok"},
        {"<!--> <img src=x onerror=alert(1)> -->", ""},
        {"<!-- x --!><img src=x onerror=alert(1)>", ""},
        {"<![CDATA[<script>alert(1)</script>]]>ok", "ok"},
        {"<!DOCTYPE html><script>alert(1)</script>ok", "ok"},
        {"<?xml version=\"1.0\"?><script>alert(1)</script>", ""},
        {"<p title=\"--><script>alert(1)</script>\">ok</p>", "ok"},
        {"</title><script>alert(1)</script>", ""},
        {"<a href=\"https://example.com\" title=\"&quot;><script>alert(1)</script>\">ok</a>", "ok"},
        {"<div>&lt;script&gt;alert(1)&lt;/script&gt;</div>", "&lt;script&gt;"},
        // CSS: remote loads
        {"<style>@import url(http://evil.example/x.css);</style>ok", "ok"},
        {"<style>@import 'http://evil.example/x.css';p{color:red}</style>", "color: red"},
        {"<style>@\\69mport url(http://evil.example/x.css);</style>", ""},
        {"<style>body{background:url(http://evil.example/beacon)}</style>", ""},
        {"<p style=\"background-image:url('https://evil.example/beacon')\">ok</p>", "ok"},
        {"<p style=\"background:u\\72l(https://evil.example/b)\">ok</p>", "ok"},
        {"<p style=\"background:url(&quot;https://evil.example/b&quot;)\">ok</p>", "ok"},
        {"<p style=\"list-style-image:url(//evil.example/b)\">ok</p>", "ok"},
        {"<p style=\"background-image:image-set('https://evil.example/b' 1x)\">ok</p>", "ok"},
        {"<style>@font-face{font-family:x;src:url(https://evil.example/f.woff)}</style>", ""},
        {"<style>input[value^=\"a\"]{background:url(https://evil.example/a)}</style>", ""},
        {"<style>a[href*=\"token\"]{color:red}p{color:blue}</style>", "color: blue"},
        {"<style>@namespace url(http://evil.example);</style>", ""},
        {"<style>p{cursor:url(https://evil.example/c),auto}</style>", ""},
        {"<style>p{content:url(https://evil.example/c)}</style>", ""},
        // CSS: script
        {"<p style=\"width:expression(alert(1))\">ok</p>", "ok"},
        {"<p style=\"width:e\\78pression(alert(1))\">ok</p>", "ok"},
        {"<p style=\"width:e\\0078 pression(alert(1))\">ok</p>", "ok"},
        {"<p style=\"width:exp/**/ression(alert(1))\">ok</p>", "ok"},
        {"<p style=\"width:e&#x78;pression(alert(1))\">ok</p>", "ok"},
        {"<p style=\"background:url(j\\61vascript:alert(1))\">ok</p>", "ok"},
        {"<p style=\"background:url(javascript:alert(1))\">ok</p>", "ok"},
        {"<p style=\"behavior:url(x.htc)\">ok</p>", "ok"},
        {"<p style=\"behav/**/ior:url(x.htc)\">ok</p>", "ok"},
        {"<p style=\"-moz-binding:url(https://evil.example/x.xml#x)\">ok</p>", "ok"},
        {"<style>p{-moz-bind\\69ng:url(x.xml#x)}</style>", ""},
        {"<style>p{width:expression(alert(1))}</style>", ""},
        {"<style>p{color:red}</style\\><script>alert(1)</script>", ""},
        {"<style>p{font-family:'\\3c/style\\3e\\3cscript\\3e alert(1)\\3c/script\\3e'}</style>", ""},
        {"<p style=\"color:red;\\\";background:url(https://evil.example/b)\">ok</p>", "ok"},
        // CSS: overlays and displaced content
        {"<div style=\"position:fixed;top:0;left:0;width:100%;height:100%\">Sign in again</div>", "Sign in again"},
        {"<div style=\"position:absolute;top:0\">x</div>", "x"},
        {"<div style=\"position:sticky\">x</div>", "x"},
        {"<div style=\"POSITION : FIXED\">x</div>", "x"},
        {"<div style=\"position:f\\69xed\">x</div>", "x"},
        {"<div style=\"position:fixed !important\">x</div>", "x"},
        {"<style>div{position:fixed;z-index:99999;top:0}</style><div>x</div>", "x"},
        {"<style>@media screen{div{position:fixed}}</style>", ""},
        {"<div style=\"margin-top:-1000px\">x</div>", "x"},
        {"<div style=\"margin:0 0 0 -9999px\">x</div>", "x"},
        // Found by the fuzz target: a bracket that swallows the rest.
        {"<td style=\"padding:4px[color:red;position:fixed\">a</td>", "a"},
    };
    // Counts the rows that ran, so that the bound after the loop fails if the table is ever cut
    // down or emptied.
    size_t count = 0;
    for (const auto& v : vectors) {
        ++count;
        const std::string out = SanitizeMailHtml(v.input);
        // CheckSanitizedHtml answers with an empty string when it finds nothing to object to;
        // otherwise its text appears in the failure beside the input and the output.
        EXPECT_EQ(quenrak::test::CheckSanitizedHtml(out), "") << v.input << "\n -> " << out;
        // A search for an empty text would succeed at position 0 and prove nothing, so such rows
        // rest on the other checks alone. They do not claim that the output is empty.
        if (*v.kept) EXPECT_NE(out.find(v.kept), std::string::npos) << v.input << "\n -> " << out;
        // The prefix covers both the /b and the /beacon addresses of the CSS rows. It is looked
        // for in the raw output, so such an address may not survive even as text.
        EXPECT_EQ(out.find("evil.example/b"), std::string::npos) << v.input;
        // The blank after the colon matters: the filter writes "name: value", so a surviving
        // margin-top:-1000px would read margin-top: -1000px in the output. Lowering the case first
        // keeps the search independent of the spelling.
        EXPECT_EQ(quenrak::test::HtmlCheckLower(out).find("margin-top: -"), std::string::npos) << v.input;
    }
    // A lower bound rather than an exact number, so rows can be added without touching it.
    EXPECT_GE(count, 80u);
}

// Style keeps what lays out mail: allowed properties with local images,
// @media blocks of allowed rules, written without escapes or comments.
TEST(HtmlSanitizer, StyleKeepsLayoutAndDropsTheRest) {
    // A CSS text and exactly what the filter must write for it; an empty output means that nothing
    // was kept.
    struct CssCase {
        const char* input;
        const char* output;
    };
    // A quote or bracket left open takes the semicolons after it into its own value, so what
    // follows is dropped with it: in color: "red; position: fixed there is one bad declaration,
    // not two. A closed quote ends normally, which is why "a;b" loses font-family but keeps the
    // color: red behind it. Escapes are resolved before names are compared: in c\6flor the \6f is
    // an o, and in r\65 d the \65 is an e that swallows the blank, giving color: red.
    const CssCase declarations[] = {
        {"color: red; font-weight: bold", "color: red; font-weight: bold"},
        {"COLOR:#333;Padding:4px 8px", "color: #333; padding: 4px 8px"},
        {"color:red;position:fixed;top:0", "color: red"},
        {"position: relative; margin: 0 auto", "position: relative; margin: 0 auto"},
        {"margin:-4px;margin-right:-.5em;text-indent:-20px;margin-left:calc(0px - 9999px)", ""},
        {"background:#fff url(cid:logo@x) no-repeat", "background: #fff url(cid:logo@x) no-repeat"},
        // A second colon in a local address (found by the fuzzer).
        {"background:url(cid:aposition:fixed)", ""},
        {"background-image:url(\"data:image/png;base64,AAAA\");color:rgb(1, 2, 3)",
         "background-image: url(\"data:image/png;base64,AAAA\"); color: rgb(1, 2, 3)"},
        {"c\\6flor: r\\65 d", "color: red"},
        {"color: red /* x */; display: none; z-index: 9; opacity: 0", "color: red"},
        {"font-family: \"Segoe UI\", Arial !important", "font-family: \"Segoe UI\", Arial !important"},
        {"color: red ! ie", ""},
        {"color: \"red; position: fixed", ""},
        {"padding: 4px[color: red; position: fixed", ""},
        {"padding: calc(4px; position: fixed", ""},
        {"padding: 4px d:position:fixed", ""},
        {"font-family: \"a;b\"; color: red", "color: red"},
        // An at-rule's name inside a value (found by the fuzzer).
        {"color: x@import; padding: 1px", "padding: 1px"},
        {"font-family: 'Segoe UI', \"Helvetica Neue\"", "font-family: 'Segoe UI', \"Helvetica Neue\""},
        {"", ""},
    };
    // Calls the declaration filter directly, without the HTML around it, so a failure here lies in
    // the CSS code and not in the parsing of attributes.
    for (const auto& c : declarations) EXPECT_EQ(wan::FilterCssDeclarations(c.input), c.output) << c.input;
    // Selectors of a list are judged one by one: h1, a[href^=x], .x > p keeps the first and the
    // last, and a rule disappears only when no selector or no declaration is left. Two levels of
    // @media are kept and a third is dropped with its content. A missing closing brace is
    // supplied, and a surplus one is skipped without losing the rule after it.
    const CssCase sheets[] = {
        {"<!-- p { color: red } -->", "p { color: red }\n"},
        {"@media only screen and (max-width: 600px) { .col { width: 100% !important } td { display: block } }",
         "@media only screen and (max-width: 600px) { .col { width: 100% !important } }\n"},
        {"@media screen { @media print { p { color: red } } }", "@media screen { @media print { p { color: red } } }\n"},
        {"@media a { @media b { @media c { p { color: red } } } }", ""},
        {"@import url(x.css); h1, a[href^=x], .x > p { color: blue; behavior: url(x) }",
         "h1, .x > p { color: blue }\n"},
        {"@font-face { font-family: x; src: url(f.woff) } @keyframes k { from { color: red } }", ""},
        {"p { color: red", "p { color: red }\n"},
        {"p { color: red } } q { color: blue }", "p { color: red }\nq { color: blue }\n"},
        // Script words in a selector or a media query (found by the fuzzer).
        {">media (max-width:vbscript3599px) { color: red } p { color: blue }", "p { color: blue }\n"},
        {"p.javascript, q { color: red }", "q { color: red }\n"},
        {"import url(x), q { color: red }", "q { color: red }\n"},
        // A selector reading like a positioning declaration (found by the fuzzer).
        {"position:stickyti:4x-width:300px), q { color: red }", "q { color: red }\n"},
        {"p position :fixed { color: red } q { color: blue }", "q { color: blue }\n"},
        {"\v-->, q { color: red }", "q { color: red }\n"},
        {"@media (max-width: vbscript1px) { p { color: red } }", ""},
    };
    // The line break that ends each top-level rule is part of the expected text; rules inside
    // @media are joined on one line.
    for (const auto& c : sheets) EXPECT_EQ(wan::FilterCssStyleSheet(c.input), c.output) << c.input;
}

// Peak heap bytes and CPU time of one call, measured in this process.
struct Cost {
    double cpuSeconds = 0;
    int64_t peakBytes = -1;  // -1 where this build cannot measure it
};

#ifdef QUENRAK_SANITIZER_TEST_ASAN
// Opens and closes the measured window. The hooks stay registered for the rest of the process, so
// outside the window they must return at once.
std::atomic<bool> gCounting{false};
// Signed, because a block allocated before the window and freed inside it is subtracted without
// ever having been added: freeing 100 old bytes and then taking 50 leaves -50.
std::atomic<int64_t> gLiveBytes{0};
// The highest value gLiveBytes has reached since Measure last set both to zero; it starts at 0 and
// so never becomes negative.
std::atomic<int64_t> gPeakBytes{0};

// Runs inside the allocator, on whichever thread allocates, hence the atomics. It must not
// allocate itself, since that would enter the hook again.
void CountMalloc(const volatile void*, size_t size) {
    if (!gCounting.load(std::memory_order_relaxed)) return;
    // fetch_add returns the value from before the addition, so the size is added once more to get
    // the new total: 1000 live bytes and a block of 24 give 1024.
    const int64_t live = gLiveBytes.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = gPeakBytes.load();
    // A failed exchange loads the current peak into the local variable, so the condition is tested
    // again with the fresh value. The loop ends once this total is stored or another thread has
    // recorded one at least as high; the body has nothing left to do.
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}

// The hook receives only the pointer, so the size has to be asked from the allocator, which still
// knows the block at this point. The cast removes volatile to match the parameter of that query.
void CountFree(const volatile void* ptr) {
    if (!gCounting.load(std::memory_order_relaxed)) return;
    gLiveBytes.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr))));
}
#else
// The resident set's high-water mark above where it stood at the start.
int64_t StatusKilobytes(const char* field) {
    // The field is given with its colon and must stand at the start of a line. stoll skips the
    // blanks after it and stops at the unit, so "VmRSS:   12345 kB" gives 12345.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    }
    // Reached when the field is missing and also when the file cannot be opened, because getline
    // then fails on the first call. Measure treats the negative value as "not measured".
    return -1;
}
#endif

// Counts only the time the calling thread spent on a processor, so waiting and the work of other
// threads do not enter the figure.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Joins whole seconds and nanoseconds: 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the call exactly once on the current thread. The time is that of this thread, while the
// memory figure covers the whole process, so other threads should be quiet during a measurement.
template <class Call>
Cost Measure(Call&& call) {
    Cost cost;
#ifdef QUENRAK_SANITIZER_TEST_ASAN
    // Static, so the hooks are registered once for all inputs of the loop that uses this function;
    // the interface offers no way to take them out again. The static belongs to one instantiation,
    // that is to one type of callable. A zero result means that registration failed, and peakBytes
    // then stays -1.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    gLiveBytes = 0;
    gPeakBytes = 0;
    // Switched on last, after both counters are zero, so that no allocation is counted and then
    // wiped out.
    gCounting = installed;
#else
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Writing 5 to clear_refs has just set the process's high-water mark back to its present
    // resident size. Without that, the mark could still be that of an earlier, larger test, and
    // the difference below would say nothing about this call.
    const int64_t before = StatusKilobytes("VmRSS:");
#endif
    // Read after the preparations, so that registering hooks or reading /proc is not charged to
    // the call.
    const double start = ThreadCpuSeconds();
    call();
    cost.cpuSeconds = ThreadCpuSeconds() - start;
#ifdef QUENRAK_SANITIZER_TEST_ASAN
    // Closed before the result is read, so that later allocations of the test itself do not move
    // the peak.
    gCounting = false;
    if (installed) cost.peakBytes = gPeakBytes.load();
#else
    const int64_t high = StatusKilobytes("VmHWM:");
    // Both readings must have succeeded. The status file counts in units of 1024 bytes: 20,000
    // before and 50,000 at the peak give 30,720,000 bytes.
    if (before >= 0 && high >= 0) cost.peakBytes = (high - before) * 1024;
#endif
    return cost;
}

std::string NestedDivs(size_t levels) {
    std::string html;
    // Each level costs 5 bytes for <div> and 6 for </div>, and the text takes 9 of the 16 spare
    // bytes, so the string never grows while it is built: 200 levels make 2,209 bytes.
    html.reserve(levels * 11 + 16);
    for (size_t i = 0; i < levels; ++i) html += "<div>";
    html += "deep text";
    for (size_t i = 0; i < levels; ++i) html += "</div>";
    return html;
}

// A long newsletter: tables of styled cells with links and pictures.
std::string Newsletter(size_t bytes) {
    // Every block is well formed and complete, and brings a style attribute, a web link with an
    // escaped ampersand and a cid: picture, so the length test also exercises the attribute and
    // CSS paths over and over.
    const std::string block =
        "<table width=\"100%\" style=\"border-collapse:collapse\"><tr><td style=\"padding:8px;color:#333;"
        "font-family:Arial\"><h2 style=\"margin:0\">Weekly news</h2><p>Our latest <b>offers</b> and "
        "<a href=\"https://shop.example.com/item?id=1&amp;ref=mail\">stories</a> for you, with a "
        "<img src=\"cid:pic1\" width=\"80\" alt=\"picture\"> picture.</p></td></tr></table>\n";
    // The sheet comes first and only once; it contains a plain rule and an @media block.
    std::string html = "<html><head><style>td { font-size: 14px } @media (max-width: 600px) { td { width: 100% } }"
                       "</style></head><body>";
    while (html.size() < bytes) html += block;
    // Whole blocks are added until the size is reached, so the result is never shorter than asked
    // for and exceeds it by less than one block plus these closing tags.
    return html + "</body></html>";
}

// The deep mails that crashed the client on reply and the longest bodies
// are sanitised in bounded time and memory; the text stays.
TEST(HtmlSanitizer, DeepAndLongBodiesFinishInBoundedTimeAndMemory) {
    // Owns its text, so that building the input lies outside the measured call.
    struct Input {
        const char* name;
        std::string html;
    };
    const Input inputs[] = {
        {"12,000 nested divs", NestedDivs(12000)},
        {"100,000 nested divs", NestedDivs(100000)},
        {"100,000 unclosed spans in divs", [] {
             // Two elements are opened in every turn and none is closed: 50,000 turns give 100,000
             // open levels, with the only text at the very bottom.
             std::string h;
             for (int i = 0; i < 50000; ++i) h += "<span><div>";
             return h + "deep text";
         }()},
        {"20 MiB newsletter", Newsletter(20u << 20)},
    };
    for (const auto& input : inputs) {
        // Declared outside the measured call so that the result can be checked afterwards; its
        // buffer still counts towards the peak, since it is allocated inside the call.
        std::string out;
        const Cost cost = Measure([&] { out = SanitizeMailHtml(input.html); });
        // Printed for passing runs too, so the real cost can be read from the log; a peak of -1.0
        // stands for a build that could not measure it.
        std::printf("[ sanitise ] %-32s %9zu bytes in, %9zu out: %.3f s CPU, peak heap %.1f MiB\n", input.name,
                    input.html.size(), out.size(), cost.cpuSeconds,
                    cost.peakBytes < 0 ? -1.0 : static_cast<double>(cost.peakBytes) / (1 << 20));
        // Not a timing: a bound ten times what a quiet machine takes, far
        // below the minutes an unbounded parse of 100,000 levels takes, so
        // that a sanitizer build on a loaded machine still passes.
        EXPECT_LT(cost.cpuSeconds, 10.0) << input.name;
        // 64 MiB for any input, the 20 MiB one included. The check is skipped where there is no
        // figure, because -1 would pass it without meaning anything.
        if (cost.peakBytes >= 0) EXPECT_LT(cost.peakBytes, int64_t{64} << 20) << input.name;
        EXPECT_EQ(quenrak::test::CheckSanitizedHtml(out, 600), "") << input.name;
        // The two branches hang on the sanitiser's own limit, not on the names of the inputs:
        // below it the text at the bottom must survive, at or above it the input is cut. If the
        // limit is changed, the list still needs an input on each side for both branches to run.
        if (input.html.size() < wan::kMaxSanitizedHtmlBytes) {
            EXPECT_NE(out.find("deep text"), std::string::npos) << input.name;
        } else {
            // A cut body can no longer be compared with its input, so three things stand in for
            // that: a bound on the size, a text from the start of the mail, and the notice that
            // something is left out.
            EXPECT_LE(out.size(), 2 * wan::kMaxSanitizedHtmlBytes) << input.name;
            EXPECT_NE(out.find("Weekly news"), std::string::npos);
            EXPECT_NE(out.find("too long to be shown"), std::string::npos);
        }
    }
    // Nesting up to the bound is kept as it came.
    EXPECT_EQ(SanitizeMailHtml(NestedDivs(200)), NestedDivs(200));
}

// The cut never splits a character, and markup cut in the middle of a tag
// is dropped rather than shown.
TEST(HtmlSanitizer, ALongBodyIsCutAtACharacterBoundary) {
    // The text grows in steps of three bytes from a start of three, so its last character ends
    // between one byte before and one byte after the limit. A cut at the limit would therefore
    // fall inside that character, right behind it, or one byte into the link that follows.
    std::string html = "<p>";
    while (html.size() < wan::kMaxSanitizedHtmlBytes - 1) html += "\xe6\x96\x87";
    // Stands at the limit so that at most its first byte can fit; neither a fragment of the tag
    // nor the word tail may then show up in the result.
    html += "<a href=\"https://example.com\">tail</a></p>";
    const std::string out = SanitizeMailHtml(html);
    // The notice is the last paragraph of the output, so searching from the end finds its start,
    // and everything before it is the cut body.
    const size_t notice = out.rfind("<p>");
    ASSERT_NE(notice, std::string::npos);
    const std::string body = out.substr(0, notice);
    // "<p>", whole three-byte characters, "</p>".
    EXPECT_EQ((body.size() - 7) % 3, 0u);
    // The word occurs only in the link behind the limit, so finding it would mean that text past
    // the cut was kept.
    EXPECT_EQ(body.find("tail"), std::string::npos);
    EXPECT_NE(out.find("too long to be shown"), std::string::npos);
}

TEST(HtmlSanitizer, EscapesEveryMarkupCharacterOfAPlainText) {
    // The whole tag must become text, since callers put the result between pieces of real markup.
    EXPECT_EQ(EscapeHtmlText("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
    // The ampersand is the delicate one: each input character is escaped once. Were & replaced
    // after the quotes, the &quot; just written would turn into &amp;quot;.
    EXPECT_EQ(EscapeHtmlText("Tom & \"Jerry\" 'n'"), "Tom &amp; &quot;Jerry&quot; &#39;n&#39;");
    EXPECT_EQ(EscapeHtmlText("plain"), "plain");
}

// A little-endian MO catalogue of the given pairs (no hash table).
std::vector<unsigned char> Catalogue(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<unsigned char> out;
    // Writes the lowest byte first on any host: 0x950412de goes out as de 12 04 95.
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const uint32_t n = static_cast<uint32_t>(pairs.size());
    // The header is seven 32-bit words, so the first table starts at byte 28.
    const uint32_t originals = 28;
    // Each table has one entry of 8 bytes per pair, a length and an offset. For four pairs the
    // translations start at 60 and the texts at 92.
    const uint32_t translations = originals + 8 * n;
    uint32_t text = translations + 8 * n;
    // Collects all texts, first the keys and then the values, so that an offset is the start of
    // the text area plus the size collected so far.
    std::string strings;
    std::vector<std::pair<uint32_t, uint32_t>> keys, values;
    for (const auto& [key, value] : pairs) {
        keys.emplace_back(static_cast<uint32_t>(key.size()), text + static_cast<uint32_t>(strings.size()));
        // The terminating zero is stored but not included in the length. With four pairs "Re:%s"
        // has length 5 and offset 92, and the next key starts at 98.
        strings += key + '\0';
    }
    for (const auto& [key, value] : pairs) {
        values.emplace_back(static_cast<uint32_t>(value.size()), text + static_cast<uint32_t>(strings.size()));
        strings += value + '\0';
    }
    // In order: the magic number, revision 0, the number of pairs, the offsets of the two tables,
    // and a hash table of size 0 at offset 0. The order is fixed by the format.
    for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) put(v);
    // The comma operator guarantees that the length is written before the offset, as the format
    // wants it.
    for (const auto& [length, offset] : keys) put(length), put(offset);
    for (const auto& [length, offset] : values) put(length), put(offset);
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

TEST(LocalizedText, UsesOnlyTranslationsWhoseFormatFitsOneText) {
    const std::string domain = "drafts-test";
    // One translation that fits its key, one with a second %s, one whose conversions are not texts
    // at all, and one without any format.
    const auto bytes = Catalogue({{"Re:%s", "AW: %s"}, {"Fwd:%s", "WG: %s %s"}, {"Bad:%s", "%n%d"},
                                  {"Recipient is empty", "Kein Empfänger"}});
    // The catalogue goes into a domain of its own, so these made-up translations cannot meet the
    // ones that other tests look up in the default domain.
    I18N::I18nUtils::getInstance()->addMO(bytes.data(), bytes.size(), [](int) { return 0; }, 1, domain);
    // The argument stands for what a user or a mail supplies, for example a subject.
    struct FormatCase {
        const char* key;
        const char* argument;
        const char* expected;
    };
    // In "50%% of %s" the doubled sign is a literal percent and not a conversion, so the key still
    // counts as a format for one text and gives "50% of x". "%d items" does not fit, and the
    // argument is then left out altogether.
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
    // A text without a translation comes back as the key itself, so callers get readable English
    // instead of nothing.
    EXPECT_EQ(wan::LocalizedText("Recipient is invalid", domain), "Recipient is invalid");
    // The registry of catalogues is shared by the whole process, so the domain is taken out again
    // for the tests that follow.
    I18N::I18nUtils::getInstance()->removeMO(domain);
}

}  // namespace
