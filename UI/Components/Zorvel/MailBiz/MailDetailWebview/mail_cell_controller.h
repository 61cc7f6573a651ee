// The decisions of one mail cell of the reading pane, without a widget: the
// binding order, the loading state (the body hidden while it loads, the
// spinner only when it still loads half a second after binding, so quick
// bodies never flash it), the height the cell needs and its report, and the
// reset for another mail. The widget (`KVMMailComplexCellView`) draws what
// it is told and forwards the body's reports.
//
// Threads: the GUI thread. Delayed work goes through the injected clock and
// does nothing once the controller is gone or bound again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace kvm {

class MailCellView {
public:
    virtual ~MailCellView() = default;
    // Header: avatar, sender, send time, read dot, security tip, recipients.
    virtual void bindHeader(const MailDetailViewModel& model) = 0;
    // Loading: the body hidden (and its loading text shown) or shown.
    virtual void setBodyLoading(bool loading) = 0;
    virtual void setSpinnerShown(bool shown) = 0;
    virtual void loadBody(const zorvel::ReaderMailAddress& mail) = 0;
    virtual void setBodyHeight(double height) = 0;
    // Heights of the parts around the body, in points.
    virtual double headerHeight() const = 0;
    virtual double attachmentsHeight() const = 0;  // 0: no attachment list
    // Card insets per view mode: 0 boxed, any other flat.
    virtual void applyViewMode(int mode) = 0;
};

// Runs `work` once, `ms` milliseconds from now, on the GUI thread.
using MailCellClock = std::function<void(int ms, std::function<void()> work)>;

class MailCellController {
public:
    static constexpr int kSpinnerDelayMs = 500;
    // Above the body: the card's top inset and the gap under the header;
    // below it: the bottom inset.
    static constexpr double kAboveBody = 16 + 7;
    static constexpr double kBelowBody = 24 + 16;
    static constexpr double kNoAttachments = 8;
    static constexpr double kAttachmentsExtra = 60;

    // An empty clock: a single-shot timer.
    MailCellController(MailCellView& view, MailCellClock clock = {});
    ~MailCellController();
    MailCellController(const MailCellController&) = delete;
    MailCellController& operator=(const MailCellController&) = delete;

    // Told the cell's height whenever the body or the header changes size.
    std::function<void(uint32_t row, double height)> heightReported;
    // The body of the bound mail finished loading.
    std::function<void(uint32_t row)> bodyDidLoad;

    // Binds a mail. The same mail with its body shown already is not
    // loaded again.
    void setup(const std::shared_ptr<MailDetailViewModel>& model, uint32_t row, int mode);
    void prepareForReuse();

    // The body's reports: its rendered height; its page loaded.
    void bodyHeightReported(double height);
    void bodyLoaded(bool ok);

    double cellHeight() const;

    // A byte count as the attachment area shows it: "512B", "1.50kB",
    // "2.00MB", "1.00GB" (two decimals from 1024 bytes on, computed in
    // single precision).
    static QString displaySize(qint64 bytes);
    const std::shared_ptr<MailDetailViewModel>& viewModel() const { return model_; }
    uint32_t row() const { return row_; }
    int viewMode() const { return viewMode_; }
    bool isLoading() const { return isLoading_; }
    bool isInitialed() const { return isInitialed_; }
    double messageBodyHeight() const { return messageBodyHeight_; }
    const zorvel::ReaderMailAddress& address() const { return address_; }

private:
    void setIsLoading(bool loading);

    MailCellView& view_;
    MailCellClock clock_;
    std::shared_ptr<MailDetailViewModel> model_;
    zorvel::ReaderMailAddress address_;
    uint32_t row_ = 0;
    int viewMode_ = 0;
    bool isLoading_ = false;
    bool isInitialed_ = false;
    double messageBodyHeight_ = 0;
    // Bumped by each binding and reset: a delayed spinner of an older one
    // does nothing.
    std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

}  // namespace kvm
