// Stand-ins for the reader's tests: the file module's downloads served from
// files of a temporary folder (counted per file id, or never started), a
// mail source over a table of mails, small solid images to look for in a
// page's pixels, and rows made in memory for the detail sources.
#pragma once

#include <QBuffer>
#include <QCoreApplication>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "account.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_mail_body.h"
#include "mail_body.h"

namespace readertest {

// Runs a stand-in pool's work and the GUI thread's queue until both are idle.
inline void settle(std::deque<std::function<void()>>& pool) {
    for (int round = 0; round < 20; ++round) {
        while (!pool.empty()) {
            auto work = std::move(pool.front());
            pool.pop_front();
            work();
        }
        QCoreApplication::processEvents();
        if (pool.empty()) return;
    }
}

// A body row held in memory.
inline WANMailBody bodyOf(const std::string& html) {
    auto row = std::make_shared<wan::MutableMailBody>();
    row->setBody(html);
    return WANMailBody(row);
}

// The signed-in account the detail sources answer.
inline std::optional<WANAccount> accountWithEmail(const QString& email) {
    auto account = std::make_shared<wan::MutableAccount>();
    account->setEmail(email.toStdString());
    return WANAccount(account);
}

inline QByteArray solidImage(const QColor& color, const char* format = "PNG", int size = 16) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The service's download address of an attachment, as the attachment
// presenter builds it, with any extra parameters.
inline QString attachmentAddress(const QString& mailId, const QString& fileId, const QString& fileType,
                                 const QString& extra = QString(), const QString& base = QStringLiteral(
                                                                       "https://content.invalid/content")) {
    QJsonObject data{{QStringLiteral("mailId"), mailId}, {QStringLiteral("fileId"), fileId}};
    if (!fileType.isEmpty()) data.insert(QStringLiteral("fileType"), fileType);
    const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    return base + QStringLiteral("/v1/attachment?data=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json))) +
           extra;
}

class FakeDownloads final : public zorvel::InlineAttachmentDownloads {
public:
    // Downloads of `fileId` answer `path`'s address.
    void serve(const QString& fileId, const QString& path) { files_[fileId] = path; }
    // Downloads of `fileId` for `account` answer `path`'s address (before
    // any file served for every account).
    void serveFor(const QString& account, const QString& fileId, const QString& path) {
        files_[account + QLatin1Char('/') + fileId] = path;
    }
    // Downloads of `fileId` fail with `code`.
    void fail(const QString& fileId, qint64 code) { failures_[fileId] = code; }
    // No download starts at all.
    bool refuseToStart = false;

    bool download(const zorvel::InlineAttachmentAddress& address, QObject* receiver, Done done,
                  Failed failed) override {
        ++calls[address.fileId];
        accounts.push_back(address.account);
        if (refuseToStart) return false;
        const auto failure = failures_.find(address.fileId);
        auto file = files_.find(address.account + QLatin1Char('/') + address.fileId);
        if (file == files_.end()) file = files_.find(address.fileId);
        QTimer::singleShot(0, receiver, [=, this] {
            if (failure != failures_.end()) {
                failed(failure->second, QStringLiteral("download failed"));
            } else if (file != files_.end()) {
                done(QUrl::fromLocalFile(file->second).toString());
            } else {
                failed(13, QStringLiteral("no such file"));
            }
        });
        return true;
    }

    int callCount() const {
        int total = 0;
        for (const auto& [id, count] : calls) total += count;
        return total;
    }

    std::map<QString, int> calls;
    // The account of each download asked, in order.
    std::vector<QString> accounts;

private:
    std::map<QString, QString> files_;
    std::map<QString, qint64> failures_;
};

class FakeMailSource final : public zorvel::ReaderMailSource {
public:
    void put(const QString& itemId, zorvel::ReaderMail mail) { mails_[itemId] = std::move(mail); }
    void load(const zorvel::ReaderMailAddress& mail, QObject* receiver, Done done) override {
        ++loads;
        std::optional<zorvel::ReaderMail> found;
        if (auto it = mails_.find(mail.itemId); it != mails_.end()) found = it->second;
        QTimer::singleShot(0, receiver, [done, found] { done(found); });
    }
    int loads = 0;

private:
    std::map<QString, zorvel::ReaderMail> mails_;
};

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How many pixels of `image` are (nearly) `color`.
inline int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - color.red()) <= 12 && std::abs(qGreen(line[x]) - color.green()) <= 12 &&
                std::abs(qBlue(line[x]) - color.blue()) <= 12) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace readertest
