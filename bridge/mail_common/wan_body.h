// `WANBody`: the Qt face of a mail or draft body: its text, quoted text and
// header, signature and flags, and one-shot event listeners ("BodyLoaded"
// and the others of its owner), whose answers reach the receiver on the GUI
// thread once, and nothing once the receiver is gone.
//
// The compose window and its editor page read and write the body through
// the compose presenter's body content (`WANMailBodyContent`), not through
// this proxy: the presenter owns the composition's edits and saves them,
// and a second writer of the same body would race it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "bridge/foundation/error_closure.h"

namespace zorvel_gen {
class Body;
}

class WANBody {
public:
    explicit WANBody(std::shared_ptr<zorvel_gen::Body> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Body>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString body();
    void setBody(const QString& body);
    void setContentFit(bool fit);
    bool isContentFit();
    QString quoted();
    QString quotedHeader();
    bool isQuotedLoading();
    bool isFullBody();
    void setIsFullBody(bool full);
    bool isHtml();
    void setIsHtml(bool html);
    QString signature();
    void AddEventListener(const QString& name, QObject* receiver, bridge::StatusBlock listener);

private:
    const std::shared_ptr<zorvel_gen::Body> core_;
};
