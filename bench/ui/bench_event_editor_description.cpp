// Opening an existing event (20 attendees, 3 attachments, a 30 KB
// description) in its editor window to its painted description, beside
// the reader page opened on the same description alone, in the same run.
// Each iteration opens a new view on the other of two events, whose text
// colours differ, and ends when the view's pixels show that text. Warm:
// engine, profile and renderer are up. Goal: under 1.5x of the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>

#include "UI/Calendar/Editor/event_editor_window.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "bench/support/reader_mails.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/web_paint.h"
#include "tests/UI/Calendar/Editor/event_editor_fakes.h"

namespace {

// One index picks both the colour written into the description and the colour waited for, so text
// of the other event does not end a wait.
const QColor kColours[2] = {QColor(200, 20, 20), QColor(20, 20, 200)};
constexpr int kTextPixels = 400;
// Compared with QString::size(), which counts UTF-16 units; the generated text is plain ASCII, so
// units and UTF-8 bytes agree.
constexpr int kDescriptionBytes = 30 * 1024;

// Adds whole paragraphs until the length reaches 30,720, so the result runs over by less than one
// paragraph plus the closing tag. QColor::name() gives the colour as hex: index 0, (200, 20, 20),
// becomes "#c81414".
QString description(int which) {
    QString html = QStringLiteral("<div style=\"color:%1\">").arg(kColours[which].name());
    for (int i = 1; html.size() < kDescriptionBytes; ++i) {
        html += QStringLiteral("<p>Point %1 of the agenda: where the work stands, what is late, who takes the "
                               "next step, with <b>bold</b> and <i>italic</i> words.</p>")
                    .arg(i);
    }
    return html + QStringLiteral("</div>");
}

WANMutableCalendarEvent eventOf(int which) {
    WANMutableCalendarEvent event;
    event.setSubject(QStringLiteral("Planning %1").arg(which));
    event.setLocation(QStringLiteral("Board room"));
    event.setOrganizerEmail(QStringLiteral("demo@quenrak.test"));
    event.setOrganizerName(QStringLiteral("Demo"));
    event.setBody(description(which));
    // The organizer is the first attendee and the loop adds 19 more, which makes the 20. The last
    // argument cycles through 0 to 3 for those 19.
    QList<WANCalendarAttendee> attendees{eventtest::attendeeOf("demo@quenrak.test", "Demo", 1)};
    for (int i = 1; i < 20; ++i) {
        attendees.push_back(eventtest::attendeeOf(QStringLiteral("person%1@partner.example").arg(i),
                                                  QStringLiteral("Person %1").arg(i), i % 4));
    }
    bridge::calendar::setAttendeeList(event, attendees);
    return event;
}

// One set of fakes with a single folder, which is also the event's folder, and three stored
// attachments. The benchmark builds it once and hands it to every controller it opens.
std::shared_ptr<eventtest::FakeServices> services() {
    auto s = std::make_shared<eventtest::FakeServices>();
    s->folders = {eventtest::folderOf(200, 200, "My calendar")};
    s->eventFolder = s->folders[0];
    for (const char* name : {"agenda.pdf", "figures.xlsx", "notes.txt"}) {
        WANMutableAttachment attachment;
        attachment.setFileNameInServer(QString::fromLatin1(name));
        attachment.setByteLength(48213);
        s->stored.push_back(attachment);
    }
    return s;
}

void BM_EventEditorToPaintedDescription(benchmark::State& state) {
    auto fake = services();
    auto searches = std::make_shared<eventtest::NoSearches>();
    const QDateTime now = QDateTime::currentDateTime();
    // Both events are built before the timed loop, so generating the 30 KB of HTML is not
    // measured.
    const WANMutableCalendarEvent events[2] = {eventOf(0), eventOf(1)};
    kvm::EventEditorWindow* shown = nullptr;
    int which = 0;
    // Builds a new controller, widget and window each time and returns whether the text's colour
    // appeared in the body area. Construction, loading and showing are all inside the measured
    // time.
    const auto open = [&](int i) {
        auto controller = kvm::EventEditorController::existing(fake, kvm::EventEditorHost{}, events[i],
                                                               WANMutableCalendarInstance());
        auto* editor = new kvm::EventEditorWidget(std::move(controller), nullptr, searches);
        editor->load(now, false);
        shown = new kvm::EventEditorWindow(editor, false);
        shown->show();
        // The description's own area: twenty attendees push it below the
        // window's first screen.
        QWidget* body = editor->areaWidget(kvm::EventEditorController::BodyArea);
        return quenrak::bench::waitForText([body] { return body; }, kColours[i], kTextPixels);
    };
    // Sending the DeferredDelete events here carries out deletions that were posted with
    // deleteLater() at once, instead of leaving them to run inside the next timed opening. The
    // pointer is cleared because the window may be gone afterwards.
    const auto close = [&] {
        shown->closeDirectly();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shown = nullptr;
    };
    // Opens each event once untimed, so the cost of starting the web engine does not fall on the
    // first measured iteration. The results are not looked at; a description that does not paint
    // is reported by the timed loop.
    for (int i = 0; i < 2; ++i) {
        open(i);
        close();
    }
    for (auto _ : state) {
        // Flips between 0 and 1, so the timed openings go 1, 0, 1, 0 and the 20 iterations split
        // into ten per event.
        which ^= 1;
        if (!open(which)) {
            state.SkipWithError("the description never painted");
            break;
        }
        // Only the way to the painted text counts; tearing the window down is left out of the
        // time.
        state.PauseTiming();
        close();
        state.ResumeTiming();
    }
}

// The item id built here is also the key under which main stores the body, so the reader page
// finds its mail only while both go through this function.
zorvel::ReaderMailAddress mailOf(int which) {
    return {QStringLiteral("bench@quenrak.test"), QStringLiteral("bench-description-%1").arg(which)};
}

void BM_ReaderPageOfTheSameDescription(benchmark::State& state) {
    std::unique_ptr<zorvel::KVMMailReaderView> view;
    int which = 0;
    // The wait gets the view through a callable that reads the captured pointer, so it looks at
    // the view made in this call.
    const auto open = [&](int i) {
        view = std::make_unique<zorvel::KVMMailReaderView>();
        view->resize(560, 250);
        view->show();
        view->showMail(mailOf(i));
        return quenrak::bench::waitForText([&] { return view.get(); }, kColours[i], kTextPixels);
    };
    for (int i = 0; i < 2; ++i) {
        open(i);
        view.reset();
    }
    for (auto _ : state) {
        which ^= 1;
        if (!open(which)) {
            state.SkipWithError("the page's text never painted");
            break;
        }
        state.PauseTiming();
        // The view is destroyed first and the deletions this posts are flushed after it, both with
        // the clock stopped, so the next iteration starts without them.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// Real time is used because the page is loaded and rendered partly in the web engine's own
// processes, whose work this thread's CPU time would not show.
BENCHMARK(BM_ReaderPageOfTheSameDescription)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_EventEditorToPaintedDescription)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quenrak::bench::prepareWebViews();
    // Qt WebEngine wants custom URL schemes registered before the application object exists, so
    // this cannot move below the next line.
    zorvel::registerInlineImageUrlSchemes();
    QApplication app(argc, argv);
    quenrak::bench::useBenchFont();
    auto source = std::make_shared<quenrak::bench::MemoryReaderMails>();
    for (int i = 0; i < 2; ++i) {
        // The same description() text that eventOf() puts in the event, so both benchmarks paint
        // equal content. The source is filled before any benchmark asks for a mail.
        source->mails[mailOf(i).itemId] =
            zorvel::ReaderMail{.bodyHtml = description(i), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}};
    }
    zorvel::readerSchemeHandler().setMailSource(source);

    benchmark::Initialize(&argc, argv);
    // Iterations and UseRealTime add suffixes to a benchmark's full name; keyed by function name,
    // the results can be looked up below without them.
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto editor = reporter.realTime("BM_EventEditorToPaintedDescription");
    const auto reader = reporter.realTime("BM_ReaderPageOfTheSameDescription");
    if (editor && reader) {
        std::printf("An event opened to its painted description: editor window %.1f ms, reader page of the same "
                    "description %.1f ms, ratio %.2f (goal: under 1.5)\n",
                    *editor, *reader, *editor / *reader);
    }
    benchmark::Shutdown();
    // Takes the source off the handler while the application object still exists, before main's
    // locals are destroyed.
    zorvel::readerSchemeHandler().setMailSource(nullptr);
    return 0;
}
