#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace qvtest::analytics {

// Sets an environment variable (or removes it, for a null value) for the life of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

inline std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The sink file as Python's json reads it, one short line per record:
//   "usage <code> <key path> <text>" with ", <numeric value>" and " in <duration>" where present,
//   "<stream>" for the user and device streams, "screen view <name>", "app event <name>",
//   "activate app", "<service> <call>" for the attribution services, "crash <reason>";
// a line Python cannot read, or a numeric value that is not a number, prints "BAD ..." instead.
inline std::vector<std::string> sinkSummary(const std::filesystem::path& file) {
    static const char* script = R"PY(
import json, sys
for text in open(sys.argv[1], encoding="utf-8"):
    try:
        d = json.loads(text)
    except Exception as e:
        print("BAD", e); continue
    s = d.get("service")
    if s == "event stream":
        r = d["record"]
        if d["stream"] != "quarvelUsage":
            print(d["stream"]); continue
        line = "usage %d %s %s" % (r["event_code"], r.get("key_path", "-"), r.get("text_value", "-"))
        if "numeric_value" in r:
            v = r["numeric_value"]
            if isinstance(v, bool) or not isinstance(v, (int, float)):
                print("BAD numeric value", v); continue
            line += ", %g" % v
        if "duration_in_seconds" in r:
            line += " in %g" % r["duration_in_seconds"]
        print(line)
    elif s == "web analytics":
        print("screen view", d["screen_name"])
    elif s == "app events":
        print("app event " + d["name"] if d["call"] == "log event" else "activate app")
    elif s == "crash reporter":
        print("crash", d["reason"])
    else:
        print(s, d.get("call"))
)PY";
    if (!std::filesystem::exists(file)) return {};
    const std::filesystem::path scriptFile =
        std::filesystem::temp_directory_path() / ("quarvel-sink-summary-" + std::to_string(::getpid()) + ".py");
    {
        FILE* out = std::fopen(scriptFile.c_str(), "w");
        if (!out) return {"BAD no script"};
        std::fputs(script, out);
        std::fclose(out);
    }
    std::istringstream lines(runCommand("/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "' 2>&1"));
    std::filesystem::remove(scriptFile);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

}  // namespace qvtest::analytics
