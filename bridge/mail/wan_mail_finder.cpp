#include "bridge/mail/wan_mail_finder.h"

#include <QPointer>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace {

class SearchPages final : public zorvel_gen::MailItemsSearchCallback {
public:
    SearchPages(QObject* receiver, WANMailFinder::ResultsBlock block) : receiver_(receiver), block_(std::move(block)) {}
    void call(const std::string& keyword, bool more, bool finished,
              const std::vector<std::shared_ptr<zorvel_gen::MailItem>>& mails) override {
        bridge::deliver(receiver_, [block = block_, keyword = bridge::toQString(keyword), more, finished,
                                    items = WANMailItem::fromCore(mails)] { block(keyword, more, finished, items); });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailFinder::ResultsBlock block_;
};

// Repeated failures of later searches reach the screen too.
class FinderFailures final : public zorvel_gen::BaseErrorCallback {
public:
    FinderFailures(QObject* receiver, WANMailFinder::BaseErrorBlock block)
        : receiver_(receiver), block_(std::move(block)) {}
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        bridge::deliver(receiver_, [block = block_, code, msg = bridge::toQString(msg),
                                    domain = bridge::toQString(domain)] { block(code, msg, domain); });
    }

private:
    const bridge::Receiver receiver_;
    const WANMailFinder::BaseErrorBlock block_;
};

class TreeDelegateProxy final : public zorvel_gen::ModelSourceDelegate {
public:
    explicit TreeDelegateProxy(WANMailDirectoryTreeDelegate* delegate) : delegate_(delegate) {}
    void modelWillChange() override {
        tell([](WANMailDirectoryTreeDelegate& d) { d.modelWillChange(); });
    }
    void modelDidChange() override {
        tell([](WANMailDirectoryTreeDelegate& d) { d.modelDidChange(); });
    }
    void modelWillChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { modelWillChange(); }
    void modelDidChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { modelDidChange(); }
    void modelDidReset(int32_t reason) override {
        tell([reason](WANMailDirectoryTreeDelegate& d) { d.modelDidReset(reason); });
    }

private:
    template <class Tell>
    void tell(Tell&& what) {
        QPointer<WANMailDirectoryTreeDelegate> delegate = delegate_;
        bridge::deliver(bridge::Receiver(delegate.data()), [delegate, what = std::forward<Tell>(what)] {
            if (delegate) what(*delegate);
        });
    }
    const QPointer<WANMailDirectoryTreeDelegate> delegate_;
};

template <class Core, class Read>
auto finderReadOf(const char* operation, const std::shared_ptr<Core>& core, Read&& read) {
    using Result = std::invoke_result_t<Read, Core&>;
    if (!core) return Result();
    return bridge::guarded(operation, [&] { return read(*core); });
}

template <class Core, class Act>
void finderActOn(const char* operation, const std::shared_ptr<Core>& core, Act&& act) {
    if (core) bridge::guardedVoid(operation, [&] { act(*core); });
}

}  // namespace

// ---- the finder

void WANMailFinder::setKeyword(const QString& keyword) {
    finderActOn("setKeyword", core_, [&](zorvel_gen::MailFinder& f) { f.setKeyword(bridge::toStd(keyword)); });
}
void WANMailFinder::setScope(qint64 scope) {
    finderActOn("setScope", core_, [&](zorvel_gen::MailFinder& f) { f.setScope(static_cast<int32_t>(scope)); });
}
void WANMailFinder::setType(qint64 type) {
    finderActOn("setType", core_, [&](zorvel_gen::MailFinder& f) { f.setType(static_cast<int32_t>(type)); });
}
void WANMailFinder::setFolder(const WANFolderItem& folder) {
    finderActOn("setFolder", core_, [&](zorvel_gen::MailFinder& f) { f.setFolder(folder.toCore()); });
}
void WANMailFinder::setPageSize(qint32 pageSize) {
    finderActOn("setPageSize", core_, [&](zorvel_gen::MailFinder& f) { f.setPageSize(pageSize); });
}
void WANMailFinder::setProgressiveMode(bool progressive) {
    finderActOn("setProgressiveMode", core_, [&](zorvel_gen::MailFinder& f) { f.setProgressiveMode(progressive); });
}
void WANMailFinder::setResultsCallback(QObject* receiver, ResultsBlock callback) {
    finderActOn("setResultsCallback", core_, [&](zorvel_gen::MailFinder& f) {
        f.setResultsCallback(callback ? std::make_shared<SearchPages>(receiver, std::move(callback)) : nullptr);
    });
}
void WANMailFinder::setFailureBack(QObject* receiver, BaseErrorBlock callback) {
    finderActOn("setFailureBack", core_, [&](zorvel_gen::MailFinder& f) {
        f.setFailureBack(callback ? std::make_shared<FinderFailures>(receiver, std::move(callback)) : nullptr);
    });
}
std::shared_ptr<WANICancel> WANMailFinder::Search() {
    return WANICancel::fromCore(finderReadOf("Search", core_, [](zorvel_gen::MailFinder& f) { return f.Search(); }));
}
void WANMailFinder::clearCache() {
    finderActOn("clearCache", core_, [](zorvel_gen::MailFinder& f) { f.clearCache(); });
}

// ---- the directory entries

bool WANMailDirectoryEntry::isFolder() const {
    return finderReadOf("isFolder", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.is_folder(); });
}
bool WANMailDirectoryEntry::isTag() const {
    return finderReadOf("isTag", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.is_tag(); });
}
bool WANMailDirectoryEntry::isGroup() const {
    return finderReadOf("isGroup", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.is_group(); });
}
WANFolderItem WANMailDirectoryEntry::folder() const {
    return WANFolderItem(finderReadOf("folder", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.folder(); }));
}
WANTagItem WANMailDirectoryEntry::tag() const {
    return WANTagItem(finderReadOf("tag", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.tag(); }));
}
qint32 WANMailDirectoryEntry::groupValue() const {
    return finderReadOf("groupValue", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.group_value(); });
}
bool WANMailDirectoryEntry::canExpand() const {
    return finderReadOf("canExpand", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.can_expand(); });
}
bool WANMailDirectoryEntry::isExpand() const {
    return finderReadOf("isExpand", core_, [](zorvel_gen::MailDirectoryEntry& e) { return e.is_expand(); });
}
void WANMailDirectoryEntry::ToggleExpand() {
    finderActOn("ToggleExpand", core_, [](zorvel_gen::MailDirectoryEntry& e) { e.ToggleExpand(); });
}

// ---- the directory tree

void WANMailDirectoryTree::setGroupAsEntry(bool groupAsEntry) {
    finderActOn("setGroupAsEntry", core_, [&](zorvel_gen::MailDirectoryTree& t) { t.set_group_as_entry(groupAsEntry); });
}
QList<WANMailDirectoryEntry> WANMailDirectoryTree::entries() const {
    QList<WANMailDirectoryEntry> out;
    for (const auto& entry : finderReadOf("entries", core_, [](zorvel_gen::MailDirectoryTree& t) { return t.entries(); })) {
        if (entry) out.push_back(WANMailDirectoryEntry(entry));
    }
    return out;
}
QList<qint32> WANMailDirectoryTree::groups() const {
    QList<qint32> out;
    for (int32_t group : finderReadOf("groups", core_, [](zorvel_gen::MailDirectoryTree& t) { return t.groups(); })) {
        out.push_back(group);
    }
    return out;
}
qint32 WANMailDirectoryTree::groupValue(qint32 section) const {
    return finderReadOf("groupValue", core_, [&](zorvel_gen::MailDirectoryTree& t) { return t.group_value(section); });
}
WANMailDirectoryEntry WANMailDirectoryTree::entryAtIndex(qint32 section, qint32 row) const {
    return WANMailDirectoryEntry(
        finderReadOf("entryAtIndex", core_, [&](zorvel_gen::MailDirectoryTree& t) { return t.entry_at_index(section, row); }));
}
void WANMailDirectoryTree::setRecursiveExpand(bool recursive) {
    finderActOn("setRecursiveExpand", core_, [&](zorvel_gen::MailDirectoryTree& t) { t.set_recursive_expand(recursive); });
}
void WANMailDirectoryTree::setDelegate(WANMailDirectoryTreeDelegate* delegate) {
    finderActOn("setDelegate", core_, [&](zorvel_gen::MailDirectoryTree& t) {
        t.set_delegate(delegate ? std::make_shared<TreeDelegateProxy>(delegate) : nullptr);
    });
}
