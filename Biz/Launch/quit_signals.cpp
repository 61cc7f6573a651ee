/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop through a non-blocking
 * socket pair. The handler finds the write end in a process-wide atomic, which also marks that an
 * object has the signals.
 */
#include "Biz/Launch/quit_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace biz {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};
std::atomic<int> gQuitWriteEnd{-1};
struct sigaction gPreviousQuit[2];

void onQuitSignal(int number) {
    // The signal may land between a failed call and its caller's look at errno, which write()
    // could change.
    const int saved = errno;
    const int fd = gQuitWriteEnd.load();
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already carries a request: dropping this one is fine.
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (gQuitWriteEnd.load() >= 0) return;
    // Non-blocking on both ends: the handler cannot hang, and the read loop below stops once the
    // pair is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    gQuitWriteEnd.store(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(fds_[0], &byte, 1) == 1) emit quitRequested(byte);
    });
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kQuitSignals[i], &action, &gPreviousQuit[i]);
    }
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    // The handlers go back before the descriptors close, so a late signal does not write to a
    // closed one.
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) ::sigaction(kQuitSignals[i], &gPreviousQuit[i], nullptr);
    gQuitWriteEnd.store(-1);
    delete notifier_;
    notifier_ = nullptr;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

}  // namespace biz
