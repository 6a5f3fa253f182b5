/*
 * Gives the photo tests dated fixture files, a recorder of library changes and waits that pump the
 * main loop. Waiting has to pump, because observers and completions are delivered through that
 * loop and a plain block would hold them up.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/TestSupport.h"

namespace pf::phototest {

// Collects a library's changes as its observers receive them.
class ChangeRecorder : public PhotoLibraryChangeObserver {
public:
    void photoLibraryDidChange(const std::shared_ptr<PhotoChange>& change) override {
        std::lock_guard lock(mutex);
        changes.push_back(change);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return changes.size();
    }
    std::shared_ptr<PhotoChange> last() {
        std::lock_guard lock(mutex);
        return changes.empty() ? nullptr : changes.back();
    }
    // Waits (pumping the main loop) until `n` changes have come.
    bool waitFor(std::size_t n) {
        // Counts all changes since registration, not since this call. count() takes the
        // non-recursive mutex, so the caller must not hold it.
        return RunLoop::main()->runUntil([&] { return count() >= n; }, 20);
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<PhotoChange>> changes;
};

inline void setModified(const std::filesystem::path& path, int secondsAfter2020) {
    using namespace std::chrono;
    // The base is the start of 2020 in UTC; from_sys is needed because file_clock may have another
    // epoch.
    const auto sys = system_clock::time_point(seconds(1577836800 + secondsAfter2020));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(sys));
}

inline void copyFixture(const std::string& name, const std::filesystem::path& to, int secondsAfter2020) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(qvtest::fixturePath("photos/" + name), to,
                               std::filesystem::copy_options::overwrite_existing);
    // Set after copying, since writing the file changes its time.
    setModified(to, secondsAfter2020);
}

inline bool haveExiftool() {
    return std::system("exiftool -ver > /dev/null 2>&1") == 0;
}

// Waits for a writer's completion, pumping the main loop.
template <class T>
T await(std::shared_ptr<std::optional<T>> slot) {
    if (!RunLoop::main()->runUntil([&] { return slot->has_value(); }, 20)) throw std::runtime_error("timed out");
    // Moves the value out, so await a slot only once.
    return std::move(**slot);
}

}  // namespace pf::phototest
