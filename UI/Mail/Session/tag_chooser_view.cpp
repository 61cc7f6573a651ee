#include "UI/Mail/Session/tag_chooser_view.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/foundation/acd_item_model.h"

namespace mailsession {

namespace {
const QColor kTagText(51, 51, 51);
}  // namespace

void TagChooserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WANTag tag = controller_.tagAt(index.row());
    if (tag.isNull()) return;
    painter->save();
    const QRect row = option.rect;
    const QRect box(row.left() + 12, row.center().y() - 7, 14, 14);
    painter->drawImage(box, kvm::icon::imageWithIconName(controller_.isTicked(tag) ? QStringLiteral("checkbox_1")
                                                                                   : QStringLiteral("checkbox_0"),
                                                         14, Qt::black));
    QString hex = tag.tagColor().trimmed();
    if (!hex.isEmpty() && !hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
    const QRect swatch(box.right() + 9, row.center().y() - 5, 12, 12);
    painter->fillRect(swatch, QColor::fromString(hex));
    painter->setPen(kTagText);
    painter->setFont(KVMUIConfiguration::systemFont(12));
    painter->drawText(QRect(swatch.right() + 9, row.top(), row.right() - swatch.right() - 9, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, displayName(tag));
    painter->restore();
}

QSize TagChooserDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), TagChooserController::kRowHeight);
}

KVMMailTagSettingViewController::KVMMailTagSettingViewController(TagChooserController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    table_ = new QListView(this);
    table_->setItemDelegate(new TagChooserDelegate(controller_, table_));
    table_->setModel(controller_.tags());
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setUniformItemSizes(true);
    layout->addWidget(table_);
    connect(table_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { controller_.clickTag(index.row()); });

    nameRow_ = new QWidget(this);
    auto* nameLayout = new QHBoxLayout(nameRow_);
    nameLayout->setContentsMargins(12, 0, 8, 0);
    name_ = new QLineEdit(nameRow_);
    auto* accept = new QToolButton(nameRow_);
    accept->setIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("accept"), 14, QColor(102, 102, 102))));
    auto* refuse = new QToolButton(nameRow_);
    refuse->setIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(QStringLiteral("refuse"), 14, QColor(102, 102, 102))));
    nameLayout->addWidget(name_, 1);
    nameLayout->addWidget(accept);
    nameLayout->addWidget(refuse);
    nameRow_->setFixedHeight(TagChooserController::kRowHeight);
    layout->addWidget(nameRow_);
    connect(accept, &QToolButton::clicked, this, [this] {
        const QString text = name_->text();
        name_->clear();
        controller_.onCreateTag(text);
    });
    connect(refuse, &QToolButton::clicked, this, [this] {
        name_->clear();
        controller_.cancelCreateTag();
    });

    create_ = new QPushButton(kvm::localized(QStringLiteral("mail.tag.create")), this);
    removeAll_ = new QPushButton(kvm::localized(QStringLiteral("mail.tag.removeall")), this);
    commit_ = new QPushButton(kvm::localized(QStringLiteral("common.confirm")), this);
    for (QPushButton* button : {create_, removeAll_}) button->setFlat(true);
    layout->addWidget(create_);
    layout->addWidget(removeAll_);
    layout->addWidget(commit_);
    connect(create_, &QPushButton::clicked, this, [this] {
        controller_.createTag();
        name_->setFocus();
    });
    connect(removeAll_, &QPushButton::clicked, this, [this] { controller_.removeAllTags(); });
    connect(commit_, &QPushButton::clicked, this, [this] { controller_.commit(); });
    connect(&controller_, &TagChooserController::changed, this, [this] { sync(); });
    setFixedWidth(TagChooserController::kWidth);
    sync();
}

void KVMMailTagSettingViewController::sync() {
    nameRow_->setVisible(controller_.isEditMode());
    removeAll_->setVisible(controller_.commitAreaShown());
    commit_->setVisible(controller_.commitAreaShown());
    table_->setFixedHeight(TagChooserController::tableHeight(controller_.tagCount()));
    table_->viewport()->update();
}

}  // namespace mailsession
