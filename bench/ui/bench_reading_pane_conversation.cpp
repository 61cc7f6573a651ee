// Opening a conversation of 20 mails, 5 inline pictures each, to every body
// painted, warm (engine, profile and renderers up, the pictures in the
// image cache): the reader's column, one reader view per mail as the
// reading pane makes them, each body through the reader's handler,
// sanitiser, page policy, request filter and inline pictures by content
// id; beside `setHtml` of the same bodies (the pictures as data: addresses)
// into 20 plain views of the same size, in the same run. Each iteration
// shows the other of two conversations, whose text colours differ, and
// ends when every view's pixels show its mail's text and its five
// pictures.
// Goal: under 400 ms; the ratio to the baseline is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"
#include "bench/support/reader_mails.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/web_paint.h"

namespace {

constexpr int kMails = 20;
constexpr int kPictures = 5;
constexpr int kTextPixels = 150;
constexpr int kPicturePixels = 100;
const QColor kColours[2] = {QColor(200, 20, 20), QColor(20, 20, 200)};
const QString kAccount = QStringLiteral("bench@quenrak.test");

QByteArray pngOf(const QColor& colour) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor pictureColour(int picture) { return QColor::fromHsv(40 + picture * 50, 160, 220); }

QString pictureAddress(const QString& mailId, int picture) {
    const QJsonObject data{{QStringLiteral("mailId"), mailId},
                           {QStringLiteral("fileId"), QStringLiteral("pic-%1").arg(picture)},
                           {QStringLiteral("fileType"), QStringLiteral("png")}};
    return QStringLiteral("https://content.invalid/content/v1/attachment?data=") +
           QString::fromLatin1(QUrl::toPercentEncoding(
               QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))));
}

// A mail of the conversation: coloured text and five pictures, by content
// id or (`dataPictures`) as data: addresses.
QString bodyOf(int set, int mail, bool dataPictures) {
    QString html = QStringLiteral("<div style=\"color:%1\"><p><b>Mail %2 of the plan.</b></p>")
                       .arg(kColours[set].name())
                       .arg(mail + 1);
    for (int i = 0; i < 3; ++i) {
        html += QStringLiteral("<p>The figures for the next quarter, the remarks of the team and the steps "
                               "that follow, with <i>a few</i> words more.</p>");
    }
    html += QStringLiteral("<p>");
    for (int p = 0; p < kPictures; ++p) {
        const QString source = dataPictures ? QStringLiteral("data:image/png;base64,") +
                                                  QString::fromLatin1(pngOf(pictureColour(p)).toBase64())
                                            : QStringLiteral("cid:pic%1@bench").arg(p);
        html += QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\"> ").arg(source);
    }
    return html + QStringLiteral("</p></div>");
}

QString mailIdOf(int set, int mail) { return QStringLiteral("conv-%1-%2").arg(set).arg(mail); }

// Downloads answer the pictures' files at once.
class LocalDownloads final : public zorvel::InlineAttachmentDownloads {
public:
    bool download(const zorvel::InlineAttachmentAddress& address, QObject* receiver, Done done, Failed) override {
        const QString path = files[address.fileId];
        QTimer::singleShot(0, receiver, [done, path] { done(QUrl::fromLocalFile(path).toString()); });
        return true;
    }
    std::map<QString, QString> files;
};

// Whether `image` shows a body of `colour`: its text (kTextPixels of the
// colour) and each of its pictures (kPicturePixels of each picture's).
bool showsBody(const QImage& image, const QColor& colour) {
    struct Target {
        int r, g, b, tolerance, needed, count;
    };
    std::vector<Target> targets{{colour.red(), colour.green(), colour.blue(), 40, kTextPixels, 0}};
    for (int p = 0; p < kPictures; ++p) {
        const QColor c = pictureColour(p);
        targets.push_back({c.red(), c.green(), c.blue(), 24, kPicturePixels, 0});
    }
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            // Most of a page is its white ground.
            if ((pixel & 0xffffff) == 0xffffff) continue;
            for (Target& t : targets) {
                const int dr = qRed(pixel) - t.r, dg = qGreen(pixel) - t.g, db = qBlue(pixel) - t.b;
                if (std::abs(dr) < t.tolerance && std::abs(dg) < t.tolerance && std::abs(db) < t.tolerance) {
                    ++t.count;
                    break;
                }
            }
        }
    }
    for (const Target& t : targets) {
        if (t.count < t.needed) return false;
    }
    return true;
}

// The views' pixels, looked at when they may have changed: the engine's
// widget inside a view is a Qt Quick widget that renders each new frame
// of the page into its image; a view is looked at once after each such
// render (its pixels cannot change in between), so looking costs the run
// a copy per frame rather than one per view every few milliseconds. The
// views are searched for new Quick widgets every 10 ms (the engine may
// make one for a new page); a view without one is looked at every 10 ms.
class PaintWatch {
public:
    explicit PaintWatch(const std::vector<QWidget*>& views) : views_(views), slots_(views.size()) {}
    ~PaintWatch() {
        for (const auto& connection : connections_) QObject::disconnect(connection);
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // Runs the event loop until every view shows its body of `colour`;
    // false after 20 s.
    bool waitForAll(const QColor& colour) {
        QDeadlineTimer deadline(20000);
        std::vector<bool> done(views_.size(), false);
        size_t left = views_.size();
        // The new bodies need the event loop to render: what the views
        // rendered before the wait is not theirs.
        for (auto& slot : slots_) slot.rendered = false;
        watchNewWidgets();
        QElapsedTimer sinceSearch;
        sinceSearch.start();
        while (left > 0) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            const bool due = sinceSearch.elapsed() >= 10;
            if (due) {
                sinceSearch.restart();
                watchNewWidgets();
            }
            for (size_t i = 0; i < views_.size(); ++i) {
                Slot& slot = slots_[i];
                const bool look = slot.windows.isEmpty() ? due : slot.rendered.exchange(false);
                if (!done[i] && look && shows(i, colour)) {
                    done[i] = true;
                    --left;
                }
            }
        }
        return true;
    }

private:
    struct Slot {
        QList<QPointer<QQuickWindow>> windows;
        std::atomic<bool> rendered{false};
        // Set while the view is drawn for a look: a Quick widget drawn into
        // an image may render its scene again, which is no new frame.
        bool looking = false;
        QImage canvas;
    };

    void watchNewWidgets() {
        for (size_t i = 0; i < views_.size(); ++i) {
            Slot& slot = slots_[i];
            slot.windows.removeAll(nullptr);
            for (QQuickWidget* widget : views_[i]->findChildren<QQuickWidget*>()) {
                QQuickWindow* window = widget->quickWindow();
                if (!window || slot.windows.contains(window)) continue;
                slot.windows.push_back(window);
                connections_.push_back(QObject::connect(
                    window, &QQuickWindow::afterRendering, window,
                    [&slot] {
                        if (!slot.looking) slot.rendered = true;
                    },
                    Qt::DirectConnection));
                slot.rendered = true;
            }
        }
    }

    bool shows(size_t i, const QColor& colour) {
        QWidget& view = *views_[i];
        QImage& canvas = slots_[i].canvas;
        if (canvas.size() != view.size()) canvas = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        slots_[i].looking = true;
        view.render(&canvas);
        slots_[i].looking = false;
        return showsBody(canvas, colour);
    }

    std::vector<QWidget*> views_;
    std::vector<Slot> slots_;
    std::vector<QMetaObject::Connection> connections_;
};

// The column the views lie in, as the reading pane's: a scroll area over a
// stack, each view as high as a short mail.
struct Column {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* layout = new QVBoxLayout(content);
    Column() {
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(720, 800);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

std::shared_ptr<quenrak::bench::MemoryReaderMails> source;

void BM_ConversationToAllBodiesPainted(benchmark::State& state) {
    Column column;
    std::vector<zorvel::KVMMailReaderView*> readers;
    std::vector<QWidget*> views;
    for (int i = 0; i < kMails; ++i) {
        auto* reader = new zorvel::KVMMailReaderView(column.content);
        reader->setFixedSize(700, 240);
        column.layout->addWidget(reader);
        readers.push_back(reader);
        views.push_back(reader);
    }
    column.area.show();
    QCoreApplication::processEvents();
    PaintWatch watch(views);
    auto showSet = [&](int set) {
        for (int i = 0; i < kMails; ++i) readers[i]->showMail({kAccount, mailIdOf(set, i)});
    };
    // Warm: both conversations once, so their pictures are in the cache.
    for (int set = 0; set < 2; ++set) {
        showSet(set);
        if (!watch.waitForAll(kColours[set])) state.SkipWithError("the warm-up never painted");
    }
    int set = 1;
    for (auto _ : state) {
        set ^= 1;
        showSet(set);
        if (!watch.waitForAll(kColours[set])) {
            state.SkipWithError("a body never painted");
            break;
        }
    }
}

void BM_SetHtmlOfTheSameBodiesInto20Views(benchmark::State& state) {
    Column column;
    std::vector<QWebEngineView*> plain;
    std::vector<QWidget*> views;
    for (int i = 0; i < kMails; ++i) {
        auto* view = new QWebEngineView(column.content);
        view->setFixedSize(700, 240);
        column.layout->addWidget(view);
        plain.push_back(view);
        views.push_back(view);
    }
    column.area.show();
    QCoreApplication::processEvents();
    PaintWatch watch(views);
    QString html[2][kMails];
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kMails; ++i) {
            html[s][i] = zorvel::buildReaderMailPage({kAccount, mailIdOf(s, i)}, bodyOf(s, i, true)).html;
        }
    }
    const QUrl base(QStringLiteral("https://bench.invalid/"));
    auto showSet = [&](int s) {
        for (int i = 0; i < kMails; ++i) plain[i]->setHtml(html[s][i], base);
    };
    for (int s = 0; s < 2; ++s) {
        showSet(s);
        if (!watch.waitForAll(kColours[s])) state.SkipWithError("the warm-up never painted");
    }
    int s = 1;
    for (auto _ : state) {
        s ^= 1;
        showSet(s);
        if (!watch.waitForAll(kColours[s])) {
            state.SkipWithError("a page never painted");
            break;
        }
    }
}

BENCHMARK(BM_SetHtmlOfTheSameBodiesInto20Views)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ConversationToAllBodiesPainted)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quenrak::bench::prepareWebViews();
    QApplication app(argc, argv);
    quenrak::bench::useBenchFont();

    QTemporaryDir folder;
    auto downloads = std::make_shared<LocalDownloads>();
    for (int p = 0; p < kPictures; ++p) {
        const QString path = folder.filePath(QStringLiteral("pic-%1.png").arg(p));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pngOf(pictureColour(p))) < 0) return 1;
        downloads->files[QStringLiteral("pic-%1").arg(p)] = path;
    }
    source = std::make_shared<quenrak::bench::MemoryReaderMails>();
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kMails; ++i) {
            zorvel::ReaderMail mail;
            mail.bodyHtml = bodyOf(s, i, false);
            for (int p = 0; p < kPictures; ++p) {
                mail.inlineSources.insert(QStringLiteral("pic%1@bench").arg(p), pictureAddress(mailIdOf(s, i), p));
            }
            source->mails[mailIdOf(s, i)] = mail;
        }
    }
    WANImageCache images(QStringLiteral("bench"), folder.filePath(QStringLiteral("images")));
    auto& handler = zorvel::readerSchemeHandler();
    handler.setMailSource(source);
    handler.setInlineEnvironment({&images, downloads, nullptr, {}});

    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto reader = reporter.realTime("BM_ConversationToAllBodiesPainted");
    const auto plain = reporter.realTime("BM_SetHtmlOfTheSameBodiesInto20Views");
    if (reader && plain) {
        std::printf("A conversation of %d mails, %d pictures each, to every body painted, warm: reader %.1f ms, "
                    "setHtml of the same bodies into %d views %.1f ms, ratio %.2f (goal: under 400 ms)\n",
                    kMails, kPictures, *reader, kMails, *plain, *reader / *plain);
    }
    benchmark::Shutdown();
    handler.setInlineEnvironment({});
    handler.setMailSource(nullptr);
    return 0;
}
