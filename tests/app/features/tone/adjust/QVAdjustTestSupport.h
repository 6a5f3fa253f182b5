#pragma once

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/support/TestSupport.h"

namespace adjusttest {

// What a Python script prints, or none when no python3 (with the modules it imports) can run it.
inline std::optional<std::string> runPython(const std::string& script) {
    qvtest::TemporaryDirectory dir("quarvel-adjust-reference");
    const auto path = dir.path() / "reference.py";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return std::nullopt;
    std::fputs(script.c_str(), file);
    std::fclose(file);
    // The python3 first on the path may be a private one without the system's packages: the
    // system's own is tried next.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        FILE* pipe = ::popen((std::string(python) + " '" + path.string() + "' 2>/dev/null").c_str(), "r");
        if (!pipe) continue;
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        if (::pclose(pipe) == 0) return out;
    }
    return std::nullopt;
}

inline std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream in(text);
    for (double v; in >> v;) numbers.push_back(v);
    return numbers;
}

// A control points dictionary from (x, y) pairs, keys and values as doubles.
inline pf::Dictionary points(std::initializer_list<std::pair<double, double>> pairs) {
    pf::Dictionary d;
    for (const auto& [x, y] : pairs) d.set(pf::Value(x), pf::Value(y));
    return d;
}

}  // namespace adjusttest
