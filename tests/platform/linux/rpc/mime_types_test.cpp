/*
 * Gives contentTypeForFileName file names with a small type table and checks which source answers:
 * the table, then the built-in types, then application/octet-stream. One last call goes without a
 * table.
 */
#include "platform/linux/mime_types.h"

#include <gtest/gtest.h>

namespace zorvel::platform {
namespace {

TEST(MimeTypes, ExtensionsMapByTheTableThenTheBuiltInsThenTheDefault) {
    const std::string table =
        "# comment line\n"
        "application/pdf\t\t\t\tpdf\n"
        "image/x-custom  cst CST2  # trailing comment\n"
        "text/plain txt\n"
        "text/other txt\n";
    // Case does not count on either side: "PDF" finds the table's pdf, and "cst2" finds its CST2.
    // In "dir.d/file" the dot belongs to the directory, so the name has no extension.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"report.pdf", "application/pdf"},
        {"/tmp/dir.d/REPORT.PDF", "application/pdf"},
        {"pic.cst2", "image/x-custom"},
        {"a.txt", "text/plain"},  // the first line naming it wins
        {"photo.jpeg", "image/jpeg"},  // built in
        {"archive.unknownext", "application/octet-stream"},
        {"no_extension", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"dir.d/file", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(contentTypeForFileName(c.name, table), c.type) << c.name;
    // The system table knows the usual types.
    EXPECT_EQ(contentTypeForFileName("x.png"), "image/png");
}

}  // namespace
}  // namespace zorvel::platform
