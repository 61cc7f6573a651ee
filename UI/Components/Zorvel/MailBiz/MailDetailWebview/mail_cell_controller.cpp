#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include <QTimer>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

namespace kvm {

MailCellController::MailCellController(MailCellView& view, MailCellClock clock)
    : view_(view), clock_(std::move(clock)) {
    if (!clock_) clock_ = [](int ms, std::function<void()> work) { QTimer::singleShot(ms, std::move(work)); };
}

MailCellController::~MailCellController() { ++*generation_; }

void MailCellController::setup(const std::shared_ptr<MailDetailViewModel>& model, uint32_t row, int mode) {
    const zorvel::ReaderMailAddress address =
        model ? MailDetailReaderMailSource::addressOf(*model) : zorvel::ReaderMailAddress{};
    // Another mail in the same cell starts over, so the old body's state
    // never keeps the new one from loading.
    if (!(address == address_)) isInitialed_ = false;
    model_ = model;
    address_ = address;
    row_ = row;
    if (model_) view_.bindHeader(*model_);
    viewMode_ = mode;
    view_.applyViewMode(mode);
    if (isInitialed_ || !model_) return;
    if (address_.isValid()) sharedReaderMailSource()->registerViewModel(address_, model_);
    ++*generation_;
    setIsLoading(true);
    std::weak_ptr<uint64_t> weak = generation_;
    const uint64_t bound = *generation_;
    clock_(kSpinnerDelayMs, [this, weak, bound] {
        auto alive = weak.lock();
        if (!alive || *alive != bound || !isLoading_) return;
        view_.setSpinnerShown(true);
    });
    view_.loadBody(address_);
}

void MailCellController::prepareForReuse() {
    ++*generation_;
    isInitialed_ = false;
    setIsLoading(false);
    model_.reset();
    address_ = {};
    messageBodyHeight_ = 0;
    viewMode_ = 0;
    view_.applyViewMode(0);
}

void MailCellController::setIsLoading(bool loading) {
    isLoading_ = loading;
    view_.setBodyLoading(loading);
    if (!loading) view_.setSpinnerShown(false);
}

void MailCellController::bodyHeightReported(double height) {
    if (!model_) return;
    messageBodyHeight_ = height;
    view_.setBodyHeight(height);
    if (heightReported) heightReported(row_, cellHeight());
    setIsLoading(false);
}

void MailCellController::bodyLoaded(bool ok) {
    if (!model_ || !ok) return;
    const bool first = !isInitialed_;
    isInitialed_ = true;
    if (first && bodyDidLoad) bodyDidLoad(row_);
}

double MailCellController::cellHeight() const {
    const double attachments = view_.attachmentsHeight();
    return kAboveBody + view_.headerHeight() + messageBodyHeight_ + kBelowBody +
           (attachments > 0 ? attachments + kAttachmentsExtra : kNoAttachments);
}

QString MailCellController::displaySize(qint64 bytes) {
    constexpr qint64 kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;
    const auto scaled = [bytes](qint64 unit, const char* suffix) {
        const float value = static_cast<float>(bytes) / static_cast<float>(unit);
        return QString::asprintf("%.2f%s", static_cast<double>(value), suffix);
    };
    if (bytes < kKilo) return QString::asprintf("%lldB", static_cast<long long>(bytes));
    if (bytes < kMega) return scaled(kKilo, "kB");
    if (bytes < kGiga) return scaled(kMega, "MB");
    return scaled(kGiga, "GB");
}

}  // namespace kvm
