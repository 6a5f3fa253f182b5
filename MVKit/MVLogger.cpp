/*
 * Formats log lines and hands them to the registered targets, and separately turns a raw value
 * into text according to its type encoding. Both logging paths, with a level and without, end in
 * deliver, which holds the same lock as registerTarget while it calls the targets in order of
 * registration. The description half uses no logger state: it searches a constant table of
 * encodings and then tries the fixed-size char array form.
 */
#include "MVKit/MVLogger.h"

#include <sys/time.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Value.h"

const char* MVLogLevelName(MVLogLevel level) {
    // There is no default case, so a compiler can warn about an enumerator without a name. The
    // return after the switch serves numbers cast to the type that match no level.
    switch (level) {
        case MVLogLevelDebug:
            return "DEBUG";
        case MVLogLevelInfo:
            return "INFO";
        case MVLogLevelWarning:
            return "WARNING";
        case MVLogLevelError:
            return "ERROR";
    }
    return "UNKNOWN";
}

MVLogger& MVLogger::sharedLogger() {
    // Initialization of a local static runs once even when several threads make the first call
    // together.
    static MVLogger* logger = new MVLogger;
    return *logger;
}

void MVLogger::registerTarget(std::shared_ptr<MVLoggerTarget> target) {
    // Null is refused here because deliver calls each target without testing it.
    if (!target) return;
    std::lock_guard guard(lock_);
    // Targets are compared by pointer, so two separate objects of the same class both receive
    // every line.
    if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) targets_.push_back(std::move(target));
}

namespace {

// "HH:mm:ss.SSS" in the local time zone.
std::string timeOfDayText() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    time_t seconds = now.tv_sec;
    // localtime_r fills the caller's own structure; plain localtime may use a buffer shared
    // between threads.
    localtime_r(&seconds, &local);
    char text[16];
    // The division cuts off instead of rounding, so 999999 microseconds give 999 and never a
    // fourth digit. The text then has 12 characters, which fit the buffer with their terminating
    // zero.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));
    return text;
}

}  // namespace

void MVLogger::logAtLevel(MVLogLevel level, const char* file, int line, const char* format, ...) {
    // The macros test the level already; this repeats the test for direct callers, before any
    // formatting is done.
    if (level < minimalLogLevel()) return;
    va_list arguments;
    va_start(arguments, format);
    std::string message = MVStringWithFormatArguments(format, arguments);
    va_end(arguments);
    // The time is taken before deliver acquires the lock, so lines of two threads can reach a
    // target slightly out of time order.
    deliver(MVStringWithFormat("%s [%s] [%s:%d] %s", timeOfDayText().c_str(), MVLogLevelName(level), file ? file : "",
                               line, message.c_str()),
            level);
}

void MVLogger::logWithFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logWithFormatArguments(format, arguments);
    va_end(arguments);
}

void MVLogger::logWithFormatArguments(const char* format, va_list arguments) {
    // With no level given, deliver uses outputString, so a target cannot filter these messages by
    // severity.
    deliver(MVStringWithFormatArguments(format, arguments), std::nullopt);
}

void MVLogger::deliver(const std::string& text, std::optional<MVLogLevel> level) {
    // The lock is held while the targets run, which keeps lines from overlapping but makes a slow
    // target hold up every logging thread. The mutex is not recursive: a target must not log or
    // register a target from inside its output methods.
    std::lock_guard guard(lock_);
    for (const auto& target : targets_) {
        if (level)
            target->outputLine(text, *level);
        else
            target->outputString(text);
    }
}

// --- Describing values by type encoding ---

namespace {

template <class T, std::size_t N>
std::array<T, N> readComponents(const void* value) {
    std::array<T, N> out;
    // Copying the bytes means that `value` need not be aligned for T. The caller must supply at
    // least N components.
    std::memcpy(out.data(), value, sizeof out);
    return out;
}

// "{a, b, ...}" of N components of type T, each printed with %g.
template <class T, std::size_t N>
std::string braced(const void* value) {
    auto c = readComponents<T, N>(value);
    std::string text = "{";
    for (std::size_t i = 0; i < N; ++i) text += MVStringWithFormat("%s%g", i ? ", " : "", static_cast<double>(c[i]));
    return text + "}";
}

// A square matrix of N x N floats stored column by column, printed row by row.
template <std::size_t N>
std::string matrixText(const void* value) {
    auto m = readComponents<float, N * N>(value);
    std::string text = "{";
    for (std::size_t row = 0; row < N; ++row) {
        // Element (row, col) lies at col * N + row. For N = 2, the stored floats 1, 2, 3, 4 are
        // printed as "{{1, 3}, {2, 4}}".
        text += row ? ", {" : "{";
        for (std::size_t col = 0; col < N; ++col)
            text += MVStringWithFormat("%s%g", col ? ", " : "", static_cast<double>(m[col * N + row]));
        text += "}";
    }
    return text + "}";
}

template <class T>
T read(const void* value) {
    T out;
    std::memcpy(&out, value, sizeof out);
    return out;
}

struct Describer {
    const char* encoding;
    std::function<std::string(const void*)> describe;
};

const std::vector<Describer>& describers() {
    // Built on the first call and constant afterwards, so threads can search it without a lock.
    // Encodings are compared as whole strings, so each entry must spell out its type exactly,
    // nested structures included.
    static const std::vector<Describer> table = {
        {"{CGPoint=dd}", braced<double, 2>},
        {"{CGSize=dd}", braced<double, 2>},
        {"{CGRect={CGPoint=dd}{CGSize=dd}}",
         [](const void* v) {
             // Origin and size lie one after the other as four doubles: origin (1, 2) with size 3
             // by 4 prints "{{1, 2}, {3, 4}}".
             auto r = readComponents<double, 4>(v);
             return MVStringWithFormat("{{%g, %g}, {%g, %g}}", r[0], r[1], r[2], r[3]);
         }},
        {"{CGAffineTransform=dddddd}",
         [](const void* v) {
             auto t = readComponents<double, 6>(v);
             return MVStringWithFormat("[%g, %g, %g, %g, %g, %g]", t[0], t[1], t[2], t[3], t[4], t[5]);
         }},
        {"{_NSRange=QQ}",
         [](const void* v) {
             auto r = readComponents<std::uint64_t, 2>(v);
             return MVStringWithFormat("{%llu, %llu}", static_cast<unsigned long long>(r[0]),
                                       static_cast<unsigned long long>(r[1]));
         }},
        {"B", [](const void* v) { return std::string(read<std::uint8_t>(v) ? "YES" : "NO"); }},
        {"{UIEdgeInsets=dddd}", braced<double, 4>},
        {"{UIOffset=dd}", braced<double, 2>},
        {"(_GLKMatrix2={?=ffff}[2[2f]][4f])", matrixText<2>},
        {"(_GLKMatrix3={?=fffffffff}[9f])", matrixText<3>},
        {"(_GLKMatrix4={?=ffffffffffffffff}[16f])", matrixText<4>},
        {"(_GLKQuaternion={?=(_GLKVector3={?=fff}{?=fff}{?=fff}[3f])f}{?=ffff}[4f])", braced<float, 4>},
        {"(_GLKVector2={?=ff}{?=ff}[2f])", braced<float, 2>},
        {"(_GLKVector3={?=fff}{?=fff}{?=fff}[3f])", braced<float, 3>},
        {"(_GLKVector4={?=ffff}{?=ffff}{?=ffff}[4f])", braced<float, 4>},
        {"q", [](const void* v) { return MVStringWithFormat("%lld", static_cast<long long>(read<std::int64_t>(v))); }},
        {"Q",
         [](const void* v) {
             return MVStringWithFormat("%llu", static_cast<unsigned long long>(read<std::uint64_t>(v)));
         }},
        {"f", [](const void* v) { return MVStringWithFormat("%f", static_cast<double>(read<float>(v))); }},
        {"d", [](const void* v) { return MVStringWithFormat("%f", read<double>(v)); }},
        {"s", [](const void* v) { return MVStringWithFormat("%hi", read<short>(v)); }},
        {"S", [](const void* v) { return MVStringWithFormat("%hu", read<unsigned short>(v)); }},
        {"i", [](const void* v) { return MVStringWithFormat("%i", read<int>(v)); }},
        {"I", [](const void* v) { return MVStringWithFormat("%u", read<unsigned>(v)); }},
        {"D", [](const void* v) { return MVStringWithFormat("%Lf", read<long double>(v)); }},
        {"*", [](const void* v) { return MVStringWithFormat("%s", read<const char*>(v)); }},
        {"r*", [](const void* v) { return MVStringWithFormat("%s", read<const char*>(v)); }},
        {"@", [](const void* v) { return static_cast<const pf::Value*>(v)->description(); }},
        {"^v", [](const void* v) { return MVStringWithFormat("(void *)%p", read<void*>(v)); }},
    };
    return table;
}

}  // namespace

std::optional<std::string> MVLogger::descriptionFromTypeCode(const char* typeCode, const void* value) {
    MVParameterAssert(typeCode);
    // `value` must point to a value of exactly the type that the code names, since the describers
    // read their full size from it unchecked. For "@" that is a pf::Value, for "*" a pointer to
    // the characters.
    for (const auto& d : describers())
        if (std::strcmp(typeCode, d.encoding) == 0) return d.describe(value);
    if (isCharArray(typeCode)) {
        // The array need not hold a terminating zero; never read past its declared length.
        std::size_t length = std::strtoul(typeCode + 1, nullptr, 10);
        // For "[16c]" the parse starts behind the bracket and stops at the 'c', giving 16. "[c]"
        // has no digits, so its length is 0 and the text is empty.
        const char* chars = static_cast<const char*>(value);
        return std::string(chars, strnlen(chars, length));
    }
    return std::nullopt;
}

bool MVLogger::isCharArray(const char* typeCode) {
    MVParameterAssert(typeCode);
    std::size_t length = std::strlen(typeCode);
    // The length test must stand first: for a shorter string, length - 2 or length - 1 could wrap
    // around and index far outside it.
    if (length < 3 || typeCode[0] != '[' || typeCode[length - 2] != 'c' || typeCode[length - 1] != ']') return false;
    // Checks what lies between '[' and "c]". For "[c]" the range is empty, so it is accepted;
    // "[4xc]" fails at the 'x'.
    for (std::size_t i = 1; i < length - 2; ++i)
        if (typeCode[i] < '0' || typeCode[i] > '9') return false;
    return true;
}
