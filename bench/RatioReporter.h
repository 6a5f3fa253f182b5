#pragma once

// A console reporter that also keeps each benchmark's real time by name, so that a benchmark file
// can print figures as ratios to a reference measured in the same run. The files of one area are
// one program with one main (BenchMain.cpp); each file hands that main its hooks.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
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

    // Starts a file's block of figures. The heading is printed with the block's first line, so a
    // run filtered to other files' benchmarks prints no empty headings.
    __attribute__((format(printf, 2, 3))) void heading(const char* format, ...) {
        va_list args;
        va_start(args, format);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        pendingHeading_ = text;
    }
    // One line of figures (printf-style), after the pending heading.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        if (!pendingHeading_.empty()) {
            std::fputs(pendingHeading_.c_str(), stdout);
            pendingHeading_.clear();
        }
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
    }

    // By function name (the first argument set, or the median of repetitions).
    std::map<std::string, double> times;
    // By full run name, arguments included ("BM_X/1/real_time").
    std::map<std::string, double> timesByRun;

private:
    std::string pendingHeading_;
};

// What one benchmark file adds to its program's main. Every hook is optional.
struct FileHooks {
    // Before the command line is read: benchmarks registered at run time.
    std::function<void()> registerBenchmarks = {};
    // Before anything runs: false stops the program (a fixture that does not hold what it should).
    std::function<bool()> check = {};
    // After the runs: the file's figures beside their references, printed only where both ran.
    std::function<void(RatioReporter&)> report = {};
    // After the library has shut down: files and contexts the file made.
    std::function<void()> finish = {};
};

// Registers a file's hooks; returns true so that a namespace-scope constant can hold the call.
bool addFileHooks(FileHooks hooks);
const std::vector<FileHooks>& fileHooks();

}  // namespace benchsupport
