// Small fixtures of the mail agent's tests: what an operation answered, and
// the agents' seams emptied for one test.
#pragma once

#include <atomic>
#include <cstdint>

#include "src/mail/agent/mail_agent.h"

namespace mailworld {

// The successes and failures one operation (or a batch of them) answered,
// and the code of the last failure (-1 for a failure without an error).
struct AgentAnswers {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    wan::MailSuccess success() {
        return [this] { successes++; };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& error) {
            code = error ? error->error_code() : -1;
            failures++;
        };
    }
    int calls() const { return successes + failures; }
};

// Clears the agents' seams for one test and puts them back.
struct EmptyAgentSeams {
    wan::QuenRakAgentSeams saved = wan::QuenRakAgentSeams::shared();
    EmptyAgentSeams() { wan::QuenRakAgentSeams::shared() = wan::QuenRakAgentSeams(); }
    ~EmptyAgentSeams() { wan::QuenRakAgentSeams::shared() = saved; }
};

}  // namespace mailworld
