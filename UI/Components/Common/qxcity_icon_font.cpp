#include "UI/Components/Common/qxcity_icon_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "Infrastructure/Category/nsimage_zorvel.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace {

const QString kIconFontFile = QStringLiteral(":/iconfont/IconFont.ttf");
const QString kIconNameTable = QStringLiteral(":/iconfont/QuenrakIconFont.json");

QString& iconFontName() {
    // The family of the font file we ship (Debian's Fork Awesome), spelt as
    // the font system knows it; another name would find no font.
    static QString name = QStringLiteral("forkawesome");
    return name;
}

int& iconBundleRegistrations() {
    static int count = 0;
    return count;
}

const QHash<QString, QString>& iconGlyphTable() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> glyphs;
        QFile file(kIconNameTable);
        if (!file.open(QIODevice::ReadOnly)) return glyphs;
        const QJsonObject names = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = names.begin(); it != names.end(); ++it) {
            bool ok = false;
            const char32_t code = it.value().toObject().value(QStringLiteral("unicode")).toString().toUInt(&ok, 16);
            if (ok) glyphs.insert(it.key(), QString::fromUcs4(&code, 1));
        }
        return glyphs;
    }();
    return table;
}

bool iconFamilyKnown(const QString& family) { return QFontDatabase::families().contains(family); }

}  // namespace

QString QXCityIconFont::fontName() { return iconFontName(); }
void QXCityIconFont::setFontName(const QString& name) { iconFontName() = name; }

QString QXCityIconFont::registerFontWithURL(const QString& path) {
    // A file registered before is not registered again, as the desktop's
    // font manager refuses it; its family is answered.
    static QHash<QString, QString> registered;
    if (const auto it = registered.constFind(path); it != registered.constEnd()) return *it;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return registered[path] = families.isEmpty() ? QString() : families.first();
}

QFont QXCityIconFont::fontWithURL(const QString& path, double size) {
    static QHash<QString, QFont> cache;
    const QString key = path + u':' + QString::number(size);
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    static QHash<QString, QString> familyOfFile;
    QString family = familyOfFile.value(path);
    if (family.isEmpty()) family = familyOfFile[path] = registerFontWithURL(path);
    if (family.isEmpty()) return QFont();
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    cache.insert(key, font);
    return font;
}

QFont QXCityIconFont::fontWithSize(double size) {
    if (!iconFamilyKnown(fontName())) {
        ++iconBundleRegistrations();
        registerFontWithURL(kIconFontFile);
    }
    // Still unknown by its name: the font of the file, the name kept.
    if (!iconFamilyKnown(fontName())) return fontWithURL(kIconFontFile, size);
    QFont font(fontName());
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

QString QXCityIconFont::glyphForName(const QString& name) { return iconGlyphTable().value(name, name); }

QStringList QXCityIconFont::iconNames() { return iconGlyphTable().keys(); }

int QXCityIconFont::bundleRegistrations() { return iconBundleRegistrations(); }

void QXCityIconFont::install() {
    KVMUIConfiguration::iconImageProvider() = [](const QString& name, double width, const QColor& color) {
        return kvm::icon::imageWithIconName(name, width, color);
    };
}

QXCityIconInfo::QXCityIconInfo(const QString& iconName, qint64 size, const QColor& color)
    : text(QXCityIconFont::glyphForName(iconName)), size(size), color(color) {}

namespace kvm::icon {

QImage iconWithInfo(const QXCityIconInfo& info) {
    const int s = int(std::max<qint64>(info.size, 1));
    QImage big(2 * s, 2 * s, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    if (!info.text.isEmpty()) {
        QPainter p(&big);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(QXCityIconFont::fontWithSize(2.0 * s));
        p.setPen(info.color.isValid() ? info.color : QGuiApplication::palette().color(QPalette::Text));
        // centred in the square, not at its corner: the glyphs of Fork Awesome, the icon font shipped, are narrower than their em square, and at the corner each would sit off its middle by its own width.
        p.drawText(QRect(0, 0, 2 * s, 2 * s), Qt::AlignCenter, info.text);
    }
    return kvm::image::resizeImageWithSize(big, QSize(s, s));
}

QImage imageWithIconName(const QString& iconName, double width, const QColor& color) {
    const qint64 side = qint64(std::trunc(width));
    if (side < 1) return QImage();  // nothing to draw into
    return iconWithInfo(QXCityIconInfo(iconName, side, color));
}

}  // namespace kvm::icon
