// Turns a search field into a field with a drop-down list: while the field
// holds text, a list without header is laid over the host view (the screen
// that owns the field), placed by `contentInset` and `tableViewHeight`;
// emptying the field removes it. The controller tells its delegate when
// the list shows or hides and when a search begins, ends or its text
// changes; the rows, their cells and the keys inside the list belong to
// whoever the owner makes the list's model and delegate (the mail list's
// suggestions). The list never takes the focus: typing stays in the field.
// GUI thread.
#pragma once

#include <QLineEdit>
#include <QListView>
#include <QMargins>
#include <QObject>
#include <QPointer>

namespace kvm {

class KVMSearchDisplayController;

// Every method optional.
class KVMSearchDisplayControllerDelegate {
public:
    virtual ~KVMSearchDisplayControllerDelegate() = default;
    virtual void searchDisplayControllerWillShowTableView(KVMSearchDisplayController*, QListView*) {}
    virtual void searchDisplayControllerDidShowTableView(KVMSearchDisplayController*, QListView*) {}
    virtual void searchDisplayControllerWillHideTableView(KVMSearchDisplayController*, QListView*) {}
    virtual void searchDisplayControllerDidHideTableView(KVMSearchDisplayController*, QListView*) {}
    virtual void searchDisplayControllerWillBeginSearch(KVMSearchDisplayController*) {}
    virtual void searchDisplayControllerDidBeginSearch(KVMSearchDisplayController*) {}
    virtual void searchDisplayControllerWillEndSearch(KVMSearchDisplayController*) {}
    virtual void searchDisplayControllerDidEndSearch(KVMSearchDisplayController*) {}
    virtual void searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController*) {}
    virtual void searchDisplayDidPerformSearch(KVMSearchDisplayController*) {}
};

class KVMSearchDisplayController : public QObject {
    Q_OBJECT

public:
    // `host` may be null: the list is then shown nowhere.
    KVMSearchDisplayController(QLineEdit* searchField, QWidget* host, QObject* parent = nullptr);
    ~KVMSearchDisplayController() override;

    QLineEdit* searchField() const { return searchField_; }
    QListView* tableView() const { return tableView_; }
    QWidget* contentController() const { return host_; }

    // Above 0 fixes the list's height; 0 lets it reach the bottom inset.
    double tableViewHeight() const { return tableViewHeight_; }
    void setTableViewHeight(double height);
    // Top, left, bottom and right distances inside the host.
    const QMargins& contentInset() const { return contentInset_; }
    void setContentInset(const QMargins& inset);

    void setDelegate(KVMSearchDisplayControllerDelegate* delegate) { delegate_ = delegate; }

    bool isShown() const { return shown_; }
    void showTableView();
    // Removes the list without telling the delegate (a chosen suggestion, a
    // click outside).
    void hideTableView();
    // The list's place in the host; empty without a host.
    QRect tableViewGeometry() const;

    // For the owner to connect to the field's Return.
    void performSearchAction();
    // What a change of the field's text does.
    void controlTextDidChange(const QString& text);

signals:
    // The list became shown or hidden, whoever asked.
    void tableViewShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> searchField_;
    QPointer<QWidget> host_;
    // For telling their events apart, also while they are being destroyed
    // (never dereferenced).
    const QObject* const fieldObject_;
    const QObject* const hostObject_;
    // Ours; while shown a child of the host, which may delete it first.
    QPointer<QListView> tableView_;
    KVMSearchDisplayControllerDelegate* delegate_ = nullptr;
    double tableViewHeight_ = 0;
    QMargins contentInset_;
    bool shown_ = false;
    bool editing_ = false;
};

}  // namespace kvm
