// The fixed style schema of the interface: a palette of named colours, a
// ladder of system fonts by weight and size, and numbered styles that
// format a label or a button in one call. Every value is set when the
// object is made and never changes; every instance holds equal values.
// The application's one instance is `shared()`, a static of the class
// rather than a member of the shell's interface layer: the screens sit
// below the shell and may not reach its objects, and every instance holds
// the same values anyway. A screen may make a private one. GUI thread
// (fonts).
//
// Sizes are pixels of the application font's family: regular is the
// application font, medium and light are its weights.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class KVMButton1;

class KVMUIConfiguration {
public:
    KVMUIConfiguration();

    static const KVMUIConfiguration& shared();

    // Makes every colour and font again (equal values).
    void setupSchema();

    // A new label formatted by `formatTextField`; the caller owns it.
    QLabel* textFieldWithStyle(int style) const;
    // Sets the font and text colour of style 0 to 20; any other style
    // leaves the label as it was. Nothing else is changed.
    void formatTextField(QLabel* field, int style) const;
    // Style 0 (the add button); any other style leaves the button as it was.
    void formatButton(KVMButton1* button, int style) const;
    // Style 1 sets the button's title again in #444444 and `r12Font`, as
    // `kvm::button::setStringValue` sets a title; any other does nothing.
    void formatstandardButton(QAbstractButton* button, int style) const;

    // The icon-font glyph of a name at a width in a colour; until the icon
    // font is installed here, no image.
    // Defined here so that headless code drawing tokens needs no widget.
    static std::function<QImage(const QString& name, double width, const QColor& color)>& iconImageProvider() {
        static std::function<QImage(const QString&, double, const QColor&)> provider =
            [](const QString&, double, const QColor&) { return QImage(); };
        return provider;
    }

    static QFont systemFont(int size, QFont::Weight weight = QFont::Normal);

    QColor navigatorViewBackgroundColor() const { return navigatorViewBackgroundColor_; }
    QColor folderViewBackgroundColor() const { return folderViewBackgroundColor_; }
    QFont folderViewCategoryItemFont() const { return folderViewCategoryItemFont_; }
    QFont folderViewSubItemFont() const { return folderViewSubItemFont_; }
    QColor folderViewCategoryItemFontColor() const { return folderViewCategoryItemFontColor_; }
    QColor folderViewSubItemFontColor() const { return folderViewSubItemFontColor_; }
    QColor sessionMainTitleColor() const { return sessionMainTitleColor_; }
    QFont sessionMainTitleFont() const { return sessionMainTitleFont_; }
    QColor linkMoreTextColor() const { return linkMoreTextColor_; }
    QFont linkMoreTextFont() const { return linkMoreTextFont_; }
    QColor tableRowSeperatorColor() const { return tableRowSeperatorColor_; }
    QColor calendarWeekendBkColor() const { return calendarWeekendBkColor_; }
    QColor separatorColor() const { return separatorColor_; }
    QColor unreadTintColor() const { return unreadTintColor_; }

    QColor t1Color() const { return t_[0]; }
    QColor t2Color() const { return t_[1]; }
    QColor t3Color() const { return t_[2]; }
    QColor t4Color() const { return t_[3]; }
    QColor t5Color() const { return t_[4]; }
    QColor t6Color() const { return t_[5]; }
    QColor t7Color() const { return t_[6]; }
    QColor t8Color() const { return t_[7]; }
    QColor t9Color() const { return t_[8]; }
    QColor t10Color() const { return t_[9]; }
    QColor t11Color() const { return t_[10]; }
    QColor t12Color() const { return t_[11]; }

    QFont r11Font() const { return r11_; }
    QFont r12Font() const { return r12_; }
    QFont r13Font() const { return r13_; }
    QFont r14Font() const { return r14_; }
    QFont r16Font() const { return r16_; }
    QFont r18Font() const { return r18_; }
    QFont r20Font() const { return r20_; }
    QFont r22Font() const { return r22_; }
    QFont r24Font() const { return r24_; }
    QFont r28Font() const { return r28_; }
    QFont r64Font() const { return r64_; }
    QFont m12Font() const { return m12_; }
    QFont m14Font() const { return m14_; }
    QFont m16Font() const { return m16_; }
    QFont m18Font() const { return m18_; }
    QFont l12Font() const { return l12_; }
    QFont l14Font() const { return l14_; }
    QFont l64Font() const { return l64_; }
    // The line spacing of `m12Font`.
    double m12FontLineHeight() const { return m12FontLineHeight_; }

private:
    QColor navigatorViewBackgroundColor_, folderViewBackgroundColor_, folderViewCategoryItemFontColor_,
        folderViewSubItemFontColor_, sessionMainTitleColor_, linkMoreTextColor_, tableRowSeperatorColor_,
        calendarWeekendBkColor_, separatorColor_, unreadTintColor_;
    QFont folderViewCategoryItemFont_, folderViewSubItemFont_, sessionMainTitleFont_, linkMoreTextFont_;
    QColor t_[12];
    QFont r11_, r12_, r13_, r14_, r16_, r18_, r20_, r22_, r24_, r28_, r64_;
    QFont m12_, m14_, m16_, m18_, l12_, l14_, l64_;
    double m12FontLineHeight_ = 0;
};
