// Sanitising a 200 KB newsletter (a style sheet with @media rules, nested
// layout tables, styled cells, links and pictures), next to the parse alone
// of the same text by the same parser with its default options, in the same
// run. The sanitiser's own work is the depth-bounding rewrite before the
// parse, the style filter and the writer.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <string>

#include "bench/support/recording_reporter.h"
#include "src/mail/draft/html_sanitizer.h"

namespace {

// Builds one HTML mail text in memory and times two ways of processing it: a bare Gumbo parse and
// the full sanitiser call. Both benchmarks read the same immutable string, which is built on first
// use and kept for the life of the process, so their times compare like for like. `main` asks for
// the text first, runs the registered benchmarks through a recording reporter, and then has that
// reporter print the ratio of the two, which needs both runs to have finished.
const std::string& newsletter() {
    static const std::string html = [] {
        std::string out =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style type=\"text/css\">"
            "body { margin: 0; padding: 0 } table { border-collapse: collapse } "
            "td { font-family: Arial, sans-serif; font-size: 14px; color: #333333 } "
            "a[x-apple-data-detectors] { color: inherit !important } "
            "@media only screen and (max-width: 600px) { .col { width: 100% !important; display: block } "
            ".hide { display: none } }</style></head><body style=\"margin:0;background-color:#f4f4f4\">"
            "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">";
        int item = 0;
        // The size is tested before each row is added, so the last row overshoots: the loop ends
        // at 204,800 bytes or a little more, and the closing markup comes on top. `main` therefore
        // prints the real size.
        while (out.size() < 200 * 1024) {
            ++item;
            out += "<tr><td align=\"center\" style=\"padding:20px 10px;background-color:#ffffff\">"
                   "<table width=\"600\" class=\"col\" style=\"max-width:600px;border:1px solid #e0e0e0\"><tr>"
                   "<td class=\"col\" width=\"200\" valign=\"top\" style=\"padding:10px\"><a href=\"https://shop."
                   "example.com/p/";
            // The running number makes each row's product link and picture id differ from those of
            // the other rows.
            out += std::to_string(item);
            out += "?utm_source=mail&amp;utm_medium=news\"><img src=\"cid:img";
            out += std::to_string(item);
            out += "@news.example.com\" width=\"180\" height=\"120\" alt=\"Item\" style=\"display:block;border:0\">"
                   "</a></td><td class=\"col\" valign=\"top\" style=\"padding:10px;font-size:15px;line-height:22px\">"
                   "<h2 style=\"margin:0 0 8px 0;font-size:20px;color:#111\">Offer of the week</h2>"
                   "<p style=\"margin:0 0 12px 0\">Our latest <b>collection</b> is here &mdash; "
                   "<span style=\"color:#c00000\">20% off</span> until Sunday, with free delivery on orders over "
                   "&euro;50.</p><a href=\"https://shop.example.com/buy\" style=\"background-color:#0066cc;"
                   "color:#ffffff;padding:8px 16px;text-decoration:none;border-radius:4px\">Shop now</a>"
                   "</td></tr></table></td></tr>\n";
        }
        // Closes the outer table opened before the loop; each row has already closed its own inner
        // table.
        return out + "</table><p style=\"font-size:11px;color:#999\">You receive this mail because you "
                     "subscribed. <a href=\"https://news.example.com/unsubscribe\">Unsubscribe</a></p></body></html>";
    }();
    return html;
}

void BM_GumboParseOnly(benchmark::State& state) {
    const std::string& html = newsletter();
    for (auto _ : state) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
        benchmark::DoNotOptimize(output);
        // The tree is freed with the options it was made with, since they carry the deallocator.
        // Freeing happens inside the loop, so it counts towards the parse time.
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    // Total bytes over the whole run, for the throughput figure: 10 iterations over 205,000 bytes
    // give 2,050,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_GumboParseOnly)->Unit(benchmark::kMillisecond);

void BM_SanitizeMailHtml(benchmark::State& state) {
    const std::string& html = newsletter();
    for (auto _ : state) {
        // The result is a new string in each iteration, so its release is timed too.
        std::string out = wan::SanitizeMailHtml(html);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_SanitizeMailHtml)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf("newsletter: %zu bytes\n", newsletter().size());
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two names must match the benchmark functions' names, because the reporter is keyed by
    // function name.
    reporter.printRealTimeRatio("BM_SanitizeMailHtml", "BM_GumboParseOnly",
                                "sanitising / the parser's parse alone", "<= 2");
    return 0;
}
