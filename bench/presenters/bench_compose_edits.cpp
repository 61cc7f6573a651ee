// 200 subject edits of one composition through the compose presenter (each
// writes the editing state into the row and saves it locally, the
// automatic save), next to 200 direct local saves of that same row through
// the mail module (the subject set, then `saveDraft` to the local store),
// in one run over the same account database. Each iteration ends when every
// save it started has been written and answered, so that both figures hold
// the whole work. The presenter's time is printed as a ratio to the direct
// saves', of the medians of repetitions that take turns at random: the first
// repetition in a run, whichever side it falls on, pays for the database's
// first writes (about twice a later one), which one run of each counted
// against the side that ran first.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/recording_reporter.h"
#include "presenters/attachment/attendee_token_imp.h"
#include "tests/presenters/compose/compose_world.h"

namespace {

constexpr int kEdits = 200;

composeworld::ComposeWorld& world() {
    static auto* shared = new composeworld::ComposeWorld();
    return *shared;
}

std::shared_ptr<wan::MailComposePresenter> composition() {
    auto& w = world();
    auto p = w.presenter(zorvel_gen::MailComposer::CreateInstance(w.w.world.account));
    p->AddAttendeeTokensAsRecipients({std::make_shared<wan::AttendeeTokenImp>("bob@example.com", "Bob", true)}, 0);
    p->SetMailBody("<p>a body of some length for the row</p>", true, true);
    w.settle();
    return p;
}

void BM_SubjectEdits_Presenter(benchmark::State& state) {
    auto p = composition();
    auto screen = std::make_shared<composeworld::RecordingScreen>();
    p->AddInterface(screen);
    int round = 0;
    for (auto _ : state) {
        const size_t before = screen->count("onAutoSaveSuccess");
        for (int i = 0; i < kEdits; ++i) p->SetSubject("subject " + std::to_string(round) + "-" + std::to_string(i));
        quenrak::test::runMainUntil([&] { return screen->count("onAutoSaveSuccess") >= before + kEdits; });
        ++round;
    }
    p->Discard();
}

void BM_SubjectEdits_DirectSaveDraft(benchmark::State& state) {
    auto p = composition();
    auto& w = world();
    auto row = p->composingMail()->mutableCopy();
    int round = 0;
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int i = 0; i < kEdits; ++i) {
            row->setSubject("subject " + std::to_string(round) + "-" + std::to_string(i));
            w.w.module->saveDraft(row, true, w.w.world.account, true, [&done] { done++; }, nullptr,
                                  [&done](const wan::ErrorPtr&) { done++; }, nullptr);
        }
        quenrak::test::runMainUntil([&] { return done.load() >= kEdits; });
        ++round;
    }
    p->Discard();
}

BENCHMARK(BM_SubjectEdits_Presenter)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SubjectEdits_DirectSaveDraft)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Defaults that the command line may override (later flags win).
    quenrak::bench::initializeInterleaved(argc, argv, 7);
    quenrak::bench::MedianReporter reporter;
    // Made before the runs, so that neither pays for the set-up.
    world();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printMedianRatio("BM_SubjectEdits_Presenter", "BM_SubjectEdits_DirectSaveDraft",
                              "200 subject edits, presenter / direct local saveDraft", "at most 1.3", "ms");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(quenrak::test::runRoot(), ignored);
    return 0;
}
