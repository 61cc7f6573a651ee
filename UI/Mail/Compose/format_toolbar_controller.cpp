/*
 * Keeps the toolbar's state and moves it in two directions. User actions arrive in the `on...`
 * methods, which update that state where there is any and then make a delegate call; editor
 * reports arrive in the `update...` methods, which change state and view but never call the
 * delegate, so a report is not sent back as a new command. Font choices also pass through the
 * stored recent list, from which the front of the menu is rebuilt. `setUp` must run before
 * `languageFontsArrived`, because it clears the menu that the latter appends to. Selections are
 * plain indexes into `fontMenu_` and `fontSizes()`, so the view needs the same item order.
 */
#include "UI/Mail/Compose/format_toolbar_controller.h"

#include <QSettings>
#include <QVariantMap>
#include <algorithm>
#include <limits>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"

namespace compose {

namespace {

// Serves as both shown name and family. It is compared exactly, so a stored entry with different
// letter case counts as another font.
const QString kHelveticaNeue = QStringLiteral("Helvetica Neue");
constexpr int kMostRecentFonts = 5;

// `chineseFont` is not written, so an entry read back always has it false. Only `fontsForLanguage`
// reads the flag, and stored entries do not go through it.
QVariantMap storedEntry(const FontEntry& entry) {
    return {{QString::fromLatin1(kFontDisplayName), entry.displayName},
            {QString::fromLatin1(kFontFamilyName), entry.familyName}};
}

// A value that is not a map, or lacks a key, gives empty strings instead of failing.
FontEntry entryOfStored(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return {map.value(QString::fromLatin1(kFontDisplayName)).toString(),
            map.value(QString::fromLatin1(kFontFamilyName)).toString()};
}

ToolbarMenuItem recentItem(const FontEntry& entry) {
    return {entry.displayName, ToolbarMenuItem::kRecentFont, entry.familyName, false, {}};
}

// Carries `kNoTag`, which is what ends the scan over the recent items in `saveRecentFont`.
ToolbarMenuItem menuSeparator() { return {{}, ToolbarMenuItem::kNoTag, {}, true, {}}; }

}  // namespace

RecentFonts::RecentFonts(std::shared_ptr<QSettings> settings) : settings_(std::move(settings)) {}

// Reads the settings afresh on each call, so a preceding `save` is visible at once. Without a
// settings store the list is empty.
QList<FontEntry> RecentFonts::stored() const {
    QList<FontEntry> out;
    if (!settings_) return out;
    for (const QVariant& value : settings_->value(QString::fromLatin1(kUserRecentFonts)).toList()) {
        out.append(entryOfStored(value));
    }
    return out;
}

// Never returns an empty list, which lets `setUp` select item 0 unconditionally.
QList<FontEntry> RecentFonts::menuList() const {
    QList<FontEntry> list = stored();
    const bool hasHelvetica =
        std::any_of(list.begin(), list.end(), [](const FontEntry& e) { return e.familyName == kHelveticaNeue; });
    if (!hasHelvetica) list.prepend({kHelveticaNeue, kHelveticaNeue});
    // `save` keeps at most five entries and the line above adds at most one, so one removal is
    // enough. With A, B, C, D, E stored, the menu shows Helvetica Neue, A, B, C, D; E is hidden
    // but stays in the settings.
    if (list.size() > kMostRecentFonts) list.removeLast();
    return list;
}

// Example: with A, B, C, D, E stored, saving C drops E (`oldest` = 4), then the earlier C
// (`earlier` = 2), and stores C, A, B, D. Saving E instead removes it in the first step, so
// `earlier` stays empty.
RecentFonts::Dropped RecentFonts::save(const QString& family, const QString& displayTitle) {
    QList<FontEntry> list = stored();
    Dropped dropped;
    // A full list first loses its oldest entry, then the family's earlier one.
    if (list.size() > kMostRecentFonts - 1) {
        // The oldest entry is the last one, so removing it shifts nothing and `earlier` is still
        // an index into the list as it was stored.
        dropped.oldest = static_cast<int>(list.size() - 1);
        list.removeLast();
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].familyName == family) {
            dropped.earlier = static_cast<int>(i);
            list.removeAt(i);
            break;
        }
    }
    list.prepend({displayTitle, family});
    QVariantList values;
    for (const auto& entry : list) values.append(storedEntry(entry));
    if (settings_) settings_->setValue(QString::fromLatin1(kUserRecentFonts), values);
    return dropped;
}

// The position in this list is also the index in the size menu: 14 is at index 5, the initial
// selection. Reordering or inserting sizes means changing that 5 in `setUp` and in the header as
// well.
const QList<unsigned>& FormatToolbarController::fontSizes() {
    static const QList<unsigned> sizes = {9, 10, 11, 12, 13, 14, 16, 18, 24, 36, 48, 64, 72, 96};
    return sizes;
}

const QList<std::pair<QString, QString>>& FormatToolbarController::listStyles() {
    static const QList<std::pair<QString, QString>> styles = {
        {QStringLiteral("mail.compose.list.none"), QStringLiteral("none")},
        {QStringLiteral("mail.compose.list.dot"), QStringLiteral("disc")},
        {QStringLiteral("mail.compose.list.circle"), QStringLiteral("circle")},
        {QStringLiteral("mail.compose.list.square"), QStringLiteral("square")},
        {QStringLiteral("mail.compose.list.alphabet"), QStringLiteral("upper-alpha")},
        {QStringLiteral("mail.compose.list.number"), QStringLiteral("decimal")},
        {QStringLiteral("mail.compose.list.lower-roman"), QStringLiteral("lower-roman")},
        {QStringLiteral("mail.compose.list.upper-roman"), QStringLiteral("upper-roman")},
    };
    return styles;
}

// Kept as text, the form in which `onLineHeightSelect` parses the chosen item.
const QStringList& FormatToolbarController::lineHeights() {
    static const QStringList heights = {QStringLiteral("0.5"),  QStringLiteral("1"), QStringLiteral("1.5"),
                                        QStringLiteral("1.75"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"),    QStringLiteral("5")};
    return heights;
}

// Example: a family with a Latin name but marked Chinese is kept when `chineseLanguage` is true
// and left out when it is false.
QList<FontEntry> FormatToolbarController::fontsForLanguage(const QList<FontEntry>& families, bool chineseLanguage) {
    QList<FontEntry> kept;
    for (const auto& family : families) {
        // The index of the first such character, or "not found" (the
        // largest signed 64-bit value).
        const bool chineseName = family.chineseFont ||
                                 kvm::string::containsChinese(family.displayName) !=
                                     static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (chineseName == chineseLanguage) kept.append(family);
    }
    return kept;
}

FormatToolbarController::FormatToolbarController(FormatToolbarSurface& view, std::shared_ptr<QSettings> settings)
    : view_(view), recent_(std::move(settings)) {}

// With nothing stored the menu becomes Helvetica Neue at 0, a separator at 1, the panel item at 2,
// the settings item at 3 and a separator at 4. The language fonts later start at 5.
void FormatToolbarController::setUp() {
    fontMenu_.clear();
    for (const auto& entry : recent_.menuList()) fontMenu_.append(recentItem(entry));
    fontMenu_.append(menuSeparator());
    fontMenu_.append({kvm::localized(QStringLiteral("mail.compose.toolbar.showfontmenu")),
                      ToolbarMenuItem::kFontPanel,
                      {},
                      false,
                      {}});
    fontMenu_.append(
        {kvm::localized(QStringLiteral("fontsetting.title")), ToolbarMenuItem::kFontSettings, {}, false, {}});
    fontMenu_.append(menuSeparator());
    // The view gets its items before any index is selected, since the index refers to this list.
    view_.setFontMenu(fontMenu_);
    selectedFont_ = 0;
    lastFontIndex_ = 0;
    view_.selectFontItem(0);
    selectedSize_ = 5;
    view_.selectSizeItem(selectedSize_);
    view_.setForegroundSwatch(Qt::black, true);
}

// Appends without clearing, so a second call without `setUp` would list the fonts twice. The
// default font and size only change what the toolbar shows; the delegate is not told.
void FormatToolbarController::languageFontsArrived(const QList<FontEntry>& fonts, const FontEntry& defaultFont,
                                                   unsigned defaultSize, const QColor& defaultColour) {
    for (const auto& font : fonts) {
        fontMenu_.append({font.displayName, ToolbarMenuItem::kLanguageFont, font.familyName, false, {}});
    }
    view_.setFontMenu(fontMenu_);
    // New items go to the end, so the index selected earlier still means the same font after the
    // menu is replaced.
    view_.selectFontItem(selectedFont_);
    // The default font's swatch alone is drawn without a border.
    view_.setForegroundSwatch(defaultColour, false);
    // Must follow the appending above, because the family is looked up in `fontMenu_`. A family
    // not in the menu leaves the selection as it was.
    updateFontFamily(defaultFont.familyName);
    updateFontSize(defaultSize);
}

void FormatToolbarController::onFontSelected(int index) {
    if (index < 0 || index >= fontMenu_.size()) return;
    // A copy, not a reference: `saveRecentFont` removes and inserts items in `fontMenu_`, and the
    // family is still needed for the delegate afterwards.
    const ToolbarMenuItem item = fontMenu_.at(index);
    if (item.separator) return;
    if (item.tag == ToolbarMenuItem::kFontPanel || item.tag == ToolbarMenuItem::kFontSettings) {
        // These items open something; the chosen font stays selected.
        view_.selectFontItem(lastFontIndex_);
        selectedFont_ = lastFontIndex_;
        if (item.tag == ToolbarMenuItem::kFontPanel) {
            view_.openFontPanel();
        } else {
            view_.openDefaultFontWindow();
        }
        return;
    }
    lastFontIndex_ = index;
    saveRecentFont(item.represented.toString(), item.title);
    if (delegate_) delegate_->toolbarOnSetFontFamily(item.represented.toString());
}

// The chosen family need not be in the menu; saving it puts it in the recent section. An empty
// family changes nothing.
void FormatToolbarController::onFontPanelChose(const QString& family, const QString& fontName) {
    if (family.isEmpty()) return;
    saveRecentFont(family, fontName);
    if (delegate_) delegate_->toolbarOnSetFontFamily(family);
}

// Replaces only the leading run of recent items; separators, the two command items and the
// language fonts keep their order behind it. The section's length can change, so old indexes are
// void and the selection returns to 0.
void FormatToolbarController::saveRecentFont(const QString& family, const QString& title) {
    recent_.save(family, title);
    // The recent section shows the stored list, the chosen font first; the
    // built-in first font stays offered after them while it is not stored.
    qsizetype firstOther = 0;
    while (firstOther < fontMenu_.size() && fontMenu_[firstOther].tag == ToolbarMenuItem::kRecentFont) ++firstOther;
    fontMenu_.remove(0, firstOther);
    QList<FontEntry> section = recent_.stored();
    const bool hasHelvetica =
        std::any_of(section.begin(), section.end(), [](const FontEntry& e) { return e.familyName == kHelveticaNeue; });
    // Unlike `menuList`, this adds Helvetica Neue last and only if there is room, so the font just
    // chosen stays at index 0 and no stored font is hidden.
    if (!hasHelvetica && section.size() < kMostRecentFonts) section.append({kHelveticaNeue, kHelveticaNeue});
    for (qsizetype i = 0; i < section.size(); ++i) fontMenu_.insert(i, recentItem(section[i]));
    view_.setFontMenu(fontMenu_);
    selectedFont_ = 0;
    lastFontIndex_ = 0;
    view_.selectFontItem(0);
}

// A number outside `fontSizes()` still reaches the delegate but leaves `selectedSize_` alone. An
// invalid or non-numeric value is ignored.
void FormatToolbarController::onFontSizeSelected(const QVariant& represented) {
    bool number = false;
    const unsigned points = represented.toUInt(&number);
    if (!represented.isValid() || !number) return;
    const qsizetype index = fontSizes().indexOf(points);
    if (index >= 0) selectedSize_ = static_cast<int>(index);
    if (delegate_) delegate_->toolbarOnSetFontSize(points);
}

// The state flips at once, even with no delegate; a later editor report through `updateBold` and
// its siblings overwrites it.
void FormatToolbarController::onToggle(int which) {
    if (which < 0 || which > 2) return;
    toggles_[which] = !toggles_[which];
    view_.setToggleShown(which, toggles_[which]);
    if (!delegate_) return;
    if (which == 0) delegate_->toolbarOnToggleBold();
    if (which == 1) delegate_->toolbarOnToggleItalic();
    if (which == 2) delegate_->toolbarOnToggleUnderline();
}

void FormatToolbarController::onColorPicked(const QColor& colour) {
    view_.setForegroundSwatch(colour, true);
    if (delegate_) delegate_->toolbarOnSetColor(colour);
}

// Only the text colour has a swatch, so there is nothing to update in the view here.
void FormatToolbarController::onBackgroundColorPicked(const QColor& colour) {
    if (delegate_) delegate_->toolbarOnSetBackgroundColor(colour);
}

void FormatToolbarController::onSelectAlignment(unsigned alignment) {
    if (delegate_) delegate_->toolbarOnSetAlignment(alignment);
}

void FormatToolbarController::onListSelected(const QVariant& represented) {
    // The pull-down's face item carries no style.
    if (!represented.isValid() || represented.toString().isEmpty()) return;
    if (delegate_) delegate_->toolbarOnSelectListType(represented.toString());
}

// Empty or non-numeric text parses to 0 and is stopped by the `> 0` test. The offered factors,
// such as 0.5 and 1.75, are exact in a float, so widening to double does not alter them.
void FormatToolbarController::onLineHeightSelect(const QVariant& represented) {
    const double factor = represented.toString().toFloat();
    if (factor > 0 && delegate_) delegate_->toolbarOnSelectLineHeight(factor);
}

void FormatToolbarController::onInsertTable(unsigned rows, unsigned columns) {
    if (delegate_) delegate_->toolbarOnInsertTable(rows, columns);
}

// An empty URL is passed on too, unlike an empty file name in `onInsertImage`.
void FormatToolbarController::onlinkMake(const QString& url) {
    if (delegate_) delegate_->toolbarOnMarkLink(url);
}

void FormatToolbarController::onInsertImage(const QString& localFile) {
    if (!localFile.isEmpty() && delegate_) delegate_->toolbarOnInsertImage(localFile);
}

void FormatToolbarController::onSpellCheck() {
    if (delegate_) delegate_->toolbarOnToggleSpellCheck();
}

// A size the menu does not offer, such as 15, leaves the previous one selected.
void FormatToolbarController::updateFontSize(unsigned points) {
    const qsizetype index = fontSizes().indexOf(points);
    if (index < 0) return;
    selectedSize_ = static_cast<int>(index);
    view_.selectSizeItem(selectedSize_);
}

// A font can appear both as a recent item and as a language font; the search runs to the end, so
// the language item wins. `lastFontIndex_` is not touched, as it follows the user's choices and
// not the caret.
void FormatToolbarController::updateFontFamily(const QString& family) {
    int match = -1;
    for (int i = 0; i < fontMenu_.size(); ++i) {
        const auto& item = fontMenu_.at(i);
        if (item.separator || item.tag == ToolbarMenuItem::kFontPanel) continue;
        // The `isValid` test matters for an empty family: the settings item has no represented
        // value, which reads as an empty string and would otherwise match.
        if (item.represented.toString().compare(family, Qt::CaseInsensitive) == 0 && item.represented.isValid()) {
            match = i;  // the last match stays selected
        }
    }
    if (match < 0) return;
    selectedFont_ = match;
    view_.selectFontItem(match);
}

void FormatToolbarController::updateBold(bool on) {
    toggles_[0] = on;
    view_.setToggleShown(0, on);
}

void FormatToolbarController::updateItalic(bool on) {
    toggles_[1] = on;
    view_.setToggleShown(1, on);
}

void FormatToolbarController::updateUnderLine(bool on) {
    toggles_[2] = on;
    view_.setToggleShown(2, on);
}

// Text that gives no valid colour shows a transparent swatch, so the previous colour does not
// linger.
void FormatToolbarController::updateForegroundColor(const QString& hex) {
    const QColor colour = kvm::string::colorWithHexString(hex);
    view_.setForegroundSwatch(colour.isValid() ? colour : QColor(Qt::transparent), true);
}

}  // namespace compose
