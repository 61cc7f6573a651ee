// Text-field helpers of the screens: a value change that cross-fades, the
// keyword background of a search, nil-safe values, and the "N more" text
// that ends a shortened recipient list. GUI thread.
#pragma once

#include <QLabel>
#include <QString>
#include <optional>

#include "Infrastructure/Category/nsattributedstring_wanex.h"

namespace kvm::field {
inline constexpr int kAnimatedFadeMs = 500;
// Nothing when the text is the label's already; else the label fades out
// (0.5 s, ease-out), takes the text and fades in (0.5 s, ease-in). True
// when a change started.
bool setAnimatedStringValue(QLabel* label, const QString& text);
// Gives each case-insensitive occurrence of the keyword the keyword
// background; the text itself stays plain (it is escaped, never markup).
void highlightKeyword(QLabel* label, const QString& keyword);
// The label's text without the highlight's markup.
QString plainText(const QLabel* label);
// A null text sets the empty text.
void setWanStringValue(QLabel* label, const QString& text);
inline QString wanStringValue(const QLabel* label) { return plainText(label); }
}  // namespace kvm::field

class QAbstractButton;

namespace kvm::button {
// A centred title in the colour (and font, when given). One function serves
// the title set with and without a font, under either name; a button here
// has no alternate title to set beside it.
void setStringValue(QAbstractButton* button, const QString& text, const QColor& color,
                    const std::optional<QFont>& font = std::nullopt);
// The icon font's glyph of the name, sized to the control's width; nothing
// is set when no image results.
void setImageWithIconName(QAbstractButton* button, const QString& iconName, const QColor& color);
void setImageWithIconName(QLabel* view, const QString& iconName, const QColor& color);
}  // namespace kvm::button

class WANUIUtil {
public:
    // The icon character alone for 0; else the localized count text in
    // grey 0.2 (12-pixel font, left-aligned) and then the icon character.
    static kvm::KVMAttributedString showMoreTitleWithRemainCount(unsigned count);
    static QString moreIconCharacter();
};
