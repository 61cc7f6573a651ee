// The icon font: the small pictograms of the interface are glyphs of one
// embedded font, looked up by icon name in the name table that ships with
// it. A name the table does not know draws its own characters. Font and
// table are loaded once; GUI thread (fonts are the application's).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QXCityIconFont {
public:
    static QString fontName();
    static void setFontName(const QString& name);
    // Registers a font file for this process; its first family, or an
    // empty text when the file is not a font.
    static QString registerFontWithURL(const QString& path);
    // The font of a file at a pixel size, cached by file and size.
    static QFont fontWithURL(const QString& path, double size);
    // The icon font at a pixel size; the embedded file is registered on
    // first need.
    static QFont fontWithSize(double size);
    // The glyph text of an icon name (or of a "U+XXXX" character name);
    // the name itself when the table does not have it.
    static QString glyphForName(const QString& name);
    // Every name of the table.
    static QStringList iconNames();
    // How many times the embedded file was registered (for tests).
    static int bundleRegistrations();
    // Gives the style schema its icon images (the schema draws none until
    // this is called, at start-up).
    static void install();
};

class QXCityIconInfo {
public:
    QXCityIconInfo(const QString& iconName, qint64 size, const QColor& color = QColor());
    static QXCityIconInfo iconInfoWithText(const QString& iconName, qint64 size, const QColor& color = QColor()) {
        return QXCityIconInfo(iconName, size, color);
    }
    QString text;
    qint64 size = 0;
    QColor color;  // invalid: the default text colour
};

namespace kvm::icon {
// A (size x size) image of the glyph, drawn at twice the size and scaled.
QImage iconWithInfo(const QXCityIconInfo& info);
// The glyph of a name; the width is cut to a whole number for the size.
QImage imageWithIconName(const QString& iconName, double width, const QColor& color = QColor());
}  // namespace kvm::icon
