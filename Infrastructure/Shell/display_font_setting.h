// A compose font as the settings keep it: name, size in points and colour.
#pragma once

#include <optional>
#include <QString>
#include <QVariantMap>

namespace biz {

// A colour's components, each from 0 to 1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Rgba&) const = default;
};

struct DisplayFontSetting {
    QString fontName;
    double fontSize = 0;
    std::optional<Rgba> color;

    // "Helvetica Neue", 14 points, RGB 73/79/80.
    static DisplayFontSetting defaultComposeFont();
    // "color:#RRGGBB;font-size:<size>px;font-family:'<name>'"; an invalid
    // colour is "black".
    QString cssStyleRepresent() const;

    // The stored form; the size is kept as a single-precision number, so
    // it reads back as the nearest float.
    QVariantMap archive() const;
    // False when `stored` is not a font's stored form.
    static bool unarchive(const QVariant& stored, DisplayFontSetting& out);
    bool operator==(const DisplayFontSetting& other) const {
        return fontName == other.fontName && fontSize == other.fontSize && color == other.color;
    }
};

}  // namespace biz
