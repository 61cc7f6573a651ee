/*
 * Turns a keyword into one tracked search and its answer into a flat row list with a selection
 * index. setKeyword ends the running search through cancel and starts the next; the answer returns
 * through answered, which rebuilds rows_ with group. Until an answer with results comes, the
 * earlier rows stay in place, even when the keyword is emptied. rowsChanged goes out before
 * expandedChanged, so a listener has the new rows before it grows. The arrow-key methods rest on
 * group giving each header at least one result row below it.
 */
#include "Biz/Windows/quick_search_controller.h"

#include "Infrastructure/Category/kvm_localized.h"

namespace biz {

QuickSearchController::QuickSearchController(Search search, QObject* parent)
    : QObject(parent), search_(std::move(search)) {}

QuickSearchController::~QuickSearchController() { cancel(); }

// The generation is raised before the cancel function runs, so an answer already on its way no
// longer matches. The function is moved out of cancel_ first, which keeps it from being called
// twice.
void QuickSearchController::cancel() {
    ++generation_;
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
}

void QuickSearchController::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    emit expandedChanged(expanded_);
}

void QuickSearchController::setNoResults(bool noResults) {
    if (noResults_ == noResults) return;
    noResults_ = noResults;
    emit noResultsChanged(noResults_);
}

void QuickSearchController::setKeyword(const QString& keyword) {
    keyword_ = keyword;
    cancel();
    setNoResults(false);
    if (keyword.isEmpty()) {
        setExpanded(false);
        return;
    }
    if (!search_) return;
    const quint64 generation = generation_;
    cancel_ = search_(keyword, [this, generation](const QuickSearchAnswer& answer) {
        if (generation != generation_) return;
        cancel_ = nullptr;
        answered(answer);
    });
}

void QuickSearchController::answered(const QuickSearchAnswer& answer) {
    if (answer.mails.isEmpty() && answer.events.isEmpty() && answer.contacts.isEmpty()) {
        // The list stays as it was; only the window collapses, and says
        // that nothing was found.
        setExpanded(false);
        setNoResults(true);
        return;
    }
    rows_ = group(answer);
    // The old index would point into the replaced list. No selectionChanged goes out for this
    // reset; listeners learn of it from rowsChanged.
    selected_ = -1;
    emit rowsChanged();
    setExpanded(true);
}

QList<QuickSearchRow> QuickSearchController::group(const QuickSearchAnswer& answer) {
    QList<QuickSearchRow> rows;
    rows.reserve(answer.mails.size() + answer.events.size() + answer.contacts.size() + 3);
    const std::pair<int, const QList<QuickSearchRow>*> groups[] = {
        {QuickSearchRow::Mail, &answer.mails}, {QuickSearchRow::Event, &answer.events}, {QuickSearchRow::Contact, &answer.contacts}};
    for (const auto& [type, results] : groups) {
        if (results->isEmpty()) continue;
        rows.push_back(QuickSearchRow{true, type, titleForType(type), QString(), QVariant(), QString()});
        for (QuickSearchRow row : *results) {
            row.isGroup = false;
            row.type = type;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void QuickSearchController::select(int row) {
    if (row < 0 || row >= rows_.size() || rows_[row].isGroup || row == selected_) return;
    selected_ = row;
    emit selectionChanged(row);
}

int QuickSearchController::rowToOpen() const {
    if (selected_ >= 0) return selected_;
    for (int i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].isGroup) return i;
    }
    return -1;
}

// With header 0, mails 1 and 2, header 3 and event 4, Up from 4 meets header 3 and selects 2; from
// 1 it meets header 0 and stays. Without a selection (-1) nothing happens.
void QuickSearchController::moveUp() {
    const int s = selected_;
    if (s <= 0) return;
    if (!rows_[s - 1].isGroup) {
        select(s - 1);
    } else if (s >= 2) {
        select(s - 2);
    }
}

// Without a selection (-1), the first Down meets header 0 and selects row 1. An empty list returns
// at once, since -1 >= 0 - 1.
void QuickSearchController::moveDown() {
    const int s = selected_;
    const int n = int(rows_.size());
    if (s >= n - 1) return;
    if (!rows_[s + 1].isGroup) {
        select(s + 1);
    } else if (s < n - 2) {
        select(s + 2);
    }
}

bool QuickSearchController::escape() {
    if (keyword_.isEmpty()) return true;
    setKeyword(QString());
    emit keywordCleared();
    return false;
}

QString QuickSearchController::titleForType(int type) {
    switch (type) {
        case QuickSearchRow::Mail: return kvm::localized(QStringLiteral("邮件"));
        case QuickSearchRow::Event: return kvm::localized(QStringLiteral("日历"));
        case QuickSearchRow::Contact: return kvm::localized(QStringLiteral("联系人"));
        default: return kvm::localized(QStringLiteral("一般"));
    }
}

}  // namespace biz
