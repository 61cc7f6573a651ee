// The small list the session header's filter button opens: "all mail" and
// "unread mail", one of them always chosen. Choosing the other row reports
// the new filter type (0 all, 1 unread) through the closure; choosing the
// row already chosen reports nothing. The session list owns, places and
// shows it (116 x 62). GUI thread. Its two rows are styled items of a list
// widget, not cell objects of a class of their own: two fixed rows need
// none.
#pragma once

#include <QWidget>
#include <functional>

class QListWidget;

class KVMSessionFilterView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 116;
    static constexpr int kHeight = 62;

    explicit KVMSessionFilterView(QWidget* parent = nullptr);
    static KVMSessionFilterView* loadFromNib(QWidget* parent = nullptr) { return new KVMSessionFilterView(parent); }

    QListWidget* tableView() const { return tableView_; }
    quint64 filterType() const { return filterType_; }
    void setFilterType(quint64 type) { filterType_ = type; }
    std::function<void(quint64 type)> filterTypeChangedBlock;

    // Chooses a row as a click on it would.
    void chooseRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tableViewSelectionDidChange();

    QListWidget* tableView_ = nullptr;
    quint64 filterType_ = 0;
};
