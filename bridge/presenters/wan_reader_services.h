// The Qt faces of two process-wide services of the reading and search
// screens: `WANRichBodyProcessor` (the sources of a body's inline images)
// and `WANSearchModule` (the combined search of mails, events and
// contacts). `GetInstance` answers the same proxy while it lives. Calls run
// on the caller's thread; a throw in the core is logged and gives the empty
// value (a search that throws answers nothing and gives no handle).
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/foundation/wan_error.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/search_module.h"

class WANAccount;
class WANAttachment;
class WANICancel;

class WANRichBodyProcessor {
public:
    explicit WANRichBodyProcessor(std::shared_ptr<zorvel_gen::RichBodyProcessor> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANRichBodyProcessor> GetInstance();
    // The one proxy of a core object while it lives.
    static std::shared_ptr<WANRichBodyProcessor> fromCore(std::shared_ptr<zorvel_gen::RichBodyProcessor> core);
    const std::shared_ptr<zorvel_gen::RichBodyProcessor>& toCore() const { return core_; }

    // One source per inline row of `attachments`, in order.
    QList<WANInlineImageSource> GetInlineImageSource(const WANAccount& account, const QString& hostItemId,
                                                     const QString& ownerEmail,
                                                     const QList<WANAttachment>& attachments);

private:
    const std::shared_ptr<zorvel_gen::RichBodyProcessor> core_;
};

class WANSearchModule {
public:
    using FailBlock = std::function<void(const WANError& error)>;

    explicit WANSearchModule(std::shared_ptr<zorvel_gen::SearchModule> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANSearchModule> GetInstance();
    // The one proxy of a core object while it lives.
    static std::shared_ptr<WANSearchModule> fromCore(std::shared_ptr<zorvel_gen::SearchModule> core);
    const std::shared_ptr<zorvel_gen::SearchModule>& toCore() const { return core_; }

    // `complete` is the core's callback object (one implementer, the quick
    // search, which wraps the rows itself). Results reach it on the thread
    // the module answers on; an
    // empty `fail` ignores a failure. Null when the core gives no handle.
    std::shared_ptr<WANICancel> search(const QString& keyword, const WANAccount& account,
                                       std::shared_ptr<zorvel_gen::SearchSuccessCallback> complete, FailBlock fail);

private:
    const std::shared_ptr<zorvel_gen::SearchModule> core_;
};
