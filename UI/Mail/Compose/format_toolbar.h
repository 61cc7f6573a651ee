// The formatting toolbar of the compose window: font family and size
// menus, bold, italic and underline toggles, text and background colour,
// alignment, lists, line height, table, link, image and spell check. It
// never talks to the editor: every action is one call of the
// `FormatToolbarDelegate` the compose window sets, and the window passes
// the editor's style reports to `ui()` so the toolbar follows the caret.
//
// The font families come from `QFontDatabase` on a worker thread; the
// pickers (colour, table, alignment, link), the image file dialog and the
// default font window are made on first use and kept. GUI thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Mail/Compose/format_toolbar_controller.h"
#include "UI/Mail/Compose/toolbar_picker.h"

class QSettings;

namespace biz {
class UISettingCenter;
}
class QMenu;
class QToolButton;

namespace compose {

class ColourPickerController;
class DefaultFontWindow;

// Where the toolbar reads what it does not own. Members left empty
// take the defaults named beside them.
struct FormatToolbarEnvironment {
    // The recent fonts' store; the window passes the program's settings
    // store. Default: the application's standard `QSettings`.
    std::shared_ptr<QSettings> settings;
    // Every font family with its shown name, read on a worker thread.
    // Default: `QFontDatabase::families()`, those with a Chinese writing
    // system marked Chinese.
    std::function<QList<FontEntry>()> families;
    // Whether the user's first language is Chinese. Default: the
    // system's first UI language contains "zh".
    std::function<bool()> chineseLanguage;
    // The default compose font and where the default font window
    // stores it (null: the built-in default, stored nowhere). A family
    // the machine lacks falls back to fontconfig's sans-serif.
    biz::UISettingCenter* settingCenter = nullptr;
    // The image file to insert, or empty when the user cancels.
    // Default: a file dialog on the toolbar's window.
    std::function<QString(QWidget*)> pickImage;
};

class FormatToolbar final : public QWidget,
                            public FormatToolbarSurface,
                            private AlignmentSelectDelegate,
                            private MakeLinkControllerDelegate {
    Q_OBJECT

public:
    using Environment = FormatToolbarEnvironment;

    explicit FormatToolbar(QWidget* parent = nullptr, Environment environment = {});
    ~FormatToolbar() override;

    // The family this machine draws for a CSS family list ("'Helvetica
    // Neue', sans-serif"): the first installed one, a generic name as
    // fontconfig resolves it, else fontconfig's sans-serif.
    static QString drawnFamily(const QString& cssFamilies);

    void setDelegate(FormatToolbarDelegate* delegate) { controller_->setDelegate(delegate); }
    // Where the compose window sends the editor's style reports.
    FormatToolbarUI& ui() { return *controller_; }
    FormatToolbarController& controller() { return *controller_; }

    // Opens the default compose font window (made on first use).
    void showSetDefaultFontWindow();
    // True once the language fonts are in the font menu.
    bool languageFontsLoaded() const { return languageFontsLoaded_; }

    // The controls, for the window's layout and for tests.
    QToolButton* fontButton() const { return fontBtn_; }
    QToolButton* fontSizeButton() const { return fontSizeBtn_; }
    QToolButton* boldButton() const { return toggleBtn_[0]; }
    QToolButton* italicButton() const { return toggleBtn_[1]; }
    QToolButton* underlineButton() const { return toggleBtn_[2]; }
    QToolButton* fontColorButton() const { return fontColorBtn_; }
    QToolButton* backgroundColorButton() const { return backgroundColorBtn_; }
    QToolButton* alignmentButton() const { return alignmentBtn_; }
    QToolButton* listButton() const { return listBtn_; }
    QToolButton* lineHeightButton() const { return lineHeightBtn_; }
    QToolButton* tableButton() const { return tableBtn_; }
    QToolButton* linkButton() const { return linkBtn_; }
    QToolButton* insertImageButton() const { return insertImageBtn_; }
    QToolButton* spellCheckButton() const { return spellCheckBtn_; }
    // The pickers once made; null before.
    ColourPickerController* colourPicker() const { return colourPicker_; }
    TablePickerController* tablePicker() const { return tablePicker_; }
    MakeLinkController* linkController() const { return linkController_.get(); }
    DefaultFontWindow* defaultFontWindow() const { return fontWindow_.get(); }

    // ---- FormatToolbarSurface
    void setFontMenu(const QList<ToolbarMenuItem>& items) override;
    void selectFontItem(int index) override;
    void selectSizeItem(int index) override;
    void setToggleShown(int which, bool on) override;
    void setForegroundSwatch(const QColor& colour, bool bordered) override;
    void openFontPanel() override;
    void openDefaultFontWindow() override;

signals:
    // The language fonts are in the menu and the default font applied.
    void languageFontsReady();

private:
    void onSelectAlignment(unsigned alignment) override { controller_->onSelectAlignment(alignment); }
    void onlinkMake(const QString& url) override { controller_->onlinkMake(url); }
    void loadLanguageFonts();
    QMenu* buildMenu(QToolButton* button, const QList<ToolbarMenuItem>& items);
    void showColourPicker(QToolButton* anchor, bool background);
    void showTablePicker();
    void showAlignmentPicker();
    void markLink();
    void insertImage();

    Environment environment_;
    std::unique_ptr<FormatToolbarController> controller_;
    QToolButton* fontBtn_ = nullptr;
    QToolButton* fontSizeBtn_ = nullptr;
    QToolButton* toggleBtn_[3] = {nullptr, nullptr, nullptr};
    QToolButton* fontColorBtn_ = nullptr;
    QToolButton* backgroundColorBtn_ = nullptr;
    QToolButton* alignmentBtn_ = nullptr;
    QToolButton* listBtn_ = nullptr;
    QToolButton* lineHeightBtn_ = nullptr;
    QToolButton* tableBtn_ = nullptr;
    QToolButton* linkBtn_ = nullptr;
    QToolButton* insertImageBtn_ = nullptr;
    QToolButton* spellCheckBtn_ = nullptr;
    // Made on first use and kept; each is owned by the toolbar.
    ColourPickerController* colourPicker_ = nullptr;
    TablePickerController* tablePicker_ = nullptr;
    AlignmentPicker* alignmentPicker_ = nullptr;
    std::unique_ptr<MakeLinkController> linkController_;
    std::unique_ptr<DefaultFontWindow> fontWindow_;
    bool languageFontsLoaded_ = false;
    // Late worker answers find the toolbar gone through this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace compose
