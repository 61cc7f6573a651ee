/*
 * Checks how a file extension leads to the name of an icon. The tests go from single lookups,
 * through the shortening of office extensions, to the complete set of names that the supported
 * other types can give.
 */
#include "Infrastructure/Category/wan_file_type.h"

#include <gtest/gtest.h>

#include "Infrastructure/Category/nsstring_wanex.h"

namespace {

TEST(WANFileTypeTest, ExtensionsNameTheIconOfTheirKindBeforeTheirOwn) {
    // Upper, mixed and lower case must give the same icon, and an extension that is empty or
    // unknown gives "file_icon_null" instead of an empty name.
    const struct {
        const char* extension;
        const char* icon;
    } cases[] = {
        {"JPG", "file_icon_image"}, {"Jpeg", "file_icon_image"}, {"jpg", "file_icon_image"},
        {"png", "file_icon_image"},  // in the other set too: the kind wins
        {"avi", "file_icon_video"},  {"MOV", "file_icon_video"}, {"wav", "file_icon_music"},
        {"DOCX", "file_icon_doc"},   {"xlsx", "file_icon_xls"},  {"pptx", "file_icon_ppt"},
        {"doc", "file_icon_doc"},    {"pdf", "file_icon_pdf"},   {"music", "file_icon_music"},
        {"image", "file_icon_image"}, {"video", "file_icon_video"}, {"7z", "file_icon_7z"},
        {"", "file_icon_null"},      {"exe", "file_icon_null"},  {"desktop", "file_icon_null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WANFileType::iconForFileType(QString::fromLatin1(c.extension)), QLatin1String(c.icon)) << c.extension;
        // The shared string helper answers the same names.
        EXPECT_EQ(kvm::string::iconForFileType(QString::fromLatin1(c.extension)), QLatin1String(c.icon));
    }
}

TEST(WANFileTypeTest, OfficeExtensionsLoseTheirLastLetterOnlyInLowerCase) {
    EXPECT_EQ(WANFileType::normalizeOfficeFileExtension(QStringLiteral("docx")), QStringLiteral("doc"));
    EXPECT_EQ(WANFileType::normalizeOfficeFileExtension(QStringLiteral("xlsx")), QStringLiteral("xls"));
    // Upper case comes back unchanged, so a caller that needs the short form has to lower the case
    // first.
    EXPECT_EQ(WANFileType::normalizeOfficeFileExtension(QStringLiteral("DOCX")), QStringLiteral("DOCX"));
    EXPECT_EQ(WANFileType::normalizeOfficeFileExtension(QStringLiteral("pdf")), QStringLiteral("pdf"));
}

TEST(WANFileTypeTest, EveryIconNameOfTheOtherSetIsOneOfTheTwentyTypedIcons) {
    // A set, because several extensions may share an icon. Comparing for equality fails on a
    // missing name as well as on an extra one, "file_icon_null" included, so a supported type
    // without an icon shows up here.
    QSet<QString> names;
    for (const QString& extension : WANFileType::supportOtherTypes()) names.insert(WANFileType::iconForFileType(extension));
    const QSet<QString> expected = {
        "file_icon_image", "file_icon_video", "file_icon_music", "file_icon_7z",  "file_icon_ai",  "file_icon_doc",
        "file_icon_emf",   "file_icon_eml",   "file_icon_iso",   "file_icon_pdf", "file_icon_ppt", "file_icon_psd",
        "file_icon_qt",    "file_icon_rar",   "file_icon_reg",   "file_icon_ttc", "file_icon_txt", "file_icon_wmf",
        "file_icon_xls",   "file_icon_zip"};
    EXPECT_EQ(names, expected);
}

}  // namespace
