// libFuzzer target of the mail HTML sanitiser. Whatever the input, the
// output parsed again holds no script, event handler, script or remote
// style address, foreign content or covering position, and is nested at
// most a few hundred levels; the style filter's output is safe and a fixed
// point of the filter.
#include <cstdint>
#include <cstdio>
#include <string>

#include "src/mail/draft/css_filter.h"
#include "src/mail/draft/html_sanitizer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/html_safety_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string html = wan::SanitizeMailHtml(input);
    const std::string problem = quenrak::test::CheckSanitizedHtml(html, 600);
    if (!problem.empty()) std::fprintf(stderr, "unsafe output (%s): %s\n", problem.c_str(), html.c_str());
    FUZZ_CHECK(problem.empty());

    const std::string declarations = wan::FilterCssDeclarations(input);
    const std::string declarationProblem = quenrak::test::CheckCssText(declarations);
    if (!declarationProblem.empty()) {
        std::fprintf(stderr, "unsafe declarations (%s): %s\n", declarationProblem.c_str(), declarations.c_str());
    }
    FUZZ_CHECK(declarationProblem.empty());
    FUZZ_CHECK(wan::FilterCssDeclarations(declarations) == declarations);

    const std::string sheet = wan::FilterCssStyleSheet(input);
    const std::string sheetProblem = quenrak::test::CheckCssText(sheet);
    if (!sheetProblem.empty()) std::fprintf(stderr, "unsafe style sheet (%s): %s\n", sheetProblem.c_str(), sheet.c_str());
    FUZZ_CHECK(sheetProblem.empty());
    FUZZ_CHECK(sheet.find('<') == std::string::npos);
    FUZZ_CHECK(wan::FilterCssStyleSheet(sheet) == sheet);
    return 0;
}
