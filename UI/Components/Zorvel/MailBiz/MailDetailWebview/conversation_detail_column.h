// The reading pane's column of mail cards: a scroll area over a vertical
// stack of cell widgets, one per row of its `ConversationDetailTable`, each
// as high as the table says, with the floating header laid over the top of
// the view port. The column scrolls, never the cells' pages. The reading
// pane keeps two columns in a `ConversationDetailStack` and shows one while
// the other loads.
//
// Cells come from a factory, `mailCellFactory()` unless the caller gives
// one. A mail
// cell's height reports re-lay its row, and its first loaded body (or a
// body that could not be loaded) is told to `bodyDidLoad`. GUI thread.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_print.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_session_detail_views.h"

namespace kvm {

class MailCellDelegate;

class ConversationDetailColumn : public KVMSessionDetailView, public ConversationDetailView {
    Q_OBJECT

public:
    using CellFactory = std::function<ConversationDetailCell*(CellKind kind, uint32_t row, QWidget* parent)>;
    static constexpr double kDefaultRowHeight = 120;

    ConversationDetailColumn(ConversationDetailEnvironment environment, qint64 mode, QWidget* parent = nullptr,
                             CellFactory factory = {});
    ~ConversationDetailColumn() override;

    // Mail cells for mail rows; calendar rows get the program's invitation
    // cell (`setCalendarCellMaker`); without one it is reported as an unset
    // seam and the invitation shows as a mail cell.
    static CellFactory mailCellFactory();
    static void setCalendarCellMaker(CellFactory maker);

    // The body of a row's mail cell has loaded (once per binding).
    std::function<void(ConversationDetailColumn* column, uint32_t row)> bodyDidLoad;
    // Handed to every mail cell made from now on (not owned; it outlives
    // the column's cells).
    void setCellDelegate(MailCellDelegate* delegate) { cellDelegate_ = delegate; }
    MailCellDelegate* cellDelegate() const { return cellDelegate_; }

    ConversationDetailTable* table() const { return table_.get(); }
    KVMFloatingDetailHeaderView* floatingHeader() const { return header_; }
    // The contact card last shown from the header, or null.
    QWidget* contactCard() const { return card_.card(); }
    // The widget shown at each row, top to bottom.
    QList<QWidget*> rowWidgets() const;
    // What the header's Print prints: every mail of the column, in order,
    // each body as `servedBody` finds it (by default what the reader's
    // scheme handler served for the cell's mail; empty when not loaded).
    std::vector<ConversationPrintEntry> printEntries() const;
    std::function<QString(const MailDetailViewModel& model)> servedBody;

    // ---- ConversationDetailView
    ConversationDetailCell* makeCell(CellKind kind, uint32_t row) override;
    void releaseCell(ConversationDetailCell* cell) override;
    void reloadAllRows() override;
    void applyRowChanges(const std::vector<uint32_t>& reloaded, const std::vector<uint32_t>& removed,
                         const std::vector<uint32_t>& inserted) override;
    void rowHeightChanged(uint32_t row) override;
    double defaultRowHeight() const override { return kDefaultRowHeight; }
    double width() const override;
    double viewportTop() const override;
    double viewportHeight() const override;
    void scrollTo(double y) override;
    void setTableHidden(bool hidden) override;
    void setFloatingHeaderHidden(bool hidden) override;
    void setFloatingHeaderOffset(double offset) override;
    void setFloatingHeaderShowsActions(bool shows) override;
    void setFloatingHeaderMail(const WANMail& mail, uint32_t row) override;
    // The pinned copy of a card's header.
    static constexpr int kFloatingHeaderHeight = 56;
    double floatingHeaderHeight() const override { return kFloatingHeaderHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows rows 0..n-1 of the table, in order, each at its height.
    void layOutRows(bool configure);
    QWidget* widgetForRow(uint32_t row, bool configure);
    void placeHeader();
    void syncContentSize();
    void showContactCard(const WANMail& mail, std::optional<QPointF> at);
    // Prints the whole conversation, named after the mail at `row`.
    void printConversation(uint32_t row);

    CellFactory factory_;
    MailCellDelegate* cellDelegate_ = nullptr;
    QWidget* content_;
    QVBoxLayout* rows_;
    class HeaderActions;
    KVMFloatingDetailHeaderView* header_;
    std::unique_ptr<HeaderActions> headerActions_;
    double headerOffset_ = 0;
    ShownContactCard card_;
    // Rows without a mail show an empty widget of the table's row height.
    std::vector<QPointer<QWidget>> placeholders_;
    std::unique_ptr<ConversationDetailTable> table_;
};

// The two columns of a reading pane, one shown. The other is hidden, or
// shown beneath it while it takes the next conversation: covered, and left
// out of what a screen reader is told, but shown to the web engine, which
// so has drawn its pages by the time the swap raises it.
class ConversationDetailStack : public QStackedWidget {
    Q_OBJECT

public:
    ConversationDetailStack(const ConversationDetailEnvironment& environment, qint64 mode, QWidget* parent = nullptr,
                            ConversationDetailColumn::CellFactory factory = {});

    ConversationDetailColumn* column(int index) const { return columns_[index]; }
    ConversationDetailColumn* shownColumn() const { return columns_[currentIndex()]; }
    ConversationDetailColumn* hiddenColumn() const { return columns_[1 - currentIndex()]; }
    // Shows the hidden column and hides the shown one (and its header).
    void swapColumns();
    // Shows column `index` and hides the other.
    void showColumn(int index);
    // Shows column `index` beneath the shown one; the shown one stays.
    void showColumnBeneath(int index);
    // Whether column `index` is shown beneath the other.
    bool isBeneath(int index) const;

private:
    ConversationDetailColumn* columns_[2];
};

}  // namespace kvm
