#include "Infrastructure/Category/wan_pinyin_converter.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QStringList>
#include <memory>

namespace {

// ICU transliterators keep state while they run: one per thread.
icu::Transliterator* transliterator() {
    thread_local std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return instance.get();
}

QString transliterated(const QString& text) {
    icu::Transliterator* t = transliterator();
    if (!t) return text;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

bool isHan(char32_t c) { return QChar::script(c) == QChar::Script_Han; }

// The text cut where it passes between Chinese characters and the rest,
// each piece converted: a Chinese run into its syllables, the rest into
// one piece as it stands (accents dropped).
struct Piece {
    bool han = false;
    QStringList parts;
};

QList<Piece> pieces(const QString& text) {
    QList<Piece> out;
    QString run;
    bool runHan = false;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        const QString latin = transliterated(run).toLower();
        Piece piece{runHan, {}};
        if (runHan) {
            piece.parts = latin.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            piece.parts = {latin};
        }
        out.append(piece);
        run.clear();
    };
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        const bool han = isHan(point);
        if (han != runHan) {
            flush();
            runHan = han;
        }
        run.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&point), 1));
    }
    flush();
    return out;
}

}  // namespace

QString WANPinyinConverter::pinyin(const QString& text) {
    QString out;
    for (const Piece& piece : pieces(text)) out.append(piece.parts.join(QString()));
    return out;
}

QString WANPinyinConverter::jianpin(const QString& text) {
    QString out;
    for (const Piece& piece : pieces(text)) {
        if (!piece.han) {
            out.append(piece.parts.join(QString()));
            continue;
        }
        for (const QString& syllable : piece.parts) out.append(syllable.left(1));
    }
    return out;
}
