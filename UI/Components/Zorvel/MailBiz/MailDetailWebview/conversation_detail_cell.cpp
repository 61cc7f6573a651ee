#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QEvent>
#include <QWebEngineView>
#include <QtMath>

#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "bridge/records/wan_attendee.h"

namespace kvm {

namespace {

const QColor kCellGrey(238, 238, 238);
constexpr int kCardTop = 10;
constexpr int kCardSide = 16;
constexpr int kCardBottom = 16;
constexpr int kRecipientGap = 7;
// The body view starts this low, so that the page's first reported size is
// its content's and not the view's.
constexpr int kInitialBodyHeight = 16;

}  // namespace

// ---- the mail cell

KVMMailComplexCellView::KVMMailComplexCellView(QWidget* parent, MailCellClock clock)
    : QWidget(parent),
      card_(new QWidget(this)),
      header_(new KVMFloatingDetailHeaderView(card_)),
      recipients_(new QLabel(card_)),
      loading_(new QLabel(card_)),
      reader_(new zorvel::KVMMailReaderView(card_)),
      controller_(std::make_unique<MailCellController>(*this, std::move(clock))) {
    setObjectName(QStringLiteral("KVMMailComplexCellView"));
    view::setBackgroundColor(this, kCellGrey);
    card_->setObjectName(QStringLiteral("mailCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    recipients_->setObjectName(QStringLiteral("recipientTokenField"));
    recipients_->setTextFormat(Qt::PlainText);
    recipients_->setStyleSheet(QStringLiteral("color: rgb(102,102,102);"));
    recipients_->setContentsMargins(60, 0, 0, 0);
    loading_->setObjectName(QStringLiteral("loadingTextField"));
    loading_->setTextFormat(Qt::PlainText);
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setText(tr("Loading…"));
    loading_->hide();
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->setLinkDispatch(readerLinkDispatch());

    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, kCardTop, 0, kCardBottom);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(header_);
    cardLayout->addWidget(recipients_);
    cardLayout->addSpacing(kRecipientGap);
    cardLayout->addWidget(loading_);
    auto* bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(kCardSide, 0, kCardSide, 0);
    bodyRow->addWidget(reader_);
    cardLayout->addLayout(bodyRow);
    cardLayout->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(card_);
    applyViewMode(0);

    reader_->remoteNotice().installEventFilter(this);
    // The page is our template, which never scrolls: the body arrives in it
    // after the load, and the reader tells the body's height each time it
    // lays out (or its waits run out). The cell grows the body view to it,
    // so the column scrolls and the page never does.
    connect(&reader_->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) controller_->bodyLoaded(false);
    });
    connect(reader_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
        reportBodyHeight(height);
        controller_->bodyLoaded(true);
    });
}

KVMMailComplexCellView::~KVMMailComplexCellView() {
    // The body view goes first: a page torn down while it loads still
    // reports, and the widget base would delete it only after the
    // controller is gone.
    disconnect(&reader_->page(), nullptr, this, nullptr);
    disconnect(reader_, nullptr, this, nullptr);
    reader_->remoteNotice().removeEventFilter(this);
    delete reader_;
    reader_ = nullptr;
}

void KVMMailComplexCellView::setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row,
                                                double, int mode) {
    controller_->setup(viewModel, row, mode);
}

void KVMMailComplexCellView::prepareForReuse() {
    keyword_.reset();
    controller_->prepareForReuse();
    recipients_->clear();
    reader_->webView().setFixedHeight(kInitialBodyHeight);
}

std::optional<double> KVMMailComplexCellView::actionButtonsBottom() const {
    return card_->y() + header_->y() + header_->height();
}

double KVMMailComplexCellView::bodyTop() const { return card_->y() + reader_->y(); }

QString KVMMailComplexCellView::recipientsText(const QVariantList& recipients) {
    QStringList names;
    for (const QVariant& value : recipients) {
        if (!value.canConvert<WANAttendee>()) continue;
        const WANAttendee attendee = value.value<WANAttendee>();
        if (attendee.isNull()) continue;
        names << (attendee.name().isEmpty() ? attendee.email() : attendee.name());
    }
    return names.isEmpty() ? QString() : tr("To: ") + names.join(QStringLiteral(", "));
}

void KVMMailComplexCellView::bindHeader(const MailDetailViewModel& model) {
    header_->setMail(model.mail());
    header_->setShowSegmentControl(true);
    recipients_->setText(recipientsText(model.toRecipients()));
}

void KVMMailComplexCellView::setBodyLoading(bool loading) { loading_->setVisible(loading); }

void KVMMailComplexCellView::setSpinnerShown(bool shown) {
    loading_->setText(shown ? tr("Loading…") : QString());
}

void KVMMailComplexCellView::loadBody(const zorvel::ReaderMailAddress& mail) {
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->showMail(mail);
}

void KVMMailComplexCellView::setBodyHeight(double height) {
    // The notice bar sits above the page inside the body: the page's view
    // takes the rest, never less than its start, so it always reports.
    const int notice = noticeHeight();
    reader_->webView().setFixedHeight(qMax(kInitialBodyHeight, static_cast<int>(qCeil(height)) - notice));
}

double KVMMailComplexCellView::headerHeight() const {
    return KVMFloatingDetailHeaderView::kHeight + recipients_->sizeHint().height();
}

void KVMMailComplexCellView::applyViewMode(int mode) {
    const bool boxed = mode == 0;
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setContentsMargins(8, boxed ? 6 : 0, boxed ? 13 : 10, boxed ? 6 : 0);
    }
    card_->setStyleSheet(boxed ? QStringLiteral("#mailCard { background: white; border: 1px solid rgb(221,221,221);"
                                                " border-radius: 8px; }")
                               : QStringLiteral("#mailCard { background: white; border: none; }"));
}

bool KVMMailComplexCellView::eventFilter(QObject* watched, QEvent* event) {
    // Once the notice goes (the images were allowed), the body gives its
    // room back: the page alone would only fill the freed space.
    // A notice hidden with its column stays visible to the body view.
    if (reader_ && watched == &reader_->remoteNotice() && event->type() == QEvent::Hide &&
        !reader_->remoteNotice().isVisibleTo(reader_) && controller_->viewModel() && !controller_->isLoading()) {
        controller_->bodyHeightReported(reader_->webView().height());
    }
    return QWidget::eventFilter(watched, event);
}

int KVMMailComplexCellView::noticeHeight() const {
    QWidget& notice = reader_->remoteNotice();
    return notice.isVisibleTo(reader_) ? notice.sizeHint().height() : 0;
}

void KVMMailComplexCellView::reportBodyHeight(double height) {
    if (!controller_->viewModel()) return;
    const double content = qCeil(height);
    if (content <= 0) return;
    controller_->bodyHeightReported(content + noticeHeight());
}

// ---- the stand-in card

ConversationDetailStandInCell::ConversationDetailStandInCell(QWidget* parent)
    : QWidget(parent), sender_(new QLabel(this)), date_(new QLabel(this)), subject_(new QLabel(this)) {
    view::setBackgroundColor(this, Qt::white);
    QFont bold = sender_->font();
    bold.setBold(true);
    sender_->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(sender_, 1);
    top->addWidget(date_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 14, 24, 8);
    column->addLayout(top);
    column->addWidget(subject_);
    column->addStretch(1);
}

void ConversationDetailStandInCell::setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel,
                                                       uint32_t row, double, int) {
    viewModel_ = viewModel;
    row_ = row;
    sender_->setText(viewModel ? viewModel->senderName() : QString());
    date_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->sendDate() : QString());
    subject_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->mail().subject() : QString());
}

void ConversationDetailStandInCell::prepareForReuse() {
    viewModel_.reset();
    keyword_.reset();
    sender_->clear();
    date_->clear();
    subject_->clear();
}

}  // namespace kvm
