/*
 * Checks URL parsing, escaping, path editing and reference resolution against fixed tables and
 * against Python's own urljoin. The first group reads single URLs and compares their decoded
 * parts, or their refusal, with what the tables expect. The second group sends pairs of base and
 * reference through one helper, first with the examples of the RFC and then with pairs whose
 * expected results a python3 process prints while the test runs. That last test therefore needs
 * python3 on the path and a writable temporary directory.
 */
#include "platform/foundation/Url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
namespace UrlTests_ {

// Expected parts from Python 3's urllib.parse (urlsplit, hostname lower-cased, unquote of the
// path), among them the targets of the resolution examples of RFC 3986, section 5.4.
struct Parts {
    // Serves twice: as the text to parse and as the text that absoluteString must give back
    // unchanged.
    const char* url;
    const char* scheme;
    const char* lowerHost;
    int port;  // -1: none
    const char* path;
    const char* query;
    const char* fragment;
};

TEST(UrlTests, PartsMatchPythonsUrlsplit) {
    const Parts table[] = {
        {"http://a/b/c/g;x?y#s", "http", "a", -1, "/b/c/g;x", "y", "s"},
        {"http://a/b/c/g?y", "http", "a", -1, "/b/c/g", "y", ""},
        {"http://a/g", "http", "a", -1, "/g", "", ""},
        {"http://a/b/c/d;p?q", "http", "a", -1, "/b/c/d;p", "q", ""},
        {"http://g", "http", "g", -1, "", "", ""},
        {"http://a/b/c/g#s", "http", "a", -1, "/b/c/g", "", "s"},
        {"quarvel://Edit.Quarvel.com:8080/tutorials/key%20one/#2", "quarvel", "edit.quarvel.com", 8080,
         "/tutorials/key one/", "", "2"},
        {"https://h/tutorials/", "https", "h", -1, "/tutorials/", "", ""},
        {"https://h", "https", "h", -1, "", "", ""},
        {"https://h?x=1", "https", "h", -1, "", "x=1", ""},
        {"https://user@h:99/p/q%2Fr", "https", "h", 99, "/p/q/r", "", ""},
    };
    for (const Parts& p : table) {
        SCOPED_TRACE(p.url);
        const auto url = pf::Url::fromString(p.url);
        // The lines below dereference the optional, so a row that fails to parse ends the whole
        // test here instead of reading an empty value.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme(), p.scheme);
        std::string host = url->host();
        // Only this copy is lowered, because Python's hostname is lower case while the URL keeps
        // "Edit.Quarvel.com" as written. The cast to unsigned char is needed since tolower is
        // undefined for negative char values.
        for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(host, p.lowerHost);
        EXPECT_EQ(url->port().value_or(-1), p.port);
        // The path is compared decoded: "/p/q%2Fr" reads as "/p/q/r" here, although absoluteString
        // below must still hold the "%2F".
        EXPECT_EQ(url->path(), p.path);
        // An absent query and an empty one both compare as "" here, and the same goes for the
        // fragment.
        EXPECT_EQ(url->query().value_or(""), p.query);
        EXPECT_EQ(url->fragment().value_or(""), p.fragment);
        EXPECT_EQ(url->absoluteString(), p.url);
    }
}

// Non-ASCII text is escaped byte by byte, so the two UTF-8 bytes c3 a9 become "%C3%A9" with
// upper-case digits. Delimiters such as "?", "&" and "#" stay as they are, so the escaped text
// still splits into the same parts.
TEST(UrlTests, EscapingMatchesPythonsQuoteWithTheUrlCharactersSafe) {
    // urllib.parse.quote(text, safe=":/?#[]@!$&'()*+,;=%~")
    const std::pair<const char*, const char*> table[] = {
        {"https://h/tutorials/a b#1", "https://h/tutorials/a%20b#1"},
        {"https://h/tutorials/caf\xc3\xa9", "https://h/tutorials/caf%C3%A9"},
        {"https://h/p?q=a b&c=d#f", "https://h/p?q=a%20b&c=d#f"},
    };
    for (const auto& [text, escaped] : table) {
        EXPECT_EQ(pf::Url::percentEscaped(text), escaped);
        ASSERT_TRUE(pf::Url::fromUnescapedString(text).has_value()) << text;
    }
    // A lone "%" is escaped itself; an escape is kept.
    EXPECT_EQ(pf::Url::percentEscaped("a%zz%41"), "a%25zz%41");
}

TEST(UrlTests, MalformedTextIsRefused) {
    // Each text breaks one rule: a raw space, raw non-ASCII bytes, an escape that is not
    // hexadecimal, an escape cut short, a port that is not a number, a port above 65535, a scheme
    // that starts with a digit, and a control character.
    for (const char* bad : {"https://h/a b", "https://h/caf\xc3\xa9", "https://h/%zz", "https://h/%4",
                            "https://h:port/", "https://h:99999/", "1http://h/", "https://h/\n"})
        EXPECT_FALSE(pf::Url::fromString(bad).has_value()) << bad;
}

TEST(UrlTests, PathComponentsAndRemovingTheLast) {
    const auto url = pf::Url::fromString("https://h/tutorials/a/b/c?x#2").value();
    // The root slash counts as a component of its own, while the query and fragment contribute
    // none.
    EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "tutorials", "a", "b", "c"}));
    EXPECT_EQ(url.lastPathComponent(), "c");
    const pf::Url shorter = url.removingLastPathComponent();
    // Only the path gets shorter; the query and fragment stay attached.
    EXPECT_EQ(shorter.absoluteString(), "https://h/tutorials/a/b?x#2");
    // Starts from "/tutorials/a/b", so two removals pass "/tutorials/a" and reach "/tutorials". A
    // third one, below, stops at the root "/".
    EXPECT_EQ(shorter.removingLastPathComponent().removingLastPathComponent().path(), "/tutorials");
    EXPECT_EQ(shorter.removingLastPathComponent().removingLastPathComponent().removingLastPathComponent().path(), "/");
    // A trailing slash adds no empty component: "/tutorials/" loses "tutorials" in one step.
    EXPECT_EQ(pf::Url::fromString("https://h/tutorials/").value().removingLastPathComponent().path(), "/");
    // A URL with an empty path has no components at all, not even the "/".
    EXPECT_TRUE(pf::Url::fromString("https://h").value().pathComponents().empty());
}

}  // namespace UrlTests_
}  // namespace

namespace UrlResolutionTests_ {

// Text that does not parse yields a marker that equals no expected URL, so the caller sees an
// ordinary mismatch naming both strings.
std::string resolve(const std::string& base, const std::string& reference) {
    const auto b = pf::Url::fromString(base);
    const auto r = pf::Url::fromString(reference);
    if (!b || !r) return "<unparsed>";
    return r->resolvedAgainst(*b).absoluteString();
}

// The normal and abnormal examples of RFC 3986, sections 5.4.1 and 5.4.2 (strict parser).
TEST(UrlResolutionTests, MatchesTheExamplesOfRfc3986) {
    // Resolution drops the last segment "d;p" before merging, so "../g" becomes "/b/c/../g" and
    // then "/b/g". A reference with only a query or fragment keeps "d;p", and the empty reference
    // keeps the query as well.
    const char* base = "http://a/b/c/d;p?q";
    // Surplus ".." segments stop at the root, and dots are removed only from the path, so
    // "g?y/../x" keeps its query as written. "http:g" has a scheme of its own and stays whole,
    // even though the base has the same scheme.
    const std::pair<const char*, const char*> table[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : table) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(resolve(base, reference), expected);
    }
}

// Relative resource names of the kind help documents use, against server paths with and without
// a port, a file URL and a base without a trailing "/", compared with Python's urljoin.
TEST(UrlResolutionTests, MatchesPythonsUrljoinForResourceNames) {
    const std::vector<std::string> bases = {"https://help.example.com/help/v1.2.5/",
                                            "http://127.0.0.1:8123/help/v1.2.5/",
                                            "file:///opt/quarvel/resources/help/v1.2.5/",
                                            "https://help.example.com/help/v1.2.5",
                                            "https://help.example.com"};
    const std::vector<std::string> names = {"clarity/overview.png", "clarity/drag.mp4", "common/mask-1.jpg",
                                            "./clarity/a.png", "crop/../common/b.png", "x%20y.png",
                                            "clarity/slides/3.jpg?v=2", "/absolute/c.png"};
    // Prints one line per pair, with bases in the outer loop and names in the inner one; the
    // comparison at the end must walk them in the same order. The texts go into single-quoted
    // Python literals unescaped, so they must hold no quote or backslash.
    std::string script = "import urllib.parse\n";
    for (const auto& b : bases)
        for (const auto& n : names) script += "print(urllib.parse.urljoin('" + b + "', '" + n + "'))\n";
    // The process ID in the name keeps test processes running at the same time from overwriting
    // each other's script.
    const auto scriptPath = std::filesystem::temp_directory_path() / ("qv-urljoin-" + std::to_string(::getpid()) + ".py");
    {
        // The block closes the stream, and so flushes the script to disk, before python3 opens it.
        std::ofstream out(scriptPath);
        out << script;
    }
    FILE* pipe = ::popen(("python3 " + scriptPath.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    char line[1024];
    // A line of more than 1023 characters would arrive in pieces and upset the count checked
    // below.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        expected.push_back(text);
    }
    // The status is not zero when the script fails or the shell finds no python3, so missing
    // output is not mistaken for a wrong URL.
    ASSERT_EQ(::pclose(pipe), 0);
    std::filesystem::remove(scriptPath);
    // 5 bases times 8 names make 40 lines; this also keeps expected[i++] within range.
    ASSERT_EQ(expected.size(), bases.size() * names.size());
    std::size_t i = 0;
    for (const auto& b : bases)
        for (const auto& n : names) {
            SCOPED_TRACE(b + " + " + n);
            EXPECT_EQ(resolve(b, n), expected[i++]);
        }
}

}  // namespace UrlResolutionTests_
