/*
 * Gives the mail actions their icons and titles. An action's number is its index in kEntries; the
 * first lookup turns all rows into icons and localised titles, and later ones read that result, so
 * titles keep the language of that moment. The free functions check the range before indexing, and
 * the class's picture methods use the same check to choose between the table and the generic bar.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"

#include <QHash>
#include <QPixmap>
#include <array>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace kvm::mailaction {

namespace {

constexpr int kIconSide = 16;
constexpr int64_t kFirst = KVMMailActionReply;
constexpr int64_t kLast = KVMMailActionReload;

// The row order is the numbering of KVMMailAction: row 4 is forward because KVMMailActionForward
// is 4. A new action needs its row at that index, a new kLast, and room in the arrays of Tables,
// whose size is written out as 12.
constexpr std::array<Entry, 12> kEntries = {{
    {"function_reply_normal", "function_reply_press", "mail.session.menu.reply"},
    {"function_replyall_normal", "function_replyall_press", "mail.session.menu.replyall"},
    {"function_flag_normal", "function_flag_press", "mail.session.menu.flag"},
    {"function_flag_red", "function_flag_red", "mail.session.menu.unflag"},
    {"function_forward_normal", "function_forward_press", "mail.session.menu.forward"},
    {"", "", "mail.session.menu.move"},
    {"function_delete_normal", "function_delete_press", "mail.session.menu.delete"},
    {"function_reply_normal", "function_reply_normal", "mail.session.menu.save"},
    {"function_reply_normal", "function_reply_normal", "mail.session.menu.print"},
    {"function_reply_normal", "function_reply_press", "mail.session.menu.replyallWithAttach"},
    {"function_edit_normal", "function_edit_press", "mail.session.menu.edit"},
    {"function_edit_normal", "function_edit_normal", ""},
}};

QColor grey(double level) { return QColor::fromRgbF(float(level), float(level), float(level), 1.0f); }

// Until the application ships its own pictures of the actions, a named
// image that is missing is drawn from the icon font: the glyph of its kind,
// grey for the normal state, darker pressed, red for the set flag.
QImage glyphStandIn(const QString& name) {
    static const QHash<QString, char16_t> glyphs = {
        {QStringLiteral("function_reply"), u'\uF112'},    {QStringLiteral("function_replyall"), u'\uF122'},
        {QStringLiteral("function_flag"), u'\uF024'},     {QStringLiteral("function_forward"), u'\uF064'},
        {QStringLiteral("function_delete"), u'\uF014'},   {QStringLiteral("function_edit"), u'\uF040'},
    };
    // Cut at the last underscore: "function_reply_press" gives the glyph of "function_reply" and
    // the state "press".
    const qsizetype cut = name.lastIndexOf(u'_');
    const auto found = glyphs.constFind(name.left(cut));
    // A name without a glyph gives a null image, which iconOf turns into a null icon.
    if (found == glyphs.cend()) return QImage();
    const QString state = name.mid(cut + 1);
    const QColor color = state == QLatin1String("red")     ? QColor(240, 73, 68)
                         : state == QLatin1String("press") ? grey(0.2)
                                                           : grey(0.4);
    return kvm::icon::imageWithIconName(QString(QChar(*found)), kIconSide, color);
}

QIcon iconOf(const QImage& image) {
    if (image.isNull()) return QIcon();
    // Drawn at twice the size so that the 16-point picture stays sharp.
    return QIcon(QPixmap::fromImage(kvm::image::resizeImageWithSize(image, QSize(2 * kIconSide, 2 * kIconSide))));
}

QIcon namedIcon(const char* name) {
    const QString text = QString::fromLatin1(name);
    QImage image = kvm::string::namedImage(text);
    if (image.isNull()) image = glyphStandIn(text);
    return iconOf(image);
}

struct Tables {
    std::array<QIcon, 12> images, highlighted;
    std::array<QString, 12> titles;
};

// Built inside a function static, so the work is done once and the reference stays valid. The
// first call needs a running QGuiApplication, because the icons are made from pixmaps.
const Tables& tables() {
    static const Tables made = [] {
        Tables t;
        for (size_t i = 0; i < kEntries.size(); ++i) {
            const Entry& e = kEntries[i];
            // Move has empty image names, so it is drawn directly with the same two greys that
            // glyphStandIn uses.
            if (int64_t(i) == KVMMailActionMove) {
                t.images[i] = iconOf(kvm::icon::imageWithIconName(QStringLiteral("move"), kIconSide, grey(0.4)));
                t.highlighted[i] = iconOf(kvm::icon::imageWithIconName(QStringLiteral("move"), kIconSide, grey(0.2)));
            } else {
                t.images[i] = namedIcon(e.image);
                t.highlighted[i] = namedIcon(e.highlightedImage);
            }
            t.titles[i] = int64_t(i) == KVMMailActionReload ? QStringLiteral("Reload")
                                                             : kvm::localized(QString::fromLatin1(e.titleKey));
        }
        return t;
    }();
    return made;
}

// Both ends belong to the table: 0 and 11 are in, -1 and 12 are out. Callers ask before the cast
// to size_t, which would turn -1 into a huge index.
bool inTable(int64_t action) { return action >= kFirst && action <= kLast; }

}  // namespace

// The pointer goes into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const Entry* entryForAction(int64_t action) { return inTable(action) ? &kEntries[size_t(action)] : nullptr; }

QString titleForAction(int64_t action) {
    // An action outside the range is answered without building the tables.
    return inTable(action) ? tables().titles[size_t(action)] : QStringLiteral("More");
}

QIcon imageForAction(int64_t action) { return inTable(action) ? tables().images[size_t(action)] : QIcon(); }

QIcon highlightedImageForAction(int64_t action) {
    return inTable(action) ? tables().highlighted[size_t(action)] : QIcon();
}

}  // namespace kvm::mailaction

QIcon KVMMailActionButtons::imageForAction(int64_t action) {
    // The entry serves only as the range test here; the icon comes from the built tables. Action
    // 12 has no entry and gets the generic bar's picture.
    return kvm::mailaction::entryForAction(action) ? kvm::mailaction::imageForAction(action)
                                                   : KVMActionButtons::imageForAction(action);
}

QIcon KVMMailActionButtons::highlightedImageForAction(int64_t action) {
    return kvm::mailaction::entryForAction(action) ? kvm::mailaction::highlightedImageForAction(action)
                                                   : KVMActionButtons::highlightedImageForAction(action);
}

// Unlike the pictures, titles do not fall back on the base class: action 12 is "More" from the
// function above.
QString KVMMailActionButtons::titleForAction(int64_t action) { return kvm::mailaction::titleForAction(action); }
