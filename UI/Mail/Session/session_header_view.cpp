/*
 * Builds the header's two stacked rows, draws the separator lines, and passes user actions on
 * through closures. Button presses and Return in the field run the public action methods, which
 * call a closure if one is set. The setters work the other way and call no closure, so the owner
 * can use them while answering one. The total height, the layout margins and `separatorLines` rest
 * on the same constants and must change together.
 */
#include "UI/Mail/Session/session_header_view.h"
#include "UI/Mail/Session/focus_ring.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace {

QColor grey(int value) { return QColor(value, value, value); }

// The search box's magnifier, 11 x 11: the application's image when it
// ships one, else a drawn ring with a handle.
QIcon searchIcon() {
    QImage image = kvm::string::namedImage(QStringLiteral("searchlist_search"));
    if (image.isNull()) {
        // Painted at twice the 11 x 11 size it is shown at, the same size to which a shipped image
        // is scaled below.
        image = QImage(22, 22, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(grey(153), 2.4));
        painter.drawEllipse(QRectF(2, 2, 13, 13));
        painter.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
    }
    return QIcon(QPixmap::fromImage(image.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QIcon arrowDownIcon() {
    QImage image = kvm::string::namedImage(QStringLiteral("filter_view_arrow_down"));
    if (image.isNull()) image = kvm::icon::imageWithIconName(QStringLiteral("line_arrow_down"), 8, grey(51));
    return QIcon(QPixmap::fromImage(image));
}

// Shared by the constructor, `updateFilterButtonTitle` and `clearState`, so the title keeps one
// font and colour whichever sets it. The icon is not touched; callers set or remove it themselves.
void setButtonTitle(QToolButton* button, const QString& title) {
    button->setText(title);
    button->setFont(KVMUIConfiguration::shared().r12Font());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, grey(51));
    palette.setColor(QPalette::WindowText, grey(51));
    button->setPalette(palette);
}

}  // namespace

KVMSessionHeaderView::KVMSessionHeaderView(QWidget* parent) : KVMMoveableView(parent) {
    setObjectName(QStringLiteral("KVMSessionHeaderView"));
    // The bottom pixel row is the separator line, drawn by the header.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(0);

    auto* searchRow = new QWidget(this);
    // One pixel short of the 40 so that the sum fits: 39 for this row, 24 for the filter bar and 1
    // for the bottom margin make 64. With the bar hidden, 39 and 1 make 40.
    searchRow->setFixedHeight(kSearchRowHeight - 1);
    auto* rowLayout = new QHBoxLayout(searchRow);
    rowLayout->setContentsMargins(8, 0, 12, 0);
    rowLayout->setSpacing(6);
    folderListShowButton_ = new QToolButton(searchRow);
    folderListShowButton_->setObjectName(QStringLiteral("folderListShowButton"));
    folderListShowButton_->setAutoRaise(true);
    folderListShowButton_->setFixedSize(24, 24);
    folderListShowButton_->setIconSize(QSize(16, 16));
    folderListShowButton_->setToolTip(kvm::localized(QStringLiteral("mail.session.header.folders")));
    connect(folderListShowButton_, &QToolButton::clicked, this, [this] { showFolderToggled(); });
    rowLayout->addWidget(folderListShowButton_);

    auto* box = new KVMView(searchRow);
    box->setObjectName(QStringLiteral("backgroudView"));
    box->setKvmBackgroudColor(grey(242));
    box->setCornerRadius(kSearchBoxRadius);
    box->setFixedHeight(2 * kSearchBoxRadius);
    backgroudView_ = box;
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 0, 10, 0);
    boxLayout->setSpacing(4);
    auto* searchButton = new QToolButton(box);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setAutoRaise(true);
    // Clicking the magnifier leaves the keyboard focus where it is, so the user can go on typing
    // in the field.
    searchButton->setFocusPolicy(Qt::NoFocus);
    searchButton->setIcon(searchIcon());
    searchButton->setIconSize(QSize(11, 11));
    searchButton->setFixedSize(14, 14);
    searchButton->setToolTip(kvm::localized(QStringLiteral("mail.session.header.search")));
    searchButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    boxLayout->addWidget(searchButton);
    searchField_ = new QLineEdit(box);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setFrame(false);
    searchField_->setFont(KVMUIConfiguration::systemFont(12));
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: rgb(34,34,34); }"));
    // Return and a click on the magnifier share one method, so both pass on the same trimmed text.
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { seachFieldAction(); });
    connect(searchButton, &QToolButton::clicked, this, [this] { seachFieldAction(); });
    boxLayout->addWidget(searchField_, 1);
    rowLayout->addWidget(box, 1);
    layout->addWidget(searchRow);

    // The filter bar's top pixel row is left to the header, which draws the
    // line under the search row there.
    filterView_ = new QWidget(this);
    filterView_->setObjectName(QStringLiteral("filterView"));
    filterView_->setFixedHeight(kFilterBarHeight);
    auto* barFrame = new QVBoxLayout(filterView_);
    barFrame->setContentsMargins(0, 1, 0, 0);
    auto* bar = new KVMView(filterView_);
    bar->setKvmBackgroudColor(grey(239));
    barFrame->addWidget(bar);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 0, 10, 0);
    filterButton_ = new QToolButton(bar);
    filterButton_->setObjectName(QStringLiteral("filterButton"));
    filterButton_->setAutoRaise(true);
    filterButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filterButton_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the title
    filterButton_->setIconSize(QSize(8, 8));
    filterButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: rgb(51,51,51); }"));
    kvm::object::setKVMTrackKey(filterButton_, QStringLiteral("MailFilterButton"));
    setButtonTitle(filterButton_, kvm::localized(QStringLiteral("mail.filter.default")));
    connect(filterButton_, &QToolButton::clicked, this, [this] { filterButtonPressed(); });
    mailsession::installFocusRing(filterButton_);
    barLayout->addWidget(filterButton_);
    barLayout->addStretch();
    layout->addWidget(filterView_);

    updateSearchFieldPlaceHolder(kvm::localized(QStringLiteral("mail.session.seach")));
    setIsFolderlistFolded(false);
    setFixedHeight(kSearchRowHeight + kFilterBarHeight);
}

// The flag is stored first because `folderListIconName` reads it to pick the icon. The toggle
// closure is not called from here, so the owner can set the state without being told of it again.
void KVMSessionHeaderView::setIsFolderlistFolded(bool folded) {
    isFolderlistFolded_ = folded;
    folderListShowButton_->setIcon(QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(folderListIconName(), 16, QColor::fromRgbF(0.4, 0.4, 0.4)))));
}

void KVMSessionHeaderView::updateSearchFieldPlaceHolder(const QString& text) {
    searchField_->setPlaceholderText(text);
    QPalette palette = searchField_->palette();
    palette.setColor(QPalette::PlaceholderText, grey(153));
    searchField_->setPalette(palette);
    searchField_->setCursorPosition(0);
}

// Adds the arrow that a new or cleared header lacks: until this is called, the default title
// stands alone.
void KVMSessionHeaderView::updateFilterButtonTitle(const QString& text) {
    setButtonTitle(filterButton_, text);
    filterButton_->setIcon(arrowDownIcon());
    filterButton_->updateGeometry();
}

// Clearing the field starts no search, because the search closure is tied to Return and the
// magnifier, not to text changes. The arrow goes together with the old title, and the geometry is
// renewed since the button's width depends on both.
void KVMSessionHeaderView::clearState() {
    searchField_->clear();
    searchField_->clearFocus();
    setButtonTitle(filterButton_, kvm::localized(QStringLiteral("mail.filter.default")));
    filterButton_->setIcon(QIcon());
    filterButton_->updateGeometry();
}

// The flag is kept apart from the widget's visibility, which is also false while the whole header
// is hidden. `paintEvent` reads it to choose the lines, so a repaint is requested along with the
// change of height from 64 to 40.
void KVMSessionHeaderView::hideFilterView() {
    filterShown_ = false;
    filterView_->hide();
    setFixedHeight(kSearchRowHeight);
    update();
}

void KVMSessionHeaderView::showFilterView() {
    filterShown_ = true;
    filterView_->show();
    setFixedHeight(kSearchRowHeight + kFilterBarHeight);
    update();
}

// An empty or all-blank field still calls the closure, with an empty text; what that means is left
// to the owner.
void KVMSessionHeaderView::seachFieldAction() {
    if (searchInvokeCallback) searchInvokeCallback(searchField_->text().trimmed());
}

// The state and the icon change before the closure runs, so an owner that asks
// `isFolderlistFolded` there gets the new state.
void KVMSessionHeaderView::showFolderToggled() {
    setIsFolderlistFolded(!isFolderlistFolded_);
    kvm::object::setKVMTrackKey(folderListShowButton_, QStringLiteral("showFolderToggled"));
    kvm::object::trackClick(folderListShowButton_);
    if (mailFolderShowButtonToggledCallback) mailFolderShowButtonToggledCallback();
}

void KVMSessionHeaderView::filterButtonPressed() {
    kvm::object::trackClick(filterButton_);
    if (mailFilterToggledCallback) mailFilterToggledCallback();
}

// For a height of 64 with the bar shown, the lines lie at y 39 and y 63; for 40 without it, there
// is one line at y 39. The bar itself begins at y 39 and leaves its top pixel row free, so it does
// not cover the upper line.
QList<QRect> KVMSessionHeaderView::separatorLines(const QSize& size, bool filterShown) {
    QList<QRect> lines;
    if (filterShown) lines.push_back(QRect(0, size.height() - kFilterBarHeight - 1, size.width(), 1));
    lines.push_back(QRect(0, size.height() - 1, size.width(), 1));
    return lines;
}

void KVMSessionHeaderView::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that whatever it draws stays beneath the lines.
    KVMMoveableView::paintEvent(event);
    QPainter painter(this);
    for (const QRect& line : separatorLines(size(), filterShown_)) painter.fillRect(line, separatorColor());
}
