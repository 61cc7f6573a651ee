/*
 * Lets the user pick a font family, size and colour from three combo boxes and keeps the choice in
 * `fontName_`, `size_` and `color_`, which the preview and the store step both read. The first
 * `showWindow` loads the setting into those members and then fills the lists from them. After
 * that, a pick goes from the item's data through a setter to the member and the preview, and
 * closing writes the members back. All reading and writing of the setting goes through the
 * `Environment` functions, so the window can run without a settings object.
 */
#include "UI/Mail/Compose/default_font_window.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariantMap>
#include <cmath>

#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nscolor_image.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Mail/Compose/colour_picker.h"

namespace compose {

namespace {

const QString kFontNameKey = QStringLiteral("kFontNameKey");
const QString kFontDisplayNameKey = QStringLiteral("kFontDisplayNameKey");

QLabel* fontCaption(const QString& key, QWidget* parent) {
    auto* label = new QLabel(kvm::localized(key), parent);
    label->setFont(KVMUIConfiguration::shared().r12Font());
    label->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    return label;
}

QIcon colourSwatch(const QColor& colour) {
    return QIcon(QPixmap::fromImage(kvm::color::imageWithSize(colour, QSize(32, 15), 1, false)));
}

// Compares at 8 bits per channel. A stored colour comes back through floating-point components,
// and `QColor`'s own equality compares finer values and the colour spec, so it could miss a swatch
// that looks identical.
bool sameColour(const QColor& a, const QColor& b) { return a.rgba() == b.rgba(); }

}  // namespace

const QList<unsigned>& DefaultFontLists::sizes() {
    static const QList<unsigned> sizes = {9, 10, 11, 12, 13, 14, 16, 18, 24, 36, 48, 64, 72, 96};
    return sizes;
}

// Exact comparison works because the listed whole numbers are exact as doubles: 14 gives index 5,
// while 15 or 13.5 gives 0.
int DefaultFontLists::sizeIndexFor(double size) {
    const auto& all = sizes();
    for (int i = 0; i < all.size(); ++i) {
        if (static_cast<double>(all[i]) == size) return i;
    }
    return 0;
}

// A colour already among the swatches selects its own row and adds nothing. Another colour goes in
// front, so 32 swatches become 33 items and each swatch moves down one row.
DefaultFontLists::Colours DefaultFontLists::colourItems(const std::optional<QColor>& colour) {
    Colours out;
    out.items = colourPickerSubColours();
    if (!colour || !colour->isValid()) return out;
    for (int i = 0; i < out.items.size(); ++i) {
        if (sameColour(out.items[i], *colour)) {
            out.selected = i;
            return out;
        }
    }
    out.items.prepend(*colour);
    out.selected = 0;
    return out;
}

QColor DefaultFontLists::toColour(const biz::Rgba& rgba) {
    return QColor::fromRgbF(static_cast<float>(rgba.red), static_cast<float>(rgba.green), static_cast<float>(rgba.blue),
                            static_cast<float>(rgba.alpha));
}

biz::Rgba DefaultFontLists::toRgba(const QColor& colour) {
    return {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
}

DefaultFontWindow::DefaultFontWindow(biz::UISettingCenter* settings, QWidget* parent, Environment environment)
    : KVMBaseWindow(parent), environment_(std::move(environment)) {
    // Keeps this a separate top-level window even when a parent is given.
    setWindowFlag(Qt::Window, true);
    // The three functions are called later without a check, and calling an empty `std::function`
    // throws, so each gap is filled here. The default load and store capture the raw `settings`
    // pointer, so a non-null object must outlive their last call, which comes at closing.
    if (!environment_.load) {
        environment_.load = [settings] {
            return settings ? settings->defaultComposeFont() : biz::DisplayFontSetting::defaultComposeFont();
        };
    }
    if (!environment_.store) {
        environment_.store = [settings](const biz::DisplayFontSetting& font) {
            if (settings) settings->setDefaultComposeFont(font);
        };
    }
    if (!environment_.families) environment_.families = [] { return QFontDatabase::families(); };

    fontButton_ = new QComboBox(this);
    sizeButton_ = new QComboBox(this);
    colorButton_ = new QComboBox(this);
    // Matches the 32 by 15 swatch images, so they are not shrunk to the style's default icon size.
    colorButton_->setIconSize(QSize(32, 15));
    // The sample is in the interface's language.
    preview_ = new QLabel(kvm::localized(QStringLiteral("fontsetting.sample")), this);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumHeight(80);
    auto* closeButton = new QPushButton(kvm::localized(QStringLiteral("folder.common.ok")), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, KVMBaseWindow::kStripHeight, 24, 16);
    grid->addWidget(fontCaption(QStringLiteral("fontsetting.fontFamily"), this), 0, 0);
    grid->addWidget(fontButton_, 0, 1);
    grid->addWidget(fontCaption(QStringLiteral("fontsetting.fontSize"), this), 1, 0);
    grid->addWidget(sizeButton_, 1, 1);
    grid->addWidget(fontCaption(QStringLiteral("fontsetting.fontColor"), this), 2, 0);
    grid->addWidget(colorButton_, 2, 1);
    grid->addWidget(preview_, 3, 0, 1, 2);
    grid->addWidget(closeButton, 4, 1, Qt::AlignRight);

    // `activated` fires only on a user's pick, not on `setCurrentIndex`. Filling the lists
    // therefore cannot overwrite a stored value that no item matches.
    connect(fontButton_, &QComboBox::activated, this, &DefaultFontWindow::fontSelected);
    connect(sizeButton_, &QComboBox::activated, this, &DefaultFontWindow::sizeSelected);
    connect(colorButton_, &QComboBox::activated, this, &DefaultFontWindow::colorSelected);
    resize(380, 300);
}

// The panel is created without a parent, so nothing else frees it; deleting a null pointer is
// harmless if it was never opened.
DefaultFontWindow::~DefaultFontWindow() { delete panel_; }

void DefaultFontWindow::showWindow() {
    if (!loaded_) windowDidLoad();
    show();
    raise();
    activateWindow();
}

// The members must be set before the lists are built, because each setup method picks its current
// item from them. Later showings skip this and keep the members as they are, without loading
// again.
void DefaultFontWindow::windowDidLoad() {
    loaded_ = true;
    setWindowTitle(kvm::localized(QStringLiteral("fontsetting.title")));
    const biz::DisplayFontSetting stored = environment_.load();
    setFontName(stored.fontName);
    setSize(stored.fontSize);
    setColor(stored.color ? DefaultFontLists::toColour(*stored.color) : QColor());
    setupFontList();
    setupSizeList();
    setupColorList();
}

void DefaultFontWindow::setupFontList() {
    fontButton_->clear();
    int selected = 0;
    for (const QString& family : environment_.families()) {
        const QVariantMap item{{kFontNameKey, family}, {kFontDisplayNameKey, family}};
        // The count before `addItem` is the index the new item will get. A stored family that is
        // not offered leaves row 0 showing, but `fontName_` keeps the stored name.
        if (family == fontName_) selected = fontButton_->count();
        fontButton_->addItem(family, item);
    }
    if (fontButton_->count() > 0) fontButton_->setCurrentIndex(selected);
}

void DefaultFontWindow::setupSizeList() {
    sizeButton_->clear();
    for (unsigned size : DefaultFontLists::sizes()) sizeButton_->addItem(QString::number(size), size);
    // A stored size outside the list shows the first item but stays in force.
    sizeButton_->setCurrentIndex(DefaultFontLists::sizeIndexFor(size_));
}

void DefaultFontWindow::setupColorList() {
    colorButton_->clear();
    const auto colours = DefaultFontLists::colourItems(color_.isValid() ? std::optional<QColor>(color_) : std::nullopt);
    for (const QColor& colour : colours.items) colorButton_->addItem(colourSwatch(colour), QString(), colour);
    // The separator takes up a row of its own: with 32 swatches it is row 32 and the choose item
    // is row 33.
    colorButton_->insertSeparator(colorButton_->count());
    colorButton_->addItem(kvm::localized(QStringLiteral("mail.compose.toolbar.showcolormenu")),
                          DefaultFontLists::choosePlaceholder());
    // Needed even for -1, since a combo box selects its first item by itself when filled from
    // empty.
    colorButton_->setCurrentIndex(colours.selected);
}

// Rebuilds the font from the members on every change, so the setters can run in any order. During
// loading the name is set while `size_` is still 0, and 14 stands in because a point size must be
// positive.
void DefaultFontWindow::restylePreview() {
    QFont font = fontName_.isEmpty() ? QFont() : QFont(fontName_);
    font.setPointSizeF(size_ > 0 ? size_ : 14);
    preview_->setFont(font);
    QPalette colours = preview_->palette();
    if (color_.isValid()) colours.setColor(QPalette::WindowText, color_);
    preview_->setPalette(colours);
}

void DefaultFontWindow::setFontName(const QString& name) {
    fontName_ = name;
    restylePreview();
}

void DefaultFontWindow::setSize(double size) {
    size_ = size;
    restylePreview();
}

void DefaultFontWindow::setColor(const QColor& colour) {
    color_ = colour;
    restylePreview();
}

void DefaultFontWindow::fontSelected(int index) {
    const QVariantMap item = fontButton_->itemData(index).toMap();
    setFontName(item.value(kFontNameKey).toString());
    qDebug().noquote() << "font selected" << fontName_;
}

void DefaultFontWindow::sizeSelected(int index) {
    const QVariant value = sizeButton_->itemData(index);
    if (!value.isValid()) return;
    setSize(static_cast<double>(value.toFloat()));
    qDebug().noquote() << "size selected" << value.toString();
}

void DefaultFontWindow::colorSelected(int index) {
    const QVariant value = colorButton_->itemData(index);
    // The type decides the case: swatches carry a `QColor`, the choose item a string. Testing the
    // type first matters because a `QColor` variant also converts to a string.
    if (value.metaType() == QMetaType::fromType<QColor>()) {
        setColor(value.value<QColor>());
        qDebug().noquote() << "color selected" << color_.name();
        return;
    }
    if (value.toString() != DefaultFontLists::choosePlaceholder()) return;
    // Built on first use, then hidden and shown again. Without buttons there is no accept step, so
    // each colour change in the panel applies at once.
    if (!panel_) {
        panel_ = new QColorDialog;
        panel_->setOption(QColorDialog::NoButtons, true);
        panel_->setOption(QColorDialog::DontUseNativeDialog, true);
        connect(panel_, &QColorDialog::currentColorChanged, this, &DefaultFontWindow::onSelectColorFromPanel);
    }
    panel_->show();
    panel_->raise();
}

void DefaultFontWindow::onSelectColorFromPanel(const QColor& colour) { setColor(colour); }

void DefaultFontWindow::closeEvent(QCloseEvent* event) {
    windowWillClose();
    KVMBaseWindow::closeEvent(event);
}

void DefaultFontWindow::windowWillClose() {
    // The panel is a window of its own and would otherwise stay on screen after this one closes.
    if (panel_ && panel_->isVisible()) panel_->hide();
    biz::DisplayFontSetting font;
    font.fontName = fontName_;
    font.fontSize = size_;
    // An invalid colour means none was chosen, so the field is left unset, and loading turns an
    // unset field back into an invalid colour.
    if (color_.isValid()) font.color = DefaultFontLists::toRgba(color_);
    environment_.store(font);
}

}  // namespace compose
