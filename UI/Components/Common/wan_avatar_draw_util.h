// Letter avatars: a disc in a colour chosen from the person's address with
// the first character of the display name (or the address) in white. Drawn
// placeholders are kept in the shared image cache's memory, never on disk.
// Any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class WANAvatarDrawUtil {
public:
    // From the memory cache, or drawn and cached under the address and
    // width. A null nick name or an empty one falls back to the address.
    static QImage placeHolderWithEmail(const QString& email, const QString& nickName, double width);
    static QString placeHolderCacheKey(const QString& email, double width);
    static QImage drawAvatar(const QSizeF& size, const QColor& background, double cornerRadius, const QString& letter);
    // The palette colour of a key, the same for any case of it.
    static QColor colorWithKey(const QString& key);
    // The first whole character (with its combining marks, or a surrogate
    // pair, or an emoji sequence); one unit or an empty text unchanged; a
    // null text "#".
    static QString lettersFromNickName(const QString& name);
    // The letter's size in pixels for an avatar's width.
    static double fontPixelSizeForWidth(double width);
    // Where a letter of `text` size is drawn, from its top, in an avatar of
    // `size`: the centred rectangle made integral (origin floored, far
    // edges rounded up).
    static QRectF letterRect(const QSizeF& size, const QSizeF& text);
    // A picture of a person cut to a disc of `size`, as the letter avatars
    // are.
    static QImage circledImage(const QImage& image, const QSize& size);
};
