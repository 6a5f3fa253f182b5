#pragma once

#include <memory>
#include <string>
#include <vector>

// Work the user started that must finish before the program ends: a save to the library, a
// hand-off, an animated session's render, an accepted edit. Each holds a token while it runs; the
// token names the work and the time it may take. When the program ends (its window closed, a
// termination signal) finishBeforeExit runs the main run loop until every token has gone or the
// time the tokens asked for has passed, and logs the work that did not finish. A kill may still
// lose the work; what each piece of work writes is whole or not there.
//
// Tokens may be made and dropped on any thread; finishBeforeExit runs on the main thread.
class QVWorkInFlight {
public:
    class Token {
    public:
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        const std::string& what() const { return what_; }
        double allowedSeconds() const { return allowedSeconds_; }

    private:
        friend class QVWorkInFlight;
        Token(std::string what, double allowedSeconds) : what_(std::move(what)), allowedSeconds_(allowedSeconds) {}
        std::string what_;
        double allowedSeconds_;
    };

    // The work is under way until the token goes; `allowedSeconds` is how long the program may wait
    // for it at its end.
    static std::shared_ptr<Token> begin(std::string what, double allowedSeconds);
    // What is under way now, in words.
    static std::vector<std::string> pending();
    // The longest the program waits in all, whatever the tokens ask.
    static constexpr double kLongestWaitSeconds = 120;
    // Waits (running the main run loop) until nothing is under way or the time asked for has
    // passed; answers whether everything finished, and logs what did not.
    static bool finishBeforeExit();
};
