// The two kinds of rows of the quick-search window's result list: a header
// naming a group of results (contacts, mails, events) and a result with its
// icon and title, and under the title, when `detailRole` holds a text, a
// second quieter line (a mail's sender and date). One painting delegate
// draws both in the style schema's fonts and colours; a row is a header when
// `groupRole` holds true, its title is the display text and a result's icon
// the decoration. A selected result keeps its title's colour. GUI thread.
//
// A mail result is 44 high rather than 32: it carries its sender and date
// on a second line, as the program's users asked (the threads of a mailbox
// share subjects, and by the subject alone a user cannot tell which mail a
// row is), and two lines do not fit in 32. The header and result cell views are
// one delegate: a list of painted rows has no cell objects to keep apart.
#pragma once

#include <QStyledItemDelegate>

namespace kvm {

class KVMSpotlightRowDelegate : public QStyledItemDelegate {
public:
    static constexpr const char* kGroupCellIdentifier = "KVMSpotlightGroupCellView";
    static constexpr const char* kResultCellIdentifier = "KVMSpotlightResultCellView";
    // The heights the window answers for its rows.
    static constexpr double groupCellViewHeight() { return 24.0; }
    static constexpr double resultCellViewHeight() { return 32.0; }
    static constexpr double detailedResultCellViewHeight() { return 44.0; }

    // `detailRole` 0: no second line.
    explicit KVMSpotlightRowDelegate(int groupRole, int detailRole = 0, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), groupRole_(groupRole), detailRole_(detailRole) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString detailOf(const QModelIndex& index) const;

    int groupRole_;
    int detailRole_;
};

}  // namespace kvm
