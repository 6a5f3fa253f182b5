/*
 * Keeps a process-wide, mutex-guarded list of the live tokens, which enter it in begin and leave
 * it in their destructor. The list is what the wait at exit polls while the main run loop lets the
 * work go on.
 */
#include "app/foundation/utilities/QVWorkInFlight.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "MVKit/MVLogger.h"
#include "platform/foundation/RunLoop.h"

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<const QVWorkInFlight::Token*> tokens;
};
Registry& registry() {
    static Registry* shared = new Registry;  // outlives every token, whatever the order of exit
    return *shared;
}
}  // namespace

QVWorkInFlight::Token::~Token() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.tokens.erase(std::remove(r.tokens.begin(), r.tokens.end(), this), r.tokens.end());
}

std::shared_ptr<QVWorkInFlight::Token> QVWorkInFlight::begin(std::string what, double allowedSeconds) {
    std::shared_ptr<Token> token(new Token(std::move(what), std::max(allowedSeconds, 0.0)));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The registry holds a plain pointer so that it does not keep the work's token alive; the
    // destructor takes it out again.
    r.tokens.push_back(token.get());
    return token;
}

std::vector<std::string> QVWorkInFlight::pending() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto* token : r.tokens) names.push_back(token->what());
    return names;
}

bool QVWorkInFlight::finishBeforeExit() {
    double allowed = 0;
    {
        auto& r = registry();
        // The lock must end with this block: pending() takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(r.mutex);
        if (r.tokens.empty()) return true;
        for (const auto* token : r.tokens) allowed += token->allowedSeconds();
    }
    // The times add up before the cap: tokens of 100 and 50 seconds ask for 150 and get 120.
    allowed = std::min(allowed, kLongestWaitSeconds);
    const auto names = pending();
    MVLogInfo("Finishing before Quarvel ends (at most %.0f s): %zu task%s under way", allowed, names.size(),
              names.size() == 1 ? "" : "s");
    const bool finished = pf::RunLoop::main()->runUntil([] { return pending().empty(); }, allowed);
    if (finished) return true;
    for (const auto& what : pending()) MVLogError("Quarvel ended before it finished %s", what.c_str());
    return false;
}
