// Pinyin of names for the contact screens' sort and search forms: the
// core's conversion (`wan::PinyinOfString`, `wan::JianpinOfString`) with
// the text handed over as UTF-8. Chinese characters become their syllables
// ("张三" gives "ZhangSan" and "ZS"); other text keeps its letters and
// their case ("Mary Ann" stays "Mary Ann").
//
// Synchronous; any thread.
#pragma once

#include <QString>

class WANPinyinConverter {
public:
    // The full pinyin of the text.
    static QString pinyin(const QString& text);
    // The pinyin initials of the text.
    static QString jianpin(const QString& text);
};
