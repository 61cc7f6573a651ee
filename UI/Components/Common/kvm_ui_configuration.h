// The style schema's values the shared controls use, until the schema
// itself lands: the regular 14-pixel system font and the palette's t3.
#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>

class KVMUIConfiguration {
public:
    static QFont r14Font() {
        QFont font = QGuiApplication::font();
        font.setPixelSize(14);
        font.setWeight(QFont::Normal);
        return font;
    }
    static QColor t3Color() { return QColor(0x33, 0x33, 0x33); }
};
