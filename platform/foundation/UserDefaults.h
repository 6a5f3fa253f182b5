#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

namespace pf {

// A small persistent store of Values by string key, kept in one binary property-list file.
// A store held by a shared pointer saves itself SaveDelay seconds (of the shared clock) after a
// change, once for all the changes made meanwhile, so that a crash loses at most that much;
// synchronize() writes at once, and a store that goes away with unwritten changes writes them
// then. Files are written atomically. The values are those a property list can hold
// (see PropertyList).
// A file that cannot be read is not fatal: the store starts empty and the problem is logged and
// kept in loadError(). A damaged file (not a property list, or not a dictionary) is moved aside to
// "<file>.damaged", so that nothing is lost and the next write starts a clean file.
class UserDefaults : public Object {
public:
    // The application's store, "UserDefaults.plist" in the Application Support folder. It follows
    // a change of the app folders' root: after one, the next call returns the store of the new root.
    static std::shared_ptr<UserDefaults> standard();

    // A store kept in the given file, loaded now.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults() override;

    const std::filesystem::path& filePath() const { return file_; }

    // A nil Value when the key is absent.
    Value object(std::string_view key) const;
    // A nil value removes the key. A value a property list cannot hold is a programming error and
    // throws std::invalid_argument (it could never be written).
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    Dictionary dictionaryRepresentation() const;

    // Seconds between a change and the save that follows it.
    static constexpr double SaveDelay = 1.0;

    // Writes unwritten changes to the file; does nothing when there are none.
    Status synchronize();

    // Why the file could not be read when the store was loaded, if it could not.
    std::optional<Error> loadError() const;

private:
    void load();
    // Called with the lock held, after a change.
    void scheduleSave();

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    bool dirty_ = false;
    bool saveScheduled_ = false;
    std::optional<Error> loadError_;
};

}  // namespace pf
