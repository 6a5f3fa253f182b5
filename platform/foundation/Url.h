#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// An absolute or relative URL split into its parts (RFC 3986, appendix B). Only well-formed text
// makes a URL: characters that may not stand in a URL (spaces, controls, non-ASCII bytes, a "%"
// not followed by two hexadecimal digits) and a port that is not a number are refused.
class Url {
public:
    static std::optional<Url> fromString(std::string_view text);

    // Escapes the bytes that may not stand in a URL as %XX (UTF-8, upper-case digits) and keeps
    // the characters with a role in one (":", "/", "?", "#", "[", "]", "@", the sub-delimiters,
    // "%" and the unreserved ones), then parses the result.
    static std::optional<Url> fromUnescapedString(std::string_view text);
    static std::string percentEscaped(std::string_view text);
    // Decodes %XX sequences; none when a "%" is not followed by two hexadecimal digits.
    static std::optional<std::string> percentDecoded(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    // The host as written (without user information and port); empty when there is none.
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // The decoded path; "/" and more for a URL with an authority and a path, empty without a path.
    std::string path() const;
    const std::string& encodedPath() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // "/" followed by the decoded, non-empty segments of the path; empty without a path.
    std::vector<std::string> pathComponents() const;
    // The last path component; empty without a path.
    std::string lastPathComponent() const;
    // The URL with the last component of its path removed (the root stays the root).
    Url removingLastPathComponent() const;

    // Whether the URL has an authority ("//" after the scheme), which may be empty.
    bool hasAuthority() const { return authority_.has_value(); }

    // This reference resolved against an absolute base URL by RFC 3986 section 5.2 (strict): an
    // absolute reference stays as it is, with its dot segments removed; a relative one takes the
    // base's scheme, authority, path and query as far as it does not give its own.
    Url resolvedAgainst(const Url& base) const;
    // Removes the "." and ".." segments of a path (RFC 3986 section 5.2.4).
    static std::string removingDotSegments(std::string_view path);

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    Url() = default;
    void rebuildText();

    std::string text_;
    std::string scheme_;
    std::optional<std::string> authority_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace pf
