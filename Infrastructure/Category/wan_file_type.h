// File-name extensions sorted into kinds (image, video, music, one of the
// types that have an icon of their own, or none) and the name of the icon
// image of each kind. The sets are built once and shared; any thread.
#pragma once

#include <QSet>
#include <QString>

class WANFileType {
public:
    // "file_icon_image", "file_icon_video", "file_icon_music",
    // "file_icon_<type>" for a type with an icon of its own (office types
    // by their older names: docx gives "file_icon_doc"), else
    // "file_icon_null". The extension is compared in lower case.
    static QString iconForFileType(const QString& extension);

    static const QSet<QString>& supportImageTypes();
    static const QSet<QString>& supportMusicTypes();
    static const QSet<QString>& supportVideoTypes();
    static const QSet<QString>& supportOtherTypes();
    static const QSet<QString>& officeExtensions();
    // docx, pptx and xlsx lose their last letter; anything else is returned
    // as it is (case-sensitive: callers pass lower case).
    static QString normalizeOfficeFileExtension(const QString& extension);
};
