// A helper process for a benchmark, driven through two pipes: one command
// letter a line, one answer a line. A benchmark runs its test service in
// one, so that the CPU time the benchmark counts is its own alone.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace quenrak::bench {

class PipedChild {
public:
    // `serve` runs in the child with its command and answer streams; the
    // child ends after it, and with its parent. Call before any thread
    // starts.
    bool start(const std::function<void(FILE* commands, FILE* answers)>& serve) {
        int commands[2];
        int answers[2];
        if (pipe(commands) != 0 || pipe(answers) != 0) return false;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(commands[1]);
            close(answers[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(0);
            serve(fdopen(commands[0], "r"), fdopen(answers[1], "w"));
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        to_ = fdopen(commands[1], "w");
        from_ = fdopen(answers[0], "r");
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        std::fclose(to_);  // the child ends when its command pipe closes
        std::fclose(from_);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    std::string ask(char command) {
        std::fprintf(to_, "%c\n", command);
        std::fflush(to_);
        return readLine();
    }

    // One answer line, however long, without its line end.
    std::string readLine() {
        std::string text;
        char chunk[4096];
        while (std::fgets(chunk, sizeof chunk, from_)) {
            text += chunk;
            if (!text.empty() && text.back() == '\n') break;
        }
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

private:
    pid_t pid_ = 0;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

}  // namespace quenrak::bench
