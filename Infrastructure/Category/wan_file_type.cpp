/*
 * Maps a file extension to an icon name by looking it up in fixed sets of lower-case names. The
 * image, video and music sets decide first, then the set of types with their own icon, whose
 * office names are shortened before they form the icon name.
 */
#include "Infrastructure/Category/wan_file_type.h"

namespace {
// Entries must be written in lower case, because the lookup lowers the extension before comparing.
QSet<QString> setOf(std::initializer_list<const char*> names) {
    QSet<QString> out;
    for (const char* name : names) out.insert(QString::fromLatin1(name));
    return out;
}
}  // namespace

const QSet<QString>& WANFileType::supportImageTypes() {
    // The set is built on the first call, which the language makes safe across threads, and the
    // returned reference stays valid afterwards.
    static const QSet<QString> set =
        setOf({"jpg", "jpeg", "png", "bmp", "gif", "tga", "tiff", "raw", "pcx", "ico", "tif", "webp"});
    return set;
}

const QSet<QString>& WANFileType::supportMusicTypes() {
    static const QSet<QString> set = setOf({"aac", "ape", "mp3", "mid", "voc", "wav", "wma"});
    return set;
}

const QSet<QString>& WANFileType::supportVideoTypes() {
    static const QSet<QString> set = setOf({"3gp", "asf", "asx", "avi", "flv", "mpg", "mpeg", "mov", "mp4", "mkv",
                                            "rm", "rmvb", "vob", "wmv", "swf"});
    return set;
}

const QSet<QString>& WANFileType::supportOtherTypes() {
    static const QSet<QString> set =
        setOf({"7z",  "ai",  "avi",   "bmp",  "doc", "docx", "emf", "eml", "gif",  "ico",  "image", "iso", "jpeg", "jpg",
               "mov", "mp4", "mpg",   "music", "pdf", "png",  "ppt", "pptx", "psd", "qt",   "rar",   "raw", "reg",  "rmvb",
               "swf", "tif", "tiff",  "ttc",  "txt", "video", "wav", "wma", "wmf", "xls",  "xlsx", "zip"});
    return set;
}

const QSet<QString>& WANFileType::officeExtensions() {
    static const QSet<QString> set = setOf({"docx", "pptx", "xlsx"});
    return set;
}

QString WANFileType::normalizeOfficeFileExtension(const QString& extension) {
    return officeExtensions().contains(extension) ? extension.left(extension.size() - 1) : extension;
}

QString WANFileType::iconForFileType(const QString& extension) {
    const QString lower = extension.toLower();
    // The kind sets come first: an extension that also has an icon of its
    // own (avi, png) shows its kind.
    if (supportImageTypes().contains(lower)) return QStringLiteral("file_icon_image");
    // The image, video and music sets share no entry, so only their place before the last set
    // matters.
    if (supportVideoTypes().contains(lower)) return QStringLiteral("file_icon_video");
    if (supportMusicTypes().contains(lower)) return QStringLiteral("file_icon_music");
    // For "XLSX", lower is "xlsx", the last letter goes and the result is "file_icon_xls"; "pdf"
    // passes unchanged to "file_icon_pdf".
    if (supportOtherTypes().contains(lower)) return QStringLiteral("file_icon_") + normalizeOfficeFileExtension(lower);
    // An empty extension is in no set and ends here too.
    return QStringLiteral("file_icon_null");
}
