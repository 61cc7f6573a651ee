#include "UI/Components/Common/kvm_ui_configuration.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>

#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/wan_ui_util.h"

namespace {

QColor kvmRgb(int r, int g, int b, double alpha = 1.0) { return QColor::fromRgbF(r / 255.f, g / 255.f, b / 255.f, alpha); }
QColor kvmGrey(double white) { return QColor::fromRgbF(white, white, white, 1.0); }

}  // namespace

KVMUIConfiguration::KVMUIConfiguration() { setupSchema(); }

const KVMUIConfiguration& KVMUIConfiguration::shared() {
    static const KVMUIConfiguration* const instance = new KVMUIConfiguration();
    return *instance;
}

QFont KVMUIConfiguration::systemFont(int size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

void KVMUIConfiguration::setupSchema() {
    navigatorViewBackgroundColor_ = kvmRgb(0, 0, 0, 0.7);
    folderViewBackgroundColor_ = QColor(Qt::white);
    folderViewCategoryItemFont_ = systemFont(16, QFont::Bold);
    folderViewSubItemFont_ = systemFont(16);
    folderViewCategoryItemFontColor_ = kvmRgb(255, 255, 255);
    folderViewSubItemFontColor_ = kvmRgb(255, 255, 255, 0.7);
    sessionMainTitleColor_ = kvmRgb(60, 59, 79);
    sessionMainTitleFont_ = systemFont(20, QFont::Bold);
    linkMoreTextColor_ = kvmRgb(65, 144, 252);
    linkMoreTextFont_ = systemFont(14, QFont::Bold);
    tableRowSeperatorColor_ = kvmRgb(241, 241, 241);
    calendarWeekendBkColor_ = kvmRgb(252, 252, 252);
    separatorColor_ = kvmRgb(213, 213, 213);
    unreadTintColor_ = kvmRgb(250, 71, 66);

    t_[0] = QColor(Qt::white);
    t_[1] = kvmRgb(153, 153, 153);
    t_[2] = kvmRgb(60, 59, 79);
    t_[3] = kvmRgb(149, 155, 165);
    t_[4] = kvmRgb(58, 145, 252);
    t_[5] = kvmRgb(83, 104, 140);
    t_[6] = kvmRgb(227, 232, 235);
    t_[7] = kvmRgb(236, 244, 253);
    t_[8] = kvmRgb(99, 99, 99);
    t_[9] = kvmRgb(250, 250, 250);
    t_[10] = kvmRgb(227, 232, 235);
    t_[11] = kvmRgb(51, 51, 51);

    r11_ = systemFont(11);
    r12_ = systemFont(12);
    r13_ = systemFont(13);
    r14_ = systemFont(14);
    r16_ = systemFont(16);
    r18_ = systemFont(18);
    r20_ = systemFont(20);
    r22_ = systemFont(22);
    r24_ = systemFont(24);
    r28_ = systemFont(28);
    r64_ = systemFont(64);
    m12_ = systemFont(12, QFont::Medium);
    m14_ = systemFont(14, QFont::Medium);
    m16_ = systemFont(16, QFont::Medium);
    m18_ = systemFont(18, QFont::Medium);
    l12_ = systemFont(12, QFont::Light);
    l14_ = systemFont(14, QFont::Light);
    l64_ = systemFont(64, QFont::Light);
    m12FontLineHeight_ = QFontMetricsF(m12_).lineSpacing();
}

QLabel* KVMUIConfiguration::textFieldWithStyle(int style) const {
    auto* label = new QLabel();
    formatTextField(label, style);
    return label;
}

void KVMUIConfiguration::formatTextField(QLabel* field, int style) const {
    if (!field || style < 0 || style > 20) return;
    QFont font;
    QColor color;
    switch (style) {
        case 0:
        case 1: font = r12_; color = kvmGrey(0.4); break;
        case 2: font = systemFont(12); color = kvmRgb(240, 73, 68); break;
        case 3: font = l12_; color = t2Color(); break;
        case 4: font = m14_; color = kvmGrey(0.2); break;
        case 5: font = r12_; color = kvmGrey(0.2); break;
        case 6: font = r12_; color = kvmRgb(121, 121, 121); break;
        case 7: font = r12_; color = kvmRgb(142, 142, 147); break;
        case 8: font = m16_; color = kvmGrey(0.2); break;
        case 9: font = systemFont(14, QFont::Bold); color = kvmRgb(41, 41, 55); break;
        case 10: font = systemFont(12); color = t2Color(); break;
        case 11: font = systemFont(12); color = kvmRgb(34, 34, 34); break;
        case 12: font = systemFont(10); color = kvmGrey(0.6); break;
        case 13: font = systemFont(14); color = t2Color(); break;
        case 14: font = systemFont(11); color = kvmGrey(0.6); break;
        case 15: font = systemFont(14); color = kvmRgb(255, 255, 255); break;
        case 16: font = systemFont(16, QFont::Bold); color = kvmGrey(0.6); break;
        case 17: font = systemFont(14, QFont::Bold); color = kvmRgb(30, 47, 76); break;
        case 18: font = systemFont(14); color = t3Color(); break;
        case 19: font = systemFont(16); color = t3Color(); break;
        default: font = systemFont(12); color = t6Color(); break;  // 20
    }
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
}

void KVMUIConfiguration::formatButton(KVMButton1* button, int style) const {
    if (!button || style != 0) return;
    const QColor pressedText = kvmRgb(238, 238, 238);
    button->setImage(iconImageProvider()(QStringLiteral("ADD"), 12, Qt::white));
    button->imagePadding = QMarginsF(0, 8, 8, 8);  // left, top, right, bottom
    button->titlePadding = QMarginsF(8, 5, 0, 5);
    button->cornerRadius = 4;
    button->backgroundColor = kvmRgb(239, 73, 68);
    button->highlightColor = QColor(Qt::red);
    button->setText(QString());
    button->textColor = QColor(Qt::white);
    button->highlightTextColor = pressedText;
    button->alternateImage = iconImageProvider()(QStringLiteral("ADD"), 12, pressedText);
    // The shared schema's font, whoever formats the button.
    button->setFont(shared().r14Font());
    button->updateGeometry();
}

void KVMUIConfiguration::formatstandardButton(QAbstractButton* button, int style) const {
    if (!button || style != 1) return;
    kvm::button::setStringValue(button, button->text(), kvmRgb(68, 68, 68), r12_);
}
