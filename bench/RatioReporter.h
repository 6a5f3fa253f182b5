#pragma once

// A console reporter that also keeps each benchmark's real time by name, so that a benchmark's
// main can print figures as ratios to a reference measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the figure; otherwise the single run.
        for (const auto& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !times.count(name))
                times[name] = r.GetAdjustedRealTime();
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
                timesByRun[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // By function name (the first argument set, or the median of repetitions).
    std::map<std::string, double> times;
    // By full run name, arguments included ("BM_X/1/real_time").
    std::map<std::string, double> timesByRun;
};

}  // namespace benchsupport
