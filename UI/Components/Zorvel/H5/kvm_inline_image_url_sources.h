// The inline images an editor page may show: its table from source key
// ("cid:<content id>") to the image's local address, under a token of its
// own that the page's inline-image addresses carry. The registry holds the
// tables of the pages that live, so the inline-image handler serves a page
// only its own images, and an editor's table leaves when the editor is
// cleaned up: a later editor's images never resolve to an earlier one's.
// GUI thread.
#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

namespace zorvel {

class KVMInlineImageURLSources {
public:
    KVMInlineImageURLSources();

    const QString& token() const { return token_; }
    void addSource(const QString& key, const QUrl& url);
    QUrl sourceURL(const QString& key) const { return sources_.value(key); }
    qsizetype count() const { return sources_.size(); }

private:
    QString token_;
    QHash<QString, QUrl> sources_;
};

class InlineImageSourceRegistry {
public:
    static InlineImageSourceRegistry& shared();

    void add(const std::shared_ptr<KVMInlineImageURLSources>& sources);
    void remove(const QString& token);
    bool contains(const QString& token) const;
    // The address of `key` for the page of `token`; empty when that page has
    // none (or is gone).
    QUrl sourceURL(const QString& token, const QString& key) const;
    // The address of `key` in any live page's table, the newest page first
    // (a paste of an image copied from another editor).
    QUrl sourceURLForCid(const QString& key) const;

private:
    std::vector<std::shared_ptr<KVMInlineImageURLSources>> tables_;
};

}  // namespace zorvel
