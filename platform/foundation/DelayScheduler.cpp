#include "platform/foundation/DelayScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/foundation/Clock.h"

namespace pf {

DelayScheduler& DelayScheduler::shared() {
    // Never destroyed: its thread waits on it until the process ends.
    static DelayScheduler* scheduler = new DelayScheduler;
    return *scheduler;
}

DelayScheduler::DelayScheduler() {
    Clock::addMoveListener([this] {
        fireDue();
        std::lock_guard lock(mutex_);
        ++generation_;
        changed_.notify_all();
    });
}

void DelayScheduler::schedule(std::shared_ptr<Clock> clock, double deadline, std::function<void()> fire) {
    // A manual clock would hold an already passed deadline until its next move.
    if (clock->now() >= deadline) {
        fire();
        return;
    }
    std::lock_guard lock(mutex_);
    Entry entry{deadline, nextOrder_++, std::move(clock), std::move(fire)};
    auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, [](const Entry& a, const Entry& b) {
        return a.deadline < b.deadline || (a.deadline == b.deadline && a.order < b.order);
    });
    entries_.insert(at, std::move(entry));
    ++generation_;
    if (!threadStarted_) {
        threadStarted_ = true;
        std::thread([this] { threadLoop(); }).detach();
    }
    changed_.notify_all();
}

std::size_t DelayScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void DelayScheduler::fireDue() {
    std::lock_guard firing(firingMutex_);
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        // Each clock is read once, so that a clock moving meanwhile cannot make a later deadline
        // due here while an earlier one is left to the next firer.
        std::vector<std::pair<const Clock*, double>> nows;
        auto nowOf = [&](const Clock* clock) {
            for (const auto& [c, now] : nows)
                if (c == clock) return now;
            nows.emplace_back(clock, clock->now());
            return nows.back().second;
        };
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (nowOf(it->clock.get()) >= it->deadline) {
                due.push_back(std::move(it->fire));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& fire : due) fire();
}

void DelayScheduler::threadLoop() {
    for (;;) {
        fireDue();
        std::unique_lock lock(mutex_);
        double wait = INFINITY;
        for (const auto& entry : entries_) {
            double left = entry.deadline - entry.clock->now();
            wait = std::min(wait, left <= 0 ? 0.0 : entry.clock->realSecondsFor(left));
        }
        if (wait <= 0) continue;
        auto generation = generation_;
        auto changed = [&] { return generation_ != generation; };
        if (wait >= 1e6)
            changed_.wait(lock, changed);
        else
            changed_.wait_for(lock, std::chrono::duration<double>(wait), changed);
    }
}

}  // namespace pf
