#pragma once

#include <string>

#include "platform/foundation/Result.h"

// The lock that makes one process the only writer of a store: an exclusive advisory lock (flock)
// on a lock file beside the database, taken without waiting and held until the process ends.
// Taking it again in the process that holds it succeeds, so every store of one process shares it.
class QVStoreLock {
public:
    enum class Outcome { Held, HeldByAnotherProcess };
    // Held when this process holds the lock now; HeldByAnotherProcess when another process does;
    // an error when the lock file cannot be made or locked.
    static pf::Result<Outcome> acquire(const std::string& lockPath);
    // The lock file of the store at `databasePath`.
    static std::string lockPathForDatabase(const std::string& databasePath);
};
