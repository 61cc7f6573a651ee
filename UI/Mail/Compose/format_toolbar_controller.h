// The decisions of the compose window's formatting toolbar: the font menu
// (recent fonts kept in the settings under "kUserRecentFonts", the font
// panel and font settings items, the fonts of the user's language), the
// size, list and line height menus, the bold/italic/underline states and
// the colour swatches. It includes no widget header: the menus are
// described as item lists that the widget (`FormatToolbar`) shows, and
// every user action becomes one call of `FormatToolbarDelegate`. GUI
// thread, except the language font list, which is read on a worker.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace compose {

// A font of the font menu: the name shown and the family given to the
// editor. `chineseFont` marks a family made for Chinese text whose shown
// name is not Chinese (fontconfig lists such families under their Latin
// names).
struct FontEntry {
    QString displayName;
    QString familyName;
    bool chineseFont = false;
    bool operator==(const FontEntry&) const = default;
};

// What the toolbar asks of the editor. Every operation does nothing by
// default; the compose window implements those it answers.
class FormatToolbarDelegate {
public:
    virtual ~FormatToolbarDelegate() = default;
    virtual void toolbarOnToggleBold() {}
    virtual void toolbarOnToggleItalic() {}
    virtual void toolbarOnToggleUnderline() {}
    virtual void toolbarOnSetFontFamily(const QString& /*family*/) {}
    virtual void toolbarOnSetFontSize(unsigned /*points*/) {}
    virtual void toolbarOnSetColor(const QColor& /*colour*/) {}
    virtual void toolbarOnSetBackgroundColor(const QColor& /*colour*/) {}
    // 0 left, 1 centre, 2 right.
    virtual void toolbarOnSetAlignment(unsigned /*alignment*/) {}
    // A CSS list style: "none", "disc", "circle", "square", "upper-alpha",
    // "decimal", "lower-roman", "upper-roman".
    virtual void toolbarOnSelectListType(const QString& /*style*/) {}
    virtual void toolbarOnSelectLineHeight(double /*factor*/) {}
    virtual void toolbarOnInsertTable(unsigned /*rows*/, unsigned /*columns*/) {}
    virtual void toolbarOnMarkLink(const QString& /*url*/) {}
    virtual void toolbarOnInsertImage(const QString& /*localFile*/) {}
    virtual void toolbarOnToggleSpellCheck() {}
};

// The state updates the compose window sends when the editor reports a
// style (codes 1 size, 2 family, 3 bold, 4 italic, 5 underline, 10 text
// colour). The last three are accepted and ignored.
class FormatToolbarUI {
public:
    virtual ~FormatToolbarUI() = default;
    virtual void updateFontSize(unsigned points) = 0;
    virtual void updateFontFamily(const QString& family) = 0;
    virtual void updateBold(bool on) = 0;
    virtual void updateItalic(bool on) = 0;
    virtual void updateUnderLine(bool on) = 0;
    virtual void updateForegroundColor(const QString& hex) = 0;
    virtual void updateBackgroundColor(const QString&) {}
    virtual void updateTextAligment(int) {}
    virtual void updateListStyle(const QString&) {}
};

// One item of a toolbar menu.
struct ToolbarMenuItem {
    enum Tag { kNoTag = 0, kRecentFont = 1, kFontPanel = 2, kLanguageFont = 3, kFontSettings = 4 };
    QString title;
    int tag = kNoTag;
    QVariant represented;  // a family name, a size, a list style or a line height
    bool separator = false;
    QString iconName;  // the face item of a pull-down
};

// The settings the toolbar keeps (user defaults).
inline constexpr const char* kUserRecentFonts = "kUserRecentFonts";
inline constexpr const char* kFontDisplayName = "kFontDisplayName";
inline constexpr const char* kFontFamilyName = "kFontFamilyName";

// The recent fonts: at most five stored, most recent first, with
// "Helvetica Neue" added first when the stored list lacks it.
class RecentFonts {
public:
    explicit RecentFonts(std::shared_ptr<QSettings> settings);
    // The list the menu shows.
    QList<FontEntry> menuList() const;
    QList<FontEntry> stored() const;
    // Drops the oldest of a full list, then the family's earlier entry, and
    // stores the family first. Answers what was dropped: the stored index
    // of the oldest entry (step one) and of the earlier entry (step two).
    struct Dropped {
        std::optional<int> oldest;
        std::optional<int> earlier;
    };
    Dropped save(const QString& family, const QString& displayTitle);

private:
    std::shared_ptr<QSettings> settings_;
};

// What the toolbar's widget shows and opens.
class FormatToolbarSurface {
public:
    virtual ~FormatToolbarSurface() = default;
    virtual void setFontMenu(const QList<ToolbarMenuItem>& items) = 0;
    virtual void selectFontItem(int index) = 0;
    virtual void selectSizeItem(int index) = 0;
    virtual void setToggleShown(int which, bool on) = 0;  // 0 bold, 1 italic, 2 underline
    // The text colour button's swatch; `bordered` false for the default font's.
    virtual void setForegroundSwatch(const QColor& colour, bool bordered) = 0;
    virtual void openFontPanel() = 0;
    virtual void openDefaultFontWindow() = 0;
};

class FormatToolbarController final : public FormatToolbarUI {
public:
    // The sizes of the size menu.
    static const QList<unsigned>& fontSizes();
    // The list styles of the list menu: (title key, style).
    static const QList<std::pair<QString, QString>>& listStyles();
    static const QStringList& lineHeights();
    // The fonts of a language: with a Chinese language only families whose
    // shown name has a Chinese character (or that are marked Chinese),
    // otherwise only the others, in the given order.
    static QList<FontEntry> fontsForLanguage(const QList<FontEntry>& families, bool chineseLanguage);

    FormatToolbarController(FormatToolbarSurface& view, std::shared_ptr<QSettings> settings);

    void setDelegate(FormatToolbarDelegate* delegate) { delegate_ = delegate; }
    FormatToolbarDelegate* delegate() const { return delegate_; }

    // Builds the font menu (recent fonts, panel and settings items); then
    // the language fonts arrive with `languageFontsArrived`, after which
    // the default font is applied.
    void setUp();
    void languageFontsArrived(const QList<FontEntry>& fonts, const FontEntry& defaultFont, unsigned defaultSize,
                              const QColor& defaultColour);
    const QList<ToolbarMenuItem>& fontMenu() const { return fontMenu_; }
    int selectedFontIndex() const { return selectedFont_; }
    int lastFontIndex() const { return lastFontIndex_; }
    int selectedSizeIndex() const { return selectedSize_; }
    bool isBold() const { return toggles_[0]; }
    bool isItalic() const { return toggles_[1]; }
    bool isUnderline() const { return toggles_[2]; }

    // ---- the user
    void onFontSelected(int index);
    void onFontPanelChose(const QString& family, const QString& fontName);
    void onFontSizeSelected(const QVariant& represented);
    void onToggle(int which);
    void onColorPicked(const QColor& colour);
    void onBackgroundColorPicked(const QColor& colour);
    void onSelectAlignment(unsigned alignment);
    void onListSelected(const QVariant& represented);
    void onLineHeightSelect(const QVariant& represented);
    void onInsertTable(unsigned rows, unsigned columns);
    void onlinkMake(const QString& url);
    void onInsertImage(const QString& localFile);
    void onSpellCheck();

    // ---- FormatToolbarUI
    void updateFontSize(unsigned points) override;
    void updateFontFamily(const QString& family) override;
    void updateBold(bool on) override;
    void updateItalic(bool on) override;
    void updateUnderLine(bool on) override;
    void updateForegroundColor(const QString& hex) override;

private:
    void saveRecentFont(const QString& family, const QString& title);

    FormatToolbarSurface& view_;
    RecentFonts recent_;
    FormatToolbarDelegate* delegate_ = nullptr;
    QList<ToolbarMenuItem> fontMenu_;
    int selectedFont_ = 0;
    int lastFontIndex_ = 0;
    int selectedSize_ = 5;
    bool toggles_[3] = {false, false, false};
};

}  // namespace compose
