// The window in which the user chooses the default font of new compose
// bodies: family, size and colour, with a preview. The choice is stored
// in the settings when the window closes (every close, changed or not);
// the editor, the toolbar and the preferences read it from there the next
// time they need it. The compose toolbar and the preferences each keep one
// window, made on first use. GUI thread.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Infrastructure/Shell/display_font_setting.h"
#include "UI/Components/Common/kvm_base_window.h"

class QComboBox;
class QLabel;

namespace biz {
class UISettingCenter;
}

namespace compose {

// The lists' decisions, without a widget.
struct DefaultFontLists {
    // The marker the colour list's last item carries.
    static QString choosePlaceholder() { return QStringLiteral("CHOOSE_COLOR_PLACE_HOLDER"); }
    static const QList<unsigned>& sizes();
    // The size item to select: the one equal to `size`, else the first.
    static int sizeIndexFor(double size);
    // The colour items before the separator and the item to select: the
    // 32 swatches, with `colour` inserted first (and selected) when it is
    // none of them; no colour selects nothing (-1).
    struct Colours {
        QList<QColor> items;
        int selected = -1;
    };
    static Colours colourItems(const std::optional<QColor>& colour);
    static QColor toColour(const biz::Rgba& rgba);
    static biz::Rgba toRgba(const QColor& colour);
};

class DefaultFontWindow final : public KVMBaseWindow {
    Q_OBJECT

public:
    // Where the window reads and stores the setting and the families it
    // offers. Members left empty take the defaults named beside them.
    struct Environment {
        // Default: the settings' stored font (the built-in default without one).
        std::function<biz::DisplayFontSetting()> load;
        // Default: the settings' `setDefaultComposeFont`.
        std::function<void(const biz::DisplayFontSetting&)> store;
        // Default: `QFontDatabase::families()`.
        std::function<QStringList()> families;
    };

    // `settings` may be null: the built-in default, stored nowhere.
    explicit DefaultFontWindow(biz::UISettingCenter* settings, QWidget* parent = nullptr, Environment environment = {});
    ~DefaultFontWindow() override;

    // Shows the window; the lists are built on the first showing only.
    void showWindow();

    void setFontName(const QString& name);
    void setSize(double size);
    void setColor(const QColor& colour);
    const QString& fontName() const { return fontName_; }
    double size() const { return size_; }
    const QColor& color() const { return color_; }

    // The choices, as the lists' items carry them.
    void fontSelected(int index);
    void sizeSelected(int index);
    void colorSelected(int index);
    void onSelectColorFromPanel(const QColor& colour);

    QComboBox* fontButton() const { return fontButton_; }
    QComboBox* sizeButton() const { return sizeButton_; }
    QComboBox* colorButton() const { return colorButton_; }
    QLabel* previewLabel() const { return preview_; }
    QColorDialog* colourPanel() const { return panel_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void windowDidLoad();
    void setupFontList();
    void setupSizeList();
    void setupColorList();
    void restylePreview();
    void windowWillClose();

    Environment environment_;
    bool loaded_ = false;
    QString fontName_;
    double size_ = 0;
    QColor color_;
    QComboBox* fontButton_ = nullptr;
    QComboBox* sizeButton_ = nullptr;
    QComboBox* colorButton_ = nullptr;
    QLabel* preview_ = nullptr;
    QPointer<QColorDialog> panel_;
};

}  // namespace compose
