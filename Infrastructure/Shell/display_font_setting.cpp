/*
 * Turns a compose font into CSS for display and into a variant map for storage, and reads that map
 * back. An absent colour becomes black in the CSS and an empty list in the map.
 */
#include "Infrastructure/Shell/display_font_setting.h"

#include <cmath>

namespace biz {

DisplayFontSetting DisplayFontSetting::defaultComposeFont() {
    return {QStringLiteral("Helvetica Neue"), 14.0, Rgba{73 / 255.0, 79 / 255.0, 80 / 255.0, 1.0}};
}

QString DisplayFontSetting::cssStyleRepresent() const {
    QString colour = QStringLiteral("black");
    if (color) {
        // Rounding matters because 73 / 255.0 * 255.0 may fall just below 73, which truncation
        // would make 72. The default colour gives "#494F50"; alpha is not written.
        const auto part = [](double value) { return static_cast<long>(std::lround(value * 255.0)); };
        colour = QString::asprintf("#%02lX%02lX%02lX", part(color->red), part(color->green), part(color->blue));
    }
    // The size has six decimals, so 14 gives "14.000000px". One arg call fills all the places in a
    // single pass, so a "%1" inside the font name stays as it is.
    return QStringLiteral("color:%1;font-size:%2px;font-family:'%3'")
        .arg(colour, QString::asprintf("%f", fontSize), fontName);
}

QVariantMap DisplayFontSetting::archive() const {
    return {{QStringLiteral("fontName"), fontName},
            {QStringLiteral("fontColor"),
             color ? QVariantList{color->red, color->green, color->blue, color->alpha} : QVariantList()},
            {QStringLiteral("fontSize"), static_cast<float>(fontSize)}};
}

bool DisplayFontSetting::unarchive(const QVariant& stored, DisplayFontSetting& out) {
    if (stored.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap map = stored.toMap();
    if (!map.contains(QStringLiteral("fontName")) || !map.contains(QStringLiteral("fontSize"))) return false;
    bool ok = false;
    const float size = map.value(QStringLiteral("fontSize")).toFloat(&ok);
    if (!ok) return false;
    // Nothing is written to out before the checks above pass, so a failed read leaves it
    // unchanged.
    out.fontName = map.value(QStringLiteral("fontName")).toString();
    out.fontSize = size;
    const QVariantList colour = map.value(QStringLiteral("fontColor")).toList();
    // Clearing first keeps a colour already in out from surviving when the stored list does not
    // have four parts.
    out.color.reset();
    if (colour.size() == 4) {
        out.color = Rgba{colour[0].toDouble(), colour[1].toDouble(), colour[2].toDouble(), colour[3].toDouble()};
    }
    return true;
}

}  // namespace biz
