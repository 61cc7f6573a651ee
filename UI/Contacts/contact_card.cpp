/*
 * Shows one contact as a card from which it can be stored, written to or searched for.
 * `setContact` leads to `reload`, which prefers the stored copy, collects personal and company
 * rows and starts a directory request; `reload` and the request's answer both end in `refresh`,
 * which pushes header, rows and button state to the view. `ContactCardWidget` is that view and the
 * parent of its controller. Answers may come after the card is closed, so the callbacks hold the
 * controller weakly.
 */
#include "UI/Contacts/contact_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "UI/Components/Common/kvm_ui_configuration.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Mail/Session/session_list_controller.h"

namespace kvm {

// A display name wins unchanged. Otherwise the text before the first "@" is taken: with "@" at
// index 2 the name is the first two characters, without any "@" it is the whole address, and with
// "@" at index 0 it is empty.
QString contactCardName(const QString& displayName, const QString& email) {
    if (!displayName.isEmpty()) return displayName;
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

// A missing part leaves its side blank, so a card with neither gives " - ", unlike the single "-"
// shown while there is no card. Both values go into one `arg` call, so a "%2" inside a department
// name is not replaced.
QString contactCardSubtitle(const WANCompanyContact& card) {
    return QStringLiteral("%1 - %2").arg(card.departmentName(), card.jobTitle());
}

// Nothing is pushed to the view yet; it stays as it was made until `setContact`. `view` is kept by
// reference and must be there for each later answer that reaches the controller.
ContactCardController::ContactCardController(Kind kind, ContactCardView& view, ContactDetailSource source,
                                             std::function<bool(const QString&)> isForeign, QObject* parent)
    : QObject(parent), kind_(kind), view_(view), source_(std::move(source)), isForeign_(std::move(isForeign)) {}

void ContactCardController::setContact(const WANContact& contact) {
    contact_ = contact;
    reload();
}

// Starts over from the contact held now: after `setContact`, and again once a save has succeeded
// or failed, so that the card follows what is stored.
void ContactCardController::reload() {
    stored_ = WANContact();
    // `stored_` stays null for a contact that is not stored, and this alone tells `refresh` and
    // `save` whether adding is still possible.
    if (!contact_.isNull() && source_.storedCopy) stored_ = source_.storedCopy(contact_);
    // From here on the stored record replaces the one passed in, so rows, address and display name
    // come from it, also in later reloads.
    if (!stored_.isNull()) contact_ = stored_;
    personal_.clear();
    company_.clear();
    // Stands until a cached or fetched card brings a department and title, and keeps a former
    // contact's subtitle from showing on this one.
    subtitle_ = QStringLiteral("-");
    const QString email = contact_.isNull() ? QString() : contact_.email();
    if (!contact_.isNull()) {
        personal_ = contactPersonalRows(contact_, source_);
        // Both company lookups run for a contact without an address too:
        // the directory answers for what the card asks, empty or not.
        if (source_.cachedCard) {
            // The cached card fills the rows at once, without waiting for the request below, whose
            // answer then replaces them.
            const WANCompanyContact cached = source_.cachedCard(email);
            if (!cached.isNull()) {
                company_ = contactCompanyRows(cached);
                subtitle_ = contactCardSubtitle(cached);
            }
        }
        if (source_.fetchCard) {
            QPointer<ContactCardController> self(this);
            // Drops answers that come too late. If the request was for contact A and the card has
            // since moved to B, the addresses differ and A's company rows are not shown under B's
            // name.
            const auto current = [self](const QString& address) {
                return self && !self->contact_.isNull() && self->contact_.email() == address;
            };
            // A failed request takes the cached rows away, not the subtitle.
            const auto apply = [self](const WANCompanyContact& card) {
                // `self` is used without a test because both callbacks call `current` first, which
                // is false once the controller is gone.
                self->company_ = contactCompanyRows(card);
                if (!card.isNull()) self->subtitle_ = contactCardSubtitle(card);
                self->refresh();
            };
            source_.fetchCard(
                email,
                [current, apply](const QString& address, const WANCompanyContact& card) {
                    if (current(address)) apply(card);
                },
                [current, apply](const QString& address) {
                    if (current(address)) apply(WANCompanyContact());
                });
        }
    }
    // Shows what is known now; the request's answer refreshes again on its own. An answer given
    // during the call above does no harm, as this then shows the same state once more.
    refresh();
}

void ContactCardController::refresh() {
    const QString email = contact_.isNull() ? QString() : contact_.email();
    // The address card names an address without a display name by the part
    // before "@"; the summary card shows a contact's display name as it is.
    const QString displayName = contact_.isNull() ? QString() : contact_.displayName();
    const QString name = kind_ == Kind::Address ? contactCardName(displayName, email) : displayName;
    // The tip is limited to the address card. An empty address or a missing check counts as not
    // foreign.
    const bool foreign = kind_ == Kind::Address && !email.isEmpty() && isForeign_ && isForeign_(email);
    view_.showHeader(name, email, subtitle_, foreign);
    // Joined anew each time, personal rows first, so a directory answer only has to replace
    // `company_`.
    rows_ = personal_ + company_;
    view_.showRows(rows_);
    // A stored address is not offered again: adding it would send its
    // stored row to be added a second time.
    view_.setSaveEnabled(!contact_.isNull() && stored_.isNull() && !saving_);
}

// Does nothing while another save is on its way or when the contact is already stored, which holds
// for direct callers too and not just for the button.
void ContactCardController::save() {
    if (saving_ || contact_.isNull() || !stored_.isNull() || !source_.add) return;
    // Set before `add` is called. The refresh switches the button off, so a double click sends one
    // write, and an answer that arrives during the call can clear the flag without it being set
    // again afterwards.
    saving_ = true;
    refresh();
    QPointer<ContactCardController> self(this);
    // Copied out because the success callback needs it even when `self` is gone.
    const bool address = kind_ == Kind::Address;
    // The card follows the local write; a refusal (before it, or from the
    // service later) is said, and the card shows again what is stored.
    auto written = std::make_shared<bool>(false);
    // The callbacks share `written`, on the heap because they outlive this function. A refusal
    // before the local write reports false, one from the service after it reports true, and
    // `postContactFailure` is told which. Both callbacks reload instead of only refreshing, since
    // `stored_` has to be looked up again: after a success it is set and the button stays off,
    // after a refusal the contact can be offered again.
    source_.add(
        contact_,
        [self, address, written] {
            *written = true;
            // The toast follows the local write, also when the card was
            // closed (and so deleted) before it.
            if (address) {
                biz::NotificationBus::shared().post(
                    QString::fromLatin1(kMailNotificationShowSuccess),
                    {{QStringLiteral("msg"), localized(QStringLiteral("contact.add.success"))}});
            }
            if (!self) return;
            self->saving_ = false;
            self->reload();
        },
        [self, written](const QString& message) {
            // Comes before the test of `self`, so the user hears of the refusal even when the card
            // is closed.
            postContactFailure(message, *written);
            if (!self) return;
            self->saving_ = false;
            self->reload();
        });
}

// Hands over the display name as the contact has it, not the part before "@" that the header may
// show. An empty address is passed on as well, unlike in `searchMails`.
void ContactCardController::writeMail() {
    if (contact_.isNull() || !source_.compose) return;
    source_.compose(contact_.email(), contact_.displayName());
}

void ContactCardController::searchMails() {
    if (contact_.isNull() || contact_.email().isEmpty()) return;
    biz::NotificationBus::shared().post(QString::fromLatin1(kMailNotificationSearchInteractMails),
                                        {{QStringLiteral("email"), contact_.email()}});
    // The last step, with no member touched after it, so the receiver is free to close the card.
    emit closeRequested();
}

// ---- the widget

namespace {

// Title and value are kept apart because the delegate paints them in different colours; the item's
// text has them joined.
constexpr int kCardTitleRole = Qt::UserRole + 50;
constexpr int kCardValueRole = Qt::UserRole + 51;

// A card row: the title in grey, an ideographic space, the value in the
// name colour; one line, the value cut at its end.
class CardRowDelegate final : public QStyledItemDelegate {
public:
    // `metrics_` comes from the same font the rows are painted with. If the two differed, the
    // measured title width would no longer fit and the value would overlap the title or leave a
    // gap.
    CardRowDelegate(const QFont& font, int height, QObject* parent)
        : QStyledItemDelegate(parent), font_(font), metrics_(font), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {268, height_}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setFont(font_);
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        const QString title = index.data(kCardTitleRole).toString() + QChar(0x3000);
        // The title is measured together with its ideographic space, so that space is the gap
        // before the value. A 268-pixel row leaves 264 after the insets: a title of 60 takes 61
        // and the value gets 203. A title of 300 is cut to 264 and the value has no room left.
        const int full = metrics_.horizontalAdvance(title) + 1;
        const int titleWidth = std::min(full, r.width());
        painter->setPen(QColor(149, 155, 165));
        painter->drawText(QRect(r.left(), r.top(), titleWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          full <= r.width() ? title : metrics_.elidedText(title, Qt::ElideRight, titleWidth));
        const QRect value(r.left() + titleWidth, r.top(), r.width() - titleWidth, r.height());
        painter->setPen(QColor(60, 59, 79));
        painter->drawText(value, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics_.elidedText(index.data(kCardValueRole).toString(), Qt::ElideRight, value.width()));
        painter->restore();
    }

private:
    QFont font_;
    QFontMetrics metrics_;
    int height_;
};

}  // namespace


// Builds both kinds of card from the same widgets. Only the address card gets the button for
// searching mails, so `mails_` has to be tested for null wherever it is used.
ContactCardWidget::ContactCardWidget(ContactCardController::Kind kind, const WANContact& contact,
                                     std::function<void(const QString&, const QString&)> compose, QWidget* parent)
    : QWidget(parent),
      avatar_(new QLabel(this)),
      name_(new QLabel(this)),
      subtitle_(new QLabel(this)),
      tip_(new QLabel(this)),
      list_(new QListView(this)),
      rows_(new QStandardItemModel(this)),
      save_(new QPushButton(this)),
      send_(new QPushButton(this)) {
    const bool address = kind == ContactCardController::Kind::Address;
    setObjectName(address ? QStringLiteral("contactCard") : QStringLiteral("contactSummary"));
    setAccessibleName(address ? QStringLiteral("Address card") : QStringLiteral("Contact summary"));
    // The white window colour set below is painted only because the widget fills its own
    // background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    QFont big = font();
    big.setPixelSize(16);
    name_->setFont(big);
    // A QLabel guesses by default whether its text is rich text. Names come from outside the
    // program, so plain text is forced and a name holding tags is shown letter for letter; the
    // other labels do the same.
    name_->setTextFormat(Qt::PlainText);
    name_->setStyleSheet(QStringLiteral("color: rgb(60,59,79)"));
    name_->setAccessibleName(QStringLiteral("Name"));
    QFont small = font();
    small.setPixelSize(12);
    subtitle_->setFont(small);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setStyleSheet(QStringLiteral("color: rgb(149,155,165)"));
    subtitle_->setAccessibleName(QStringLiteral("Department and title"));
    tip_->setFont(small);
    tip_->setWordWrap(true);
    tip_->setTextFormat(Qt::PlainText);
    tip_->setStyleSheet(QStringLiteral("color: rgb(255,160,51)"));
    tip_->setAccessibleName(QStringLiteral("Security tip"));
    // Hidden until `showHeader` decides; the tip and the subtitle take turns in the same place.
    tip_->hide();
    avatar_->setFixedSize(48, 48);
    // The label scales whatever picture it is given to 48 by 48, so avatars may come in any size.
    avatar_->setScaledContents(true);
    avatar_->setAccessibleName(QStringLiteral("Avatar"));
    layout->addWidget(avatar_);
    layout->addWidget(name_);
    layout->addWidget(subtitle_);
    layout->addWidget(tip_);
    list_->setModel(rows_);
    list_->setAccessibleName(QStringLiteral("Contact information"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The address card's rows: 12-point texts, 23 high; the summary
    // card's: 14-point, 28 high.
    QFont rowFont = font();
    rowFont.setPixelSize(address ? 12 : 14);
    list_->setFont(rowFont);
    // The row height belongs to the font size chosen above: 23 for 12 pixels, 28 for 14. Change
    // the two together, or texts are cut or rows drift apart.
    list_->setItemDelegate(new CardRowDelegate(rowFont, address ? 23 : 28, list_));
    layout->addWidget(list_, 1);
    if (address) {
        mails_ = new QPushButton(localized(QStringLiteral("contact.detail.between.mail")), this);
        mails_->setFlat(true);
        mails_->setAccessibleName(mails_->text());
        mails_->setFont(KVMUIConfiguration::shared().r12Font());
        mails_->setStyleSheet(QStringLiteral("color: rgb(58,145,252); text-align: left"));
        layout->addWidget(mails_);
    }
    // A line of grey 222 between the rows and the buttons.
    line_ = new QWidget(this);
    line_->setFixedHeight(1);
    view::setBackgroundColor(line_, QColor(222, 222, 222));
    layout->addWidget(line_);
    auto* buttons = new QHBoxLayout;
    save_->setText(localized(address ? QStringLiteral("contact.card.save") : QStringLiteral("contact.detail.menu.add")));
    send_->setText(localized(address ? QStringLiteral("contact.card.send") : QStringLiteral("contact.detail.menu.sendmail")));
    save_->setAccessibleName(save_->text());
    send_->setAccessibleName(send_->text());
    if (address) {
        // Blue buttons with white titles, light grey once disabled.
        for (QPushButton* button : {save_, send_}) {
            button->setStyleSheet(QStringLiteral(
                "QPushButton { background: rgb(58,145,252); color: white; border: none; border-radius: 5px;"
                " padding: 5px 14px; font-size: 14px; }"
                "QPushButton:pressed { color: rgb(220,220,220); }"
                "QPushButton:disabled { background: rgb(200,200,200); }"));
        }
    }
    buttons->addWidget(save_);
    buttons->addWidget(send_);
    layout->addLayout(buttons);

    ContactDetailSource source = bridgeContactDetailSource(this);
    // The bridge supplies the lookups and the add, while writing a mail is the caller's function.
    // It has to be in place before the source is moved into the controller.
    source.compose = std::move(compose);
    controller_ = new ContactCardController(kind, *this, std::move(source),
                                            [](const QString& email) { return string::isForeignDomainAddress(email); },
                                            this);
    connect(save_, &QPushButton::clicked, controller_, &ContactCardController::save);
    connect(send_, &QPushButton::clicked, controller_, &ContactCardController::writeMail);
    if (mails_) connect(mails_, &QPushButton::clicked, controller_, &ContactCardController::searchMails);
    // The controller only asks to be closed; the widget is the one that knows it sits in a
    // popover.
    connect(controller_, &ContactCardController::closeRequested, this, [this] { popover::close(this); });
    resize(300, 340);
    // Must stay last: it calls back into `showHeader`, `showRows` and `setSaveEnabled` before it
    // returns, and these use the labels, the model and the buttons made above.
    controller_->setContact(contact);
}

void ContactCardWidget::showHeader(const QString& name, const QString& email, const QString& subtitle,
                                   bool foreignTip) {
    // The shown name is the avatar's nick name.
    avatar::setImageWithEmail(avatar_, email, name);
    name_->setText(name);
    subtitle_->setText(subtitle);
    // Exactly one of subtitle and tip is made visible, so a foreign address shows the warning in
    // place of department and title.
    subtitle_->setVisible(!foreignTip);
    tip_->setText(localized(QStringLiteral("common.foreignDomain.tip")));
    tip_->setVisible(foreignTip);
}

void ContactCardWidget::showRows(const QList<ContactDetailRow>& rows) {
    // The rows are rebuilt from nothing at each refresh, which happens several times for one
    // contact, for instance first with cached rows and then with fetched ones. Without the clear
    // they would pile up.
    rows_->clear();
    for (const ContactDetailRow& row : rows) {
        // The title, an ideographic space, then the value.
        auto* item = new QStandardItem(row.title + QChar(0x3000) + row.value);
        item->setData(row.title, kCardTitleRole);
        item->setData(row.value, kCardValueRole);
        item->setData(row.title + QStringLiteral(": ") + row.value, Qt::AccessibleTextRole);
        item->setToolTip(row.value.toHtmlEscaped());
        rows_->appendRow(item);
    }
    // The search button goes away together with the rows, so a card without any has no such
    // button.
    if (mails_) mails_->setVisible(!rows.isEmpty());
}

void ContactCardWidget::setSaveEnabled(bool enabled) { save_->setEnabled(enabled); }

namespace {

// One function for all cards, made on first use, so `setCompose` can be called early in start-up
// without depending on the order in which globals are built.
std::function<void(const QString&, const QString&)>& cardCompose() {
    static std::function<void(const QString&, const QString&)> compose;
    return compose;
}

}  // namespace

void ContactCardWidget::setCompose(std::function<void(const QString&, const QString&)> compose) {
    // Takes effect for open cards too, since they look the function up at the click and hold no
    // copy of it.
    cardCompose() = std::move(compose);
}

// Makes an unsaved contact from a bare name and address. The name is also set as display name;
// when it is empty the header falls back to the part before "@". If the address turns out to be
// stored, the controller shows that copy instead. No parent is passed, so the caller has to take
// care of the card.
ContactCardWidget* ContactCardWidget::addressCard(const QString& name, const QString& email) {
    WANMutableContact contact;
    contact.setName(name);
    contact.setEmail(email);
    contact.setDisplayName(name);
    return new ContactCardWidget(ContactCardController::Kind::Address, contact, [](const QString& e, const QString& n) {
        // Until a compose function is set, the click does nothing.
        if (cardCompose()) cardCompose()(e, n);
    });
}

// Takes a contact as it is: here the header has no fallback for an empty display name, no
// foreign-domain tip appears, and there is no search button. As above, no parent is passed.
ContactCardWidget* ContactCardWidget::summaryCard(const WANContact& contact) {
    return new ContactCardWidget(ContactCardController::Kind::Summary, contact, [](const QString& e, const QString& n) {
        if (cardCompose()) cardCompose()(e, n);
    });
}

}  // namespace kvm
