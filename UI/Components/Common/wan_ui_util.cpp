/*
 * Sets texts, highlights and icons on labels and buttons, and builds the text that closes a
 * shortened list. A highlighted label shows markup, so its plain text is kept beside it in a
 * dynamic property; the comparisons and further highlights read that through `plainText`. Setting
 * a new text goes through `setFieldText`, which clears the property, so the two cannot drift
 * apart.
 */
#include "UI/Components/Common/wan_ui_util.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace {

// Valid only while the label shows highlight markup; without it the label's own text is the plain
// one.
constexpr char kPlainTextProperty[] = "quenrak_plainText";

QGraphicsOpacityEffect* fieldFadeEffect(QLabel* label) {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect())) return effect;
    auto* effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(1);
    // The label takes ownership of the effect and deletes a graphics effect of another kind that
    // it had.
    label->setGraphicsEffect(effect);
    return effect;
}

void setFieldText(QLabel* label, const QString& text) {
    // An invalid QVariant removes the property; left in place, `plainText` would go on returning
    // the old text. The plain format then shows a text such as "<b>" literally.
    label->setProperty(kPlainTextProperty, QVariant());
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

}  // namespace

namespace kvm::field {

QString plainText(const QLabel* label) {
    const QVariant plain = label->property(kPlainTextProperty);
    return plain.isValid() ? plain.toString() : label->text();
}

bool setAnimatedStringValue(QLabel* label, const QString& text) {
    // Compared with the plain text, so a highlighted label that already shows this text does not
    // fade.
    if (!label || text == plainText(label)) return false;
    QGraphicsOpacityEffect* effect = fieldFadeEffect(label);
    QPointer<QLabel> guard(label);
    // Starts from the present opacity, so a label caught half faded goes on from 0.5 instead of
    // jumping to 1. The text changes only at opacity 0; both halves together take 1000 ms.
    kvm::fadeValue(effect, effect->opacity(), 0, kAnimatedFadeMs, easeOutCurve(),
                   [effect](double v) { effect->setOpacity(v); },
                   [guard, effect, text] {
                       // The label can be destroyed during the fade-out, and the effect, its
                       // child, goes with it; neither may be touched then.
                       if (!guard) return;
                       setFieldText(guard, text);
                       kvm::fadeValue(effect, 0, 1, kAnimatedFadeMs, easeInCurve(),
                                      [effect](double v) { effect->setOpacity(v); });
                   });
    return true;
}

void highlightKeyword(QLabel* label, const QString& keyword) {
    if (!label) return;
    const QString text = plainText(label);
    const auto ranges = attributed::keywordRanges(text, keyword);
    if (ranges.isEmpty()) return;
    const QString background = attributed::keywordBackground().name();
    QString html;
    int at = 0;
    for (const auto& [start, length] : ranges) {
        // The ranges count characters of the unescaped text, so each piece is cut first and
        // escaped afterwards. For "a<b" with a match at {2, 1}, the first piece "a<" becomes
        // "a&lt;", then "b" goes into the span and `at` ends at 3.
        html += text.mid(at, start - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:%1\">").arg(background) +
                text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>");
        at = start + length;
    }
    html += text.mid(at).toHtmlEscaped();
    label->setTextFormat(Qt::RichText);
    // Rich text would otherwise collapse runs of spaces and line breaks that the plain label
    // shows.
    label->setText(QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(html));
    // Lets the next highlight start from the text rather than from this markup.
    label->setProperty(kPlainTextProperty, text);
    label->update();
}

void setWanStringValue(QLabel* label, const QString& text) {
    if (label) setFieldText(label, text.isNull() ? QStringLiteral("") : text);
}

}  // namespace kvm::field

namespace kvm::button {

void setStringValue(QAbstractButton* button, const QString& text, const QColor& color,
                    const std::optional<QFont>& font) {
    if (!button) return;
    button->setText(text);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::WindowText, color);
    button->setPalette(p);
    if (font) button->setFont(*font);
}

void setImageWithIconName(QAbstractButton* button, const QString& iconName, const QColor& color) {
    if (!button) return;
    const QImage image = kvm::icon::imageWithIconName(iconName, button->width(), color);
    if (image.isNull()) return;
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    // A QIcon is drawn no larger than the button's icon size, so a bigger glyph would be shrunk
    // without this.
    button->setIconSize(image.size());
}

void setImageWithIconName(QLabel* view, const QString& iconName, const QColor& color) {
    if (!view) return;
    const QImage image = kvm::icon::imageWithIconName(iconName, view->width(), color);
    if (!image.isNull()) view->setPixmap(QPixmap::fromImage(image));
}

}  // namespace kvm::button

QString WANUIUtil::moreIconCharacter() { return QXCityIconFont::glyphForName(QStringLiteral("U+E625")); }

kvm::KVMAttributedString WANUIUtil::showMoreTitleWithRemainCount(unsigned count) {
    const QColor grey = QColor::fromRgbF(0.2, 0.2, 0.2, 1.0);
    QTextCharFormat icon;
    icon.setFont(QXCityIconFont::fontWithSize(12));
    icon.setForeground(grey);
    kvm::KVMAttributedString out;
    if (count > 0) {
        out.text = kvm::localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(count);
        QTextCharFormat text;
        text.setFont(KVMUIConfiguration::shared().r12Font());
        text.setForeground(grey);
        out.formats.append({0, int(out.text.size()), text});
    }
    // The icon's range starts where the count text ends. With a count text of 6 characters and a
    // glyph of 1, the ranges are {0, 6} and {6, 1}; for count 0 the only one is {0, 1}.
    const int at = int(out.text.size());
    out.text += moreIconCharacter();
    out.formats.append({at, int(out.text.size()) - at, icon});
    return out;
}
