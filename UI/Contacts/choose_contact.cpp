#include "UI/Contacts/choose_contact.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Contacts/contact_folder_list.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

constexpr int kNameRole = Qt::UserRole + 60;
constexpr int kEmailRole = Qt::UserRole + 61;

// A row: the avatar's letter disc, the display name in 14 points and the
// address under it in 12 points, blue-grey.
class ChooseRowDelegate final : public QStyledItemDelegate {
public:
    explicit ChooseRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
        name_.setPointSize(14);
        email_.setPointSize(12);
        initial_.setPixelSize(15);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {260, 50}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(245, 250, 255));
        const QString name = index.data(kNameRole).toString();
        const QString email = index.data(kEmailRole).toString();
        const QRect disc(r.left() + 12, r.top() + 9, 32, 32);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(120, 150, 200));
        painter->drawEllipse(disc);
        painter->setPen(Qt::white);
        painter->setFont(initial_);
        painter->drawText(disc, Qt::AlignCenter, (name.isEmpty() ? email : name).left(1).toUpper());
        const int left = disc.right() + 10;
        const int width = r.right() - left - 8;
        painter->setFont(name_);
        painter->setPen(QColor(60, 59, 79));
        painter->drawText(QRect(left, r.top() + 6, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(name_).elidedText(name, Qt::ElideRight, width));
        painter->setFont(email_);
        painter->setPen(QColor(142, 154, 168));
        painter->drawText(QRect(left, r.top() + 26, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(email_).elidedText(email, Qt::ElideRight, width));
        painter->restore();
    }

private:
    QFont name_, email_, initial_;
};

}  // namespace

KVMChooseContactViewController::KVMChooseContactViewController(Source source, QWidget* parent)
    : QWidget(parent),
      list_(new QListView(this)),
      rows_(new QStandardItemModel(this)),
      leftButton_(new QPushButton(localized(QStringLiteral("common.cancel")), this)),
      rightButton_(new QPushButton(localized(QStringLiteral("common.confirm")), this)) {
    setObjectName(QStringLiteral("KVMChooseContactViewController"));
    setAccessibleName(QStringLiteral("Choose a contact"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_->setAccessibleName(QStringLiteral("Contacts"));
    list_->setModel(rows_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new ChooseRowDelegate(list_));
    layout->addWidget(list_);
    // The bottom view: a line, then the presenter's two buttons.
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgb(227,232,235)"));
    layout->addWidget(line);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 8);
    bottom->addStretch();
    for (QPushButton* button : {leftButton_, rightButton_}) {
        button->setAccessibleName(button->text());
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    if (source.foldersWithTypes && source.contactsInFolders) {
        items_ = source.contactsInFolders(source.foldersWithTypes({kContactGroupType, kPersonalFolderType}));
    }
    for (const WANContact& contact : items_) {
        auto* item = new QStandardItem(contact.displayName() + QLatin1Char('\n') + contact.email());
        item->setData(contact.displayName(), kNameRole);
        item->setData(contact.email(), kEmailRole);
        item->setData(contact.displayName() + QStringLiteral(", ") + contact.email(), Qt::AccessibleTextRole);
        item->setSizeHint(QSize(260, 50));
        rows_->appendRow(item);
    }
    resize(300, 360);
}

KVMChooseContactViewController::Source KVMChooseContactViewController::bridgeSource() {
    Source source;
    source.foldersWithTypes = [](const QList<qint32>& types) {
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return folders && account ? folders->foldersWithTypes(*account, types) : QList<WANFolder>();
    };
    source.contactsInFolders = [](const QList<WANFolder>& folders) {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return contacts && account ? contacts->findContactsInFolders(folders, *account) : QList<WANContact>();
    };
    return source;
}

}  // namespace kvm
