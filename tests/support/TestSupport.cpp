/*
 * Gives tests scratch folders, paths into the source and build trees, a time limit for work that
 * may hang, and a comma decimal mark. Fixture paths build on the source folder, and the locale
 * switch keeps a locale it compiles in one of the scratch folders. LC_NUMERIC and LOCPATH belong
 * to the whole process, so other threads see the switch too.
 */
#include "tests/support/TestSupport.h"

#include "platform/foundation/BuildTree.h"
#include "tests/support/ProgramPaths.h"

#include <condition_variable>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace qvtest {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X's in place, so afterwards tmpl is the real
    // path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a failed removal passes
    // silently.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
    // The environment variable wins over the build tree.
    if (const char* dir = std::getenv("QUARVEL_SOURCE_DIR")) return dir;
    // The build tree names the source tree it was configured from (nothing in the objects does).
    if (const auto& built = pf::BuildTree::ofThisProgram()) return built->sourceDir();
    throw std::runtime_error("no QuarvelBuildTree.txt above the test program and no QUARVEL_SOURCE_DIR");
}

std::filesystem::path fixturePath(const std::string& name) { return sourceDir() / "tests" / "fixtures" / name; }

std::string quarvelExecutable() {
    const auto& built = pf::BuildTree::ofThisProgram();
    if (!built || built->quarvelExecutable().empty())
        throw std::runtime_error("the build tree names no application program (QuarvelBuildTree.txt)");
    return built->quarvelExecutable().string();
}

void finishWithin(std::chrono::milliseconds limit, const std::string& what, std::function<void()> work) {
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    // The thread shares ownership of the state; work must not throw, since nothing here catches
    // it.
    std::thread runner([state, work = std::move(work)] {
        work();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    // The predicate covers work that finished before the wait began, and spurious wake-ups.
    if (!state->done.wait_for(lock, limit, [&] { return state->finished; })) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld ms (a deadlock)\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, which might block on the stuck thread.
        std::_Exit(3);
    }
    lock.unlock();
    runner.join();
}

namespace {
bool useCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) return std::localeconv()->decimal_point[0] == ',';
    return false;
}
} // namespace

CommaDecimalLocale::CommaDecimalLocale() {
    // Copied at once, because later setlocale calls may overwrite the returned string.
    previous_ = std::setlocale(LC_NUMERIC, nullptr);
    if (useCommaLocale()) {
        active_ = true;
        return;
    }
    // Compiled once per process, into a folder that lasts as long as the process.
    static const std::filesystem::path compiled = [] {
        static TemporaryDirectory dir("quarvel-locale");
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() +
                                    "' >/dev/null 2>&1";
        // A failure is remembered as an empty path, so localedef is not tried again.
        if (std::system(command.c_str()) != 0) return std::filesystem::path();
        return dir.path();
    }();
    if (compiled.empty()) return;
    setenv("LOCPATH", compiled.c_str(), 1);
    active_ = useCommaLocale();
}

CommaDecimalLocale::~CommaDecimalLocale() {
    std::setlocale(LC_NUMERIC, previous_.c_str());
}

} // namespace qvtest
