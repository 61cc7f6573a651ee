/*
 * Builds the formatting toolbar of the compose editor and turns clicks, menu choices and picker
 * results into calls on a controller, which receives the toolbar itself to show state on. The
 * constructor fills in the missing environment hooks, makes the controller and then the buttons
 * and menus, and only then sets the controller up. Installed fonts are listed on a pool thread and
 * delivered through the event loop, with languageFontsReady marking their arrival. The colour,
 * table and alignment pickers, the link sheet and the default font window are made on first use
 * and kept for later ones.
 */
#include "UI/Mail/Compose/format_toolbar.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QThreadPool>
#include <QToolButton>

#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nscolor_image.h"
#include "Infrastructure/Category/ui_env.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/wan_ui_util.h"
#include "UI/Mail/Compose/colour_picker.h"
#include "UI/Mail/Compose/default_font_window.h"
#include "UI/Mail/Compose/toolbar_picker.h"

namespace compose {

namespace {

const QColor kToolbarGlyphGrey = QColor::fromRgbF(0.4f, 0.4f, 0.4f);

// One of the toolbar's named images (12 x 12).
void setToolbarImage(QToolButton* button, const QString& imageName) {
    button->setIcon(QIcon(QStringLiteral(":/compose/%1.svg").arg(imageName)));
    button->setIconSize(QSize(12, 12));
    // A QIcon does not tell which file it came from, so the name is kept beside it as a property.
    button->setProperty("imageName", imageName);
}

// The name serves as the object name and as the end of the tooltip's text key: "bold" looks up
// "mail.compose.toolbar.tip.bold". Renaming a button therefore also changes the key it needs.
QToolButton* toolbarButton(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setText(text);
    button->setFixedHeight(24);
    // A glyph ("B", "≡") or a picture says little to a screen reader.
    const QString tip = kvm::localized(QStringLiteral("mail.compose.toolbar.tip.") + name);
    button->setToolTip(tip);
    // These two buttons show the current choice as their text. A fixed accessible name would
    // replace that text for a screen reader and hide the chosen font or size.
    if (name != QLatin1String("font") && name != QLatin1String("fontSize")) button->setAccessibleName(tip);
    return button;
}

QIcon swatchIcon(const QColor& colour, bool bordered) {
    return QIcon(QPixmap::fromImage(kvm::color::imageWithSize(colour, QSize(12, 12), 2, bordered)));
}

// The application's own user settings (its organisation and name).
std::shared_ptr<QSettings> programSettings() { return std::make_shared<QSettings>(); }

// The family of fontconfig's "sans-serif".
QString sansSerifFamily() { return QFontInfo(QFont(QStringLiteral("sans-serif"))).family(); }

}  // namespace

// Walks the CSS list from left to right and returns the first family that can be drawn. If "Foo"
// is not installed and "Arial" is, the list "Foo, Arial, serif" gives "Arial". An empty list, or
// one with no match, gives the system's sans-serif family.
QString FormatToolbar::drawnFamily(const QString& cssFamilies) {
    static const QStringList generic = {QStringLiteral("sans-serif"), QStringLiteral("serif"),
                                        QStringLiteral("monospace"), QStringLiteral("cursive"),
                                        QStringLiteral("fantasy"), QStringLiteral("system-ui")};
    for (QString family : cssFamilies.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        family = family.trimmed();
        if (family.size() >= 2 && (family.startsWith(u'"') || family.startsWith(u'\''))) family = family.mid(1, family.size() - 2);
        family = family.trimmed();
        if (family.isEmpty()) continue;
        // A generic word ends the search, since the system maps it to some real family: in "Foo,
        // monospace, Arial" the last name is never reached. The comparison ignores case.
        if (generic.contains(family, Qt::CaseInsensitive)) return QFontInfo(QFont(family.toLower())).family();
        if (QFontDatabase::hasFamily(family)) return family;
    }
    return sansSerifFamily();
}

FormatToolbar::FormatToolbar(QWidget* parent, Environment environment)
    : QWidget(parent), environment_(std::move(environment)) {
    // Hooks the caller has set are kept; only empty ones get the system's own version.
    if (!environment_.settings) environment_.settings = programSettings();
    if (!environment_.families) {
        // loadLanguageFonts() calls this hook on a pool thread, so neither this version nor a
        // replacement may touch widgets.
        environment_.families = [] {
            QList<FontEntry> families;
            for (const QString& family : QFontDatabase::families()) {
                // Without localised family names, a family written for
                // Chinese counts as one with a Chinese name.
                const auto systems = QFontDatabase::writingSystems(family);
                const bool chinese = systems.contains(QFontDatabase::SimplifiedChinese) ||
                                     systems.contains(QFontDatabase::TraditionalChinese);
                families.append({family, family, chinese});
            }
            return families;
        };
    }
    if (!environment_.chineseLanguage) {
        environment_.chineseLanguage = [] {
            const QStringList languages = kvm::uiEnv().languages;
            // Only the preferred language counts: "zh-Hans" followed by "en" is Chinese, the
            // reverse order is not, and an empty list is not either.
            return !languages.isEmpty() && languages.first().contains(QStringLiteral("zh"));
        };
    }
    if (!environment_.pickImage) {
        environment_.pickImage = [](QWidget* window) {
            return QFileDialog::getOpenFileName(window,
                                                kvm::localized(QStringLiteral("mail.compose.toolbar.selectimage")),
                                                QString(), QStringLiteral("Images (*.jpg *.png *.gif *.bmp)"));
        };
    }
    // The buttons do not exist yet at this point, so the controller's calls back into the toolbar
    // have to wait for setUp() at the end.
    controller_ = std::make_unique<FormatToolbarController>(*this, environment_.settings);

    fontBtn_ = toolbarButton(this, QStringLiteral("font"));
    fontBtn_->setPopupMode(QToolButton::InstantPopup);
    fontBtn_->setMinimumWidth(110);
    fontSizeBtn_ = toolbarButton(this, QStringLiteral("fontSize"));
    fontSizeBtn_->setPopupMode(QToolButton::InstantPopup);
    const char* toggleNames[3] = {"bold", "italic", "underline"};
    const char* toggleImages[3] = {"tools_bar_add_bold_12", "tools_bar_add_italic_12", "tools_bar_add_underline_12"};
    // The index links the two arrays, the button, onToggle() and setToggleShown(): 0 is bold, 1
    // italic and 2 underline, so their order must change together.
    for (int i = 0; i < 3; ++i) {
        toggleBtn_[i] = toolbarButton(this, QString::fromLatin1(toggleNames[i]));
        setToolbarImage(toggleBtn_[i], QString::fromLatin1(toggleImages[i]));
        connect(toggleBtn_[i], &QToolButton::clicked, this, [this, i] { controller_->onToggle(i); });
    }
    fontColorBtn_ = toolbarButton(this, QStringLiteral("fontColor"));
    fontColorBtn_->setFixedSize(24, 24);
    connect(fontColorBtn_, &QToolButton::clicked, this, [this] { showColourPicker(fontColorBtn_, false); });
    backgroundColorBtn_ = toolbarButton(this, QStringLiteral("backgroundColor"));
    backgroundColorBtn_->setFixedSize(24, 24);
    kvm::button::setImageWithIconName(backgroundColorBtn_, QStringLiteral("font_bg_color"), kToolbarGlyphGrey);
    connect(backgroundColorBtn_, &QToolButton::clicked, this, [this] { showColourPicker(backgroundColorBtn_, true); });
    alignmentBtn_ = toolbarButton(this, QStringLiteral("alignment"), QStringLiteral("≡"));
    connect(alignmentBtn_, &QToolButton::clicked, this, &FormatToolbar::showAlignmentPicker);
    listBtn_ = toolbarButton(this, QStringLiteral("list"));
    setToolbarImage(listBtn_, QStringLiteral("tools_bar_add_bulleted_12"));
    listBtn_->setPopupMode(QToolButton::InstantPopup);
    lineHeightBtn_ = toolbarButton(this, QStringLiteral("lineHeight"));
    setToolbarImage(lineHeightBtn_, QStringLiteral("tools_bar_line_height_12"));
    lineHeightBtn_->setPopupMode(QToolButton::InstantPopup);
    tableBtn_ = toolbarButton(this, QStringLiteral("table"));
    tableBtn_->setFixedSize(24, 24);
    kvm::button::setImageWithIconName(tableBtn_, QStringLiteral("table"), kToolbarGlyphGrey);
    connect(tableBtn_, &QToolButton::clicked, this, &FormatToolbar::showTablePicker);
    linkBtn_ = toolbarButton(this, QStringLiteral("link"), QStringLiteral("🔗"));
    connect(linkBtn_, &QToolButton::clicked, this, &FormatToolbar::markLink);
    insertImageBtn_ = toolbarButton(this, QStringLiteral("insertImage"), QStringLiteral("▣"));
    connect(insertImageBtn_, &QToolButton::clicked, this, &FormatToolbar::insertImage);
    spellCheckBtn_ = toolbarButton(this, QStringLiteral("spellCheck"));
    spellCheckBtn_->setFixedSize(24, 24);
    kvm::button::setImageWithIconName(spellCheckBtn_, QStringLiteral("spell_check"), kToolbarGlyphGrey);
    connect(spellCheckBtn_, &QToolButton::clicked, this, [this] { controller_->onSpellCheck(); });

    // The size, list and line height menus are fixed.
    QList<ToolbarMenuItem> sizes;
    for (unsigned size : FormatToolbarController::fontSizes()) {
        sizes.append({QString::number(size), ToolbarMenuItem::kNoTag, size, false, {}});
    }
    QMenu* sizeMenu = buildMenu(fontSizeBtn_, sizes);
    // The label is set after the controller's call, so it ends as the chosen size whatever the
    // controller showed meanwhile.
    connect(sizeMenu, &QMenu::triggered, this, [this](QAction* action) {
        controller_->onFontSizeSelected(action->data());
        fontSizeBtn_->setText(action->text());
    });
    // The leading item with an icon name stands for the button's own face. buildMenu() leaves it
    // out, so the menu starts at the first real style.
    QList<ToolbarMenuItem> lists = {{QString(), ToolbarMenuItem::kNoTag, {}, false, QStringLiteral("face")}};
    // The localised key is only the title; the style travels in the action's data and is what the
    // controller receives.
    for (const auto& [key, style] : FormatToolbarController::listStyles()) {
        lists.append({kvm::localized(key), ToolbarMenuItem::kNoTag, style, false, {}});
    }
    connect(buildMenu(listBtn_, lists), &QMenu::triggered, this,
            [this](QAction* action) { controller_->onListSelected(action->data()); });
    QList<ToolbarMenuItem> heights = {{QString(), ToolbarMenuItem::kNoTag, {}, false, QStringLiteral("face")}};
    for (const QString& height : FormatToolbarController::lineHeights()) {
        heights.append({height, ToolbarMenuItem::kNoTag, height, false, {}});
    }
    connect(buildMenu(lineHeightBtn_, heights), &QMenu::triggered, this,
            [this](QAction* action) { controller_->onLineHeightSelect(action->data()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(2);
    // The order of this list is the order on screen, from left to right.
    for (QWidget* control : std::initializer_list<QWidget*>{
             fontBtn_, fontSizeBtn_, toggleBtn_[0], toggleBtn_[1], toggleBtn_[2], fontColorBtn_, backgroundColorBtn_,
             alignmentBtn_, listBtn_, lineHeightBtn_, tableBtn_, linkBtn_, insertImageBtn_, spellCheckBtn_}) {
        row->addWidget(control);
    }
    row->addStretch();

    // Runs once all controls exist and are laid out. The fonts come last, and because their result
    // is queued, it cannot arrive before the constructor has returned.
    controller_->setUp();
    loadLanguageFonts();
}

// Tells a font result still waiting in the event loop that its toolbar is gone.
FormatToolbar::~FormatToolbar() { *alive_ = false; }

// Refills the button's existing menu instead of replacing it, so connections to the menu's
// triggered signal survive. The old actions are deleted, so no pointer to one may be kept across a
// refill.
QMenu* FormatToolbar::buildMenu(QToolButton* button, const QList<ToolbarMenuItem>& items) {
    QMenu* menu = button->menu();
    if (!menu) {
        menu = new QMenu(button);
        button->setMenu(menu);
    }
    menu->clear();
    for (const auto& item : items) {
        if (item.separator) {
            // A separator is an action too and takes up a position in the menu, which matters to
            // code that counts actions.
            menu->addSeparator();
            continue;
        }
        // The face item of a pull-down is what the button shows, not a choice.
        if (!item.iconName.isEmpty()) continue;
        QAction* action = menu->addAction(item.title);
        action->setData(item.represented);
        action->setProperty("tag", item.tag);
    }
    return menu;
}

// Listing fonts can be slow, so it runs on a pool thread. The language is asked for beforehand on
// the calling thread and the families hook is copied, so the worker never reads the toolbar's
// members.
void FormatToolbar::loadLanguageFonts() {
    std::weak_ptr<bool> alive = alive_;
    auto families = environment_.families;
    const bool chinese = environment_.chineseLanguage();
    QPointer<FormatToolbar> self(this);
    QThreadPool::globalInstance()->start([alive, families, chinese, self] {
        const QList<FontEntry> fonts = FormatToolbarController::fontsForLanguage(families(), chinese);
        // The call is posted to the application object, not the toolbar, because the toolbar may
        // be destroyed while the worker runs. Whether it still lives is tested on the GUI thread,
        // where it is also destroyed, so it cannot vanish between the test and its use.
        QMetaObject::invokeMethod(
            qApp,
            [alive, self, fonts] {
                const auto held = alive.lock();
                if (!held || !*held || !self) return;
                biz::DisplayFontSetting font = self->environment_.settingCenter
                                                   ? self->environment_.settingCenter->defaultComposeFont()
                                                   : biz::DisplayFontSetting::defaultComposeFont();
                const bool installed = std::any_of(fonts.begin(), fonts.end(), [&](const FontEntry& e) {
                    return e.familyName.compare(font.fontName, Qt::CaseInsensitive) == 0;
                });
                QString family = font.fontName;
                // The family is replaced only when both the delivered list and the font database
                // lack it; the saved size and colour are kept. A saved "Foo" at 14 then becomes
                // the sans-serif family at 14.
                if (!installed && !QFontDatabase::hasFamily(family)) family = sansSerifFamily();
                const QColor colour = font.color ? DefaultFontLists::toColour(*font.color) : QColor(Qt::black);
                self->controller_->languageFontsArrived(fonts, {family, family}, static_cast<unsigned>(font.fontSize),
                                                        colour);
                // Set before the signal, so a slot that reads the flag already finds it true.
                self->languageFontsLoaded_ = true;
                emit self->languageFontsReady();
            },
            Qt::QueuedConnection);
    });
}

void FormatToolbar::setFontMenu(const QList<ToolbarMenuItem>& items) {
    QMenu* menu = buildMenu(fontBtn_, items);
    // The menu object stays the same across refills, so the mark prevents a second connection,
    // which would report each choice twice.
    if (!menu->property("connected").toBool()) {
        menu->setProperty("connected", true);
        connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) {
            // Reports the position among the menu's actions, separators included: with A, a
            // separator and B, choosing B gives 2. selectFontItem() counts the same way, so both
            // must go on using the action list.
            controller_->onFontSelected(static_cast<int>(menu->actions().indexOf(action)));
        });
    }
}

// Changes only the button's text and does not trigger the action, so showing a selection is not
// reported as a new choice. An index out of range, or a button without a menu, changes nothing.
void FormatToolbar::selectFontItem(int index) {
    const auto actions = fontBtn_->menu() ? fontBtn_->menu()->actions() : QList<QAction*>();
    if (index < 0 || index >= actions.size()) return;
    fontBtn_->setText(actions[index]->text());
}

// The index refers to the controller's list of sizes, not to the menu's actions.
void FormatToolbar::selectSizeItem(int index) {
    const auto& sizes = FormatToolbarController::fontSizes();
    if (index < 0 || index >= sizes.size()) return;
    fontSizeBtn_->setText(QString::number(sizes[index]));
}

void FormatToolbar::setToggleShown(int which, bool on) {
    if (which < 0 || which > 2) return;
    // On: drawn over a rounded grey 238 rectangle.
    toggleBtn_[which]->setStyleSheet(
        on ? QStringLiteral("QToolButton { background: rgb(238, 238, 238); border-radius: 2px; }") : QString());
}

void FormatToolbar::setForegroundSwatch(const QColor& colour, bool bordered) {
    fontColorBtn_->setIcon(swatchIcon(colour, bordered));
    // The colour and border are stored as properties because they cannot be read back from the
    // drawn icon.
    fontColorBtn_->setProperty("swatchColour", colour);
    fontColorBtn_->setProperty("swatchBordered", bordered);
}

// The dialog starts from the toolbar's own family at size 14, not from the selection in the mail.
// Only the family of the chosen font is used; its size and style are dropped. Cancelling reports
// nothing.
void FormatToolbar::openFontPanel() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFont(font().family(), 14), window());
    if (ok) controller_->onFontPanelChose(chosen.family(), chosen.family());
}

void FormatToolbar::openDefaultFontWindow() { showSetDefaultFontWindow(); }

// The window is made once and shown again on later calls, with the setting centre it was first
// given.
void FormatToolbar::showSetDefaultFontWindow() {
    if (!fontWindow_) fontWindow_ = std::make_unique<DefaultFontWindow>(environment_.settingCenter);
    fontWindow_->showWindow();
}

void FormatToolbar::showColourPicker(QToolButton* anchor, bool background) {
    if (!colourPicker_) colourPicker_ = new ColourPickerController(this);
    // Both colour buttons share one picker, so the callback is replaced at each opening. Setting
    // it only on creation would send every later pick to whichever button was used first.
    colourPicker_->colorPickedBlock = [this, background](const QColor& colour) {
        if (background) {
            controller_->onBackgroundColorPicked(colour);
        } else {
            controller_->onColorPicked(colour);
        }
        kvm::popover::close(colourPicker_);
    };
    kvm::popover::popoverWithPositioningView(colourPicker_, anchor, anchor->rect(), Qt::BottomEdge);
}

void FormatToolbar::showTablePicker() {
    if (!tablePicker_) tablePicker_ = new TablePickerController(this);
    // The callback captures nothing but the toolbar, so setting it again at each opening has no
    // further effect.
    tablePicker_->tableSelectedBlock = [this](unsigned rows, unsigned columns) {
        controller_->onInsertTable(rows, columns);
    };
    kvm::popover::popoverWithPositioningView(tablePicker_, tableBtn_, tableBtn_->rect(), Qt::BottomEdge);
}

void FormatToolbar::showAlignmentPicker() {
    if (!alignmentPicker_) {
        alignmentPicker_ = new AlignmentPicker(this);
        // The picker reports to the toolbar through this pointer, so it is set before the picker
        // is first shown. Being the toolbar's child, the picker does not outlive it.
        alignmentPicker_->delegate = this;
    }
    kvm::popover::popoverWithPositioningView(alignmentPicker_, alignmentBtn_, alignmentBtn_->rect(), Qt::BottomEdge);
}

void FormatToolbar::markLink() {
    if (!linkController_) linkController_ = std::make_unique<MakeLinkController>();
    // Set before the sheet opens, so that its answer has somewhere to go. The sheet is attached to
    // the top-level window, not to the toolbar.
    linkController_->delegate = this;
    linkController_->activateSheetInWindow(window());
}

void FormatToolbar::insertImage() {
    const QString file = environment_.pickImage(window());
    // A cancelled dialog gives an empty string, and it is passed on as it is, so the controller
    // also hears of a cancelled choice.
    controller_->onInsertImage(file);
}

}  // namespace compose
