// Pinyin of names for the contact screens' sort and search forms, through
// ICU's transliterators ("Han-Latin", then "Latin-ASCII").
//
// The forms follow the ones the service writes with every contact it
// stores ("nameInPinyin", "nameInJianpin"), so that a contact a screen
// writes keeps its place in the list once the service's answer comes back:
// everything lower case, the syllables of adjacent Chinese characters run
// together ("林伟" gives "linwei" and "lw"), and the text outside Chinese
// characters kept as it stands in both forms (accents dropped: "Bob 张"
// gives "bob zhang" and "bob z").
//
// It does not go through the core's `wan::PinyinOfString` and
// `wan::JianpinOfString`: their forms ("ZhangSan", and "#" for letters
// that are neither Chinese nor Latin) are the core's own search keys, not
// the service's, and a contact sorted by them would move once the service
// answered.
//
// Synchronous; any thread (each thread uses a transliterator of its own).
#pragma once

#include <QString>

class WANPinyinConverter {
public:
    // The full pinyin in Latin letters; other characters kept.
    static QString pinyin(const QString& text);
    // The initials of the pinyin syllables; other characters kept.
    static QString jianpin(const QString& text);
};
