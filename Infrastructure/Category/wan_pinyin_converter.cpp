/*
 * Both conversions pass UTF-8 to the core and back, differing only in the core function they call.
 */
#include "Infrastructure/Category/wan_pinyin_converter.h"

#include "driver/util/pinyin.h"

QString WANPinyinConverter::pinyin(const QString& text) {
    return QString::fromStdString(wan::PinyinOfString(text.toStdString()));
}

QString WANPinyinConverter::jianpin(const QString& text) {
    return QString::fromStdString(wan::JianpinOfString(text.toStdString()));
}
