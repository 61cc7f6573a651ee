// What the quick-search window does, without widgets: each keyword starts a
// combined search (the one before is cancelled, so only the latest answers),
// whose mails, events and contacts become one list of rows grouped in that
// order, each group present only when it has results and headed by a header
// row. The arrow keys move the selection over result rows only, never onto a
// header; Escape clears a keyword, and closes on an empty one. The window is
// expanded while it shows results and collapsed otherwise; a keyword the
// search found nothing for is said to have no results until the next one.
//
// GUI thread only; the search answers there.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace biz {

// One row of the result list.
struct QuickSearchRow {
    enum Type { Mail = 0, Event = 1, Contact = 2 };
    bool isGroup = false;
    int type = Mail;
    QString title;
    // What the preview pane shows of the result.
    QString preview;
    // The record (`WANMail`, `WANCalendarEvent`, `WANContact`); none for a
    // header.
    QVariant object;
    // What tells the result apart beside its title: a mail's sender and
    // date (its line under the title), an event's date, a contact's
    // address (spoken with the title); may be empty.
    QString detail;
};

struct QuickSearchAnswer {
    QList<QuickSearchRow> mails;
    QList<QuickSearchRow> events;
    QList<QuickSearchRow> contacts;
};

class QuickSearchController : public QObject {
    Q_OBJECT

public:
    // Starts a search of `keyword`; `answer` is called at most once, on the
    // GUI thread. The returned function cancels it (no answer afterwards).
    using Search =
        std::function<std::function<void()>(const QString& keyword, std::function<void(const QuickSearchAnswer&)> answer)>;

    explicit QuickSearchController(Search search, QObject* parent = nullptr);
    ~QuickSearchController() override;

    void setSearch(Search search) { search_ = std::move(search); }
    void setKeyword(const QString& keyword);
    // Up and Down; a selection is always a result row (or none, -1).
    void moveUp();
    void moveDown();
    void select(int row);
    // Escape: true when it closes the window (the keyword was empty);
    // otherwise the keyword is cleared and the window collapses.
    bool escape();

    const QList<QuickSearchRow>& rows() const { return rows_; }
    int selected() const { return selected_; }
    bool expanded() const { return expanded_; }
    const QString& keyword() const { return keyword_; }
    // The last search answered nothing for the keyword now typed.
    bool noResults() const { return noResults_; }
    // The selected result, else the first result row; -1 when none.
    int rowToOpen() const;

    // The title of a group, by type.
    static QString titleForType(int type);
    static QList<QuickSearchRow> group(const QuickSearchAnswer& answer);

signals:
    void rowsChanged();
    void selectionChanged(int row);
    void expandedChanged(bool expanded);
    // The keyword was cleared by Escape.
    void keywordCleared();
    void noResultsChanged(bool noResults);

private:
    void cancel();
    void setExpanded(bool expanded);
    void answered(const QuickSearchAnswer& answer);
    void setNoResults(bool noResults);

    Search search_;
    std::function<void()> cancel_;
    QList<QuickSearchRow> rows_;
    QString keyword_;
    int selected_ = -1;
    bool expanded_ = false;
    bool noResults_ = false;
    // Answers of earlier searches that could not be cancelled are dropped.
    quint64 generation_ = 0;
};

}  // namespace biz
