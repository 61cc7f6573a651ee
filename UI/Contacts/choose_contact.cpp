/*
 * Lists the user's contacts as painted rows and leaves the picking to whoever holds the view. The
 * constructor reads the folders and then their contacts once through `Source`, and copies each
 * contact into a model item with the name and address in roles of their own. The delegate paints
 * from those roles and asks the photo store for a picture; one that arrives late is kept and
 * triggers a repaint, which then finds it.
 */
#include "UI/Contacts/choose_contact.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QApplication>
#include <QHash>
#include <QPointer>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Contacts/contact_folder_list.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

// The display role holds name and address joined in one text, so the delegate takes the separate
// parts from these roles.
constexpr int kNameRole = Qt::UserRole + 60;
constexpr int kEmailRole = Qt::UserRole + 61;

// The side at which the avatar is drawn. Photos are requested and the fallback disc is made at
// twice this, 64 pixels, so they stay sharp on dense screens.
constexpr int kAvatarSide = 32;

// The service's pictures of the listed addresses, through the avatar image
// manager the other avatars use: one the manager holds in memory is taken
// at once, another is asked for once per address and lands on the GUI
// thread, where the list is painted again. An address without a picture
// (or any address while no manager exists) keeps its letter avatar.
class ChooseRowPhotos final : public QObject {
public:
    // `list` is the widget to repaint, held weakly because a picture may land when it is already
    // gone.
    ChooseRowPhotos(QWidget* list, QObject* parent) : QObject(parent), list_(list) {}
    ~ChooseRowPhotos() override {
        // Ends the requests still held, so they do not go on for a list that is closing. Entries
        // are null for addresses that were answered at once or got no request.
        for (const auto& load : std::as_const(loads_)) {
            if (load) load->cancel();
        }
    }

    // The circled picture of the address, or null while it has none.
    QImage photoFor(const QString& email) {
        // The store is read twice on purpose: `ask` may put in a picture the manager had in
        // memory, and the second lookup returns it for this same paint. Otherwise the result is a
        // null image and the delegate draws a letter.
        if (const auto found = photos_.constFind(email); found != photos_.cend()) return *found;
        if (!email.isEmpty() && !loads_.contains(email)) ask(email);
        return photos_.value(email);
    }

private:
    // The null entry goes in before the request starts, so repaints do not ask again while it
    // runs. It also stays after an empty answer, which means a failed picture is not retried while
    // this object lives.
    void ask(const QString& email) {
        // Asked once, whatever the answer.
        loads_.insert(email, nullptr);
        const auto load = avatar::loadRowPhoto(email, kAvatarSide * 2, this, [this, email](const QImage& photo) {
            if (!photo.isNull()) land(email, photo);
        });
        if (!load) return;
        // A picture from memory is final and needs no handle; any other request keeps its
        // operation for the destructor to cancel.
        if (!load->cached.isNull()) land(email, load->cached);
        else loads_.insert(email, load->operation);
    }
    void land(const QString& email, const QImage& photo) {
        photos_.insert(email, photo);
        // Repaints the whole viewport, as the store does not know which rows show the address.
        // When this happens during a paint it only schedules one more, and that one finds the
        // picture stored.
        if (list_) list_->update();
    }

    QPointer<QWidget> list_;
    QHash<QString, QImage> photos_;
    QHash<QString, std::shared_ptr<WANImageLoadOperation>> loads_;
};

// A row: the avatar (the service's picture, or the avatar loader's letter
// while there is none), the display name in 14 points and the address
// under it in 12 points, blue-grey.
class ChooseRowDelegate final : public QStyledItemDelegate {
public:
    // `photos` is kept by reference and must live as long as the delegate paints. The view makes
    // both children of the same list.
    ChooseRowDelegate(ChooseRowPhotos& photos, QObject* parent) : QStyledItemDelegate(parent), photos_(photos) {
        // Points as every screen takes them: pixels.
        name_.setPixelSize(14);
        email_.setPixelSize(12);
        initial_.setPixelSize(15);
    }
    // This override does not read the item's own size hint, so the height here is the one that
    // counts. The offsets in `paint` are laid out for these 50 pixels.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {260, 50}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(245, 250, 255));
        const QString name = index.data(kNameRole).toString();
        const QString email = index.data(kEmailRole).toString();
        // 9 pixels above, 32 of avatar and 9 below fill the 50-pixel row, which centres the disc.
        const QRect disc(r.left() + 12, r.top() + 9, kAvatarSide, kAvatarSide);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(disc, avatar(email, name));
        // `QRect::right()` is the last pixel inside, not the edge after it. In a row from x 0 and
        // 260 wide the disc covers 12 to 43, the text starts at 53, and the width is 259 - 53 - 8
        // = 198.
        const int left = disc.right() + 10;
        const int width = r.right() - left - 8;
        painter->setFont(name_);
        painter->setPen(QColor(60, 59, 79));
        // The name takes y 6 to 25 and the address starts right under it at 26, so the two boxes
        // do not overlap. Both are cut with an ellipsis at the same width.
        painter->drawText(QRect(left, r.top() + 6, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(name_).elidedText(name, Qt::ElideRight, width));
        painter->setFont(email_);
        painter->setPen(QColor(142, 154, 168));
        painter->drawText(QRect(left, r.top() + 26, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(email_).elidedText(email, Qt::ElideRight, width));
        painter->restore();
    }

private:
    // Falls back in three steps: the stored photo, the installed placeholder service, then a disc
    // drawn here. It runs anew at each paint, so a row changes from letter to photo by itself once
    // the photo has landed.
    QImage avatar(const QString& email, const QString& name) const {
        const QImage photo = photos_.photoFor(email);
        if (!photo.isNull()) return photo;
        const AvatarServices& services = avatarServices();
        if (services.placeHolderWithEmail) {
            const QImage letter = services.placeHolderWithEmail(email, name, kAvatarSide);
            if (!letter.isNull()) return letter;
        }
        // Before the image pipeline is installed: a letter disc of our own.
        QImage disc(kAvatarSide * 2, kAvatarSide * 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without this fill the corners around the circle would
        // show garbage.
        disc.fill(Qt::transparent);
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 150, 200));
        p.drawEllipse(disc.rect());
        p.setPen(Qt::white);
        QFont big = initial_;
        // The image is twice the drawn size, so the letter is too: 15 becomes 30 pixels here and
        // is back at 15 when the image is painted into the 32-pixel box.
        big.setPixelSize(initial_.pixelSize() * 2);
        p.setFont(big);
        // One letter, from the address when the name is empty: an address starting with "a" gives
        // "A".
        p.drawText(disc.rect(), Qt::AlignCenter, (name.isEmpty() ? email : name).left(1).toUpper());
        return disc;
    }

    ChooseRowPhotos& photos_;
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
    // `setItemDelegate` does not take ownership, so the list is made the parent of both objects.
    // The store gets the viewport rather than the list, because a scroll area's items are painted
    // on its viewport and updating the list itself would not redraw them.
    list_->setItemDelegate(new ChooseRowDelegate(*new ChooseRowPhotos(list_->viewport(), list_), list_));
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
    // Both functions are needed, since the folders found by the first are the input of the second.
    // With either one empty the view opens without rows. Contacts that change later do not show up
    // here.
    if (source.foldersWithTypes && source.contactsInFolders) {
        items_ = source.contactsInFolders(source.foldersWithTypes({kContactGroupType, kPersonalFolderType}));
    }
    for (const WANContact& contact : items_) {
        // Items are appended in the order of `items_`, so row n of the table is `items_[n]`; a
        // reader of `items()` depends on that. The text here is for users of the model other than
        // the delegate, which paints from the roles set below.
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
    // The module and the account are looked up at the call, not when the source is made. Without
    // either of them the result is an empty list, so a view opened before sign-in has no rows
    // instead of failing. The contacts function does the same.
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
