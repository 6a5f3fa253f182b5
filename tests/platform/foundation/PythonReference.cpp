/*
 * Compares this program's property list and JSON handling with that of Python's own modules.
 * Values are reduced to one canonical text on both sides, by canonical() here and by the script's
 * c() there, so a change to one must be made in the other. The public functions go through one
 * lazily created helper, which keeps the script in a temporary directory and starts python3 anew
 * for each request. Requests share a single literal file in that directory, so they must run one
 * at a time.
 */
#include "tests/platform/foundation/PythonReference.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace qvtest {

namespace {

// In c(), bool is tested before int because Python's bool is a subclass of int; the other way
// round True would print as int:1. Literals are evaluated with datetime imported, so they can
// build dates. sort_keys=False keeps the order in which the literal lists its keys.
constexpr const char* Script = R"PY(
import sys, plistlib, json, datetime

def c(v):
    if isinstance(v, bool): return 'true' if v else 'false'
    if isinstance(v, int): return 'int:%d' % v
    if isinstance(v, float): return 'real:%.17g' % v
    if isinstance(v, str): return 'str:' + v.encode('utf-8').hex()
    if isinstance(v, bytes): return 'data:' + v.hex()
    if isinstance(v, datetime.datetime):
        return 'date:%.6f' % (v - datetime.datetime(1970, 1, 1)).total_seconds()
    if isinstance(v, list): return '[' + ','.join(c(x) for x in v) + ']'
    if isinstance(v, dict): return '{' + ','.join(c(k) + '=' + c(x) for k, x in v.items()) + '}'
    if v is None: return 'null'
    raise TypeError(type(v))

mode, path = sys.argv[1], sys.argv[2]
if mode == 'read-plist':
    with open(path, 'rb') as f: print(c(plistlib.load(f)))
elif mode == 'read-json':
    with open(path, 'rb') as f: print(c(json.loads(f.read().decode('utf-8'))))
else:
    literal = eval(open(sys.argv[3], encoding='utf-8').read())
    if mode == 'canonical':
        print(c(literal))
    elif mode == 'write-json':
        with open(path, 'w', encoding='utf-8') as f: json.dump(literal, f, ensure_ascii=False)
    else:
        fmt = plistlib.FMT_BINARY if mode == 'write-binary' else plistlib.FMT_XML
        with open(path, 'wb') as f: plistlib.dump(literal, f, fmt=fmt, sort_keys=False)
)PY";

// Two digits per byte, high half first and lower case, to match Python's hex(): byte 0x2F gives
// "2f".
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

class Python {
public:
    // The temporary stream closes at the end of the statement, so the script is completely on disk
    // before the first run.
    Python() : dir_("quarvel-python") { std::ofstream(dir_.path() / "reference.py") << Script; }
    std::string run(const std::string& mode, const std::filesystem::path& file, const std::string& literal = {}) {
        auto literalFile = dir_.path() / "literal.txt";
        // Reopening truncates the file, so no text of an earlier, longer literal remains. Read
        // modes get an empty file that the script does not open.
        std::ofstream(literalFile) << literal;
        // The single quotes keep spaces in paths intact, so a path must not itself contain a
        // single quote. Standard error joins the output to put Python's traceback into the
        // exception text.
        std::string command = "python3 '" + (dir_.path() / "reference.py").string() + "' " + mode + " '" +
                              file.string() + "' '" + literalFile.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("cannot run python3");
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // The pipe is read to its end first, so the child cannot block on a full pipe while pclose
        // waits for it.
        int status = ::pclose(pipe);
        if (status != 0) throw std::runtime_error("python3 " + mode + " failed: " + out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

private:
    TemporaryDirectory dir_;
};

Python& python() {
    static Python instance;
    return instance;
}

}  // namespace

// Int and UInt share the "int:" prefix because Python has one integer type. Seventeen significant
// digits tell any two different doubles apart, and 1.0 prints as "real:1" on both sides.
std::string canonical(const pf::Value& value) {
    using T = pf::Value::Type;
    char buffer[64];
    switch (value.type()) {
        case T::Bool:
            return value.boolValue() ? "true" : "false";
        case T::Int:
            return "int:" + std::to_string(value.intValue());
        case T::UInt:
            return "int:" + std::to_string(value.uintValue());
        case T::Float:
        case T::Double:
            std::snprintf(buffer, sizeof buffer, "real:%.17g", value.doubleValue());
            return buffer;
        case T::String:
            return "str:" + hex(reinterpret_cast<const std::uint8_t*>(value.string().data()), value.string().size());
        case T::Data:
            return "data:" + hex(value.asData()->data(), value.asData()->size());
        case T::Date:
            std::snprintf(buffer, sizeof buffer, "date:%.6f", value.asDate()->secondsSince1970);
            return buffer;
        case T::Null:
            return "null";
        case T::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < value.size(); ++i) out += (i ? "," : "") + canonical(value[i]);
            return out + "]";
        }
        // Entries keep their iteration order, so the same pairs in another order give a different
        // text. A dictionary with "a" set to 1 gives {str:61=int:1}.
        case T::Dictionary: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : value.dictionary()) {
                out += (first ? "" : ",") + canonical(k) + "=" + canonical(v);
                first = false;
            }
            return out + "}";
        }
        // The script produces no text that starts with "<", so a value of another type cannot
        // match by accident.
        default:
            return std::string("<") + pf::Value::typeName(value.type()) + ">";
    }
}

// A format other than "plist" or "json" ends in the script's literal branch, where evaluating the
// empty literal fails and run() throws.
std::string pythonRead(const std::string& format, const std::filesystem::path& file) {
    return python().run("read-" + format, file);
}

// The script writes XML for any mode it does not recognize, so a misspelled format is not
// reported.
void pythonWrite(const std::string& format, const std::string& literal, const std::filesystem::path& file) {
    python().run("write-" + format, file, literal);
}

// The "-" fills the path argument, which this mode does not open.
std::string pythonCanonical(const std::string& literal) {
    return python().run("canonical", "-", literal);
}

}  // namespace qvtest
