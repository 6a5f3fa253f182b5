/*
 * Splits URL text into scheme, authority, host, port, path, query and fragment, and resolves
 * relative references against a base. Parsing accepts only text whose characters and percent
 * escapes are valid, and the parts stay escaped in storage; path() and pathComponents() decode on
 * the way out. Operations that change a part work on the stored fields and then call
 * rebuildText(), which keeps text_ in step with them.
 */
#include "platform/foundation/Url.h"

#include <cctype>

namespace pf {

namespace {

bool isUrlHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Callers check isUrlHexDigit() first, since other characters give meaningless values. Both "b"
// and "B" give 11.
int urlHexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                       : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// The characters that may stand in a URL as they are: unreserved, reserved and "%".
bool isUrlCharacter(char c) {
    // What isalnum() accepts depends on the locale, so the bound keeps bytes of 0x80 and above
    // out, and they get escaped.
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool isSchemeCharacter(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
    if (std::isalpha(u)) return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

std::optional<std::string> Url::percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two hex digits after the "%". One that is cut short or malformed fails
        // the whole text instead of being passed through.
        if (i + 2 >= text.size() || !isUrlHexDigit(text[i + 1]) || !isUrlHexDigit(text[i + 2])) return std::nullopt;
        // For "%4a" this is 4 * 16 + 10 = 74, the letter "J". The result is a raw byte, so a
        // multi-byte UTF-8 character is put together from several escapes.
        out += static_cast<char>(urlHexValue(text[i + 1]) * 16 + urlHexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

// Leaves existing escapes alone, so escaping twice changes nothing more: "50% a%20b" becomes
// "50%25%20a%20b".
std::string Url::percentEscaped(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A "%" that starts an escape stays; a lone one is escaped itself.
        const bool escapeStart =
            c == '%' && i + 2 < text.size() && isUrlHexDigit(text[i + 1]) && isUrlHexDigit(text[i + 2]);
        if (isUrlCharacter(c) && (c != '%' || escapeStart)) {
            out += c;
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

std::optional<Url> Url::fromUnescapedString(std::string_view text) {
    // Escaping settles the character and escape checks, but a bad scheme or port still gives
    // nullopt.
    return fromString(percentEscaped(text));
}

std::optional<Url> Url::fromString(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isUrlCharacter(text[i])) return std::nullopt;
        if (text[i] == '%' && (i + 2 >= text.size() || !isUrlHexDigit(text[i + 1]) || !isUrlHexDigit(text[i + 2])))
            return std::nullopt;
    }
    Url url;
    url.text_ = std::string(text);
    std::string_view rest = text;

    // scheme ":" — only when the text before the first ":" is a scheme (no "/", "?" or "#" before it).
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        rest.substr(0, colon).find_first_of("/?#") == std::string_view::npos) {
        bool scheme = true;
        for (std::size_t i = 0; i < colon; ++i) scheme = scheme && isSchemeCharacter(rest[i], i == 0);
        // "1a:b" is refused here rather than read as a relative path. A path with a colon can be
        // written "./1a:b", where the "/" comes first and no scheme is looked for.
        if (!scheme) return std::nullopt;
        url.scheme_ = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    // The fragment is cut off before the query, because a "?" after the "#" belongs to the
    // fragment. Both go before the authority is read, so "//h?x" has the host "h".
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        url.authority_ = std::string(authority);
        // User information stays in authority_ but is left out of the host.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        const auto portColon = authority.rfind(':');
        // A "]" after the last colon means that the colon is part of a bracketed IPv6 address.
        // "[::1]" therefore has no port, while "[::1]:80" has port 80 and keeps the brackets in
        // its host.
        if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
            const std::string_view port = authority.substr(portColon + 1);
            if (!port.empty()) {
                // Five digits at most keep value far from overflow. An empty port, as in "h:", is
                // accepted and leaves port_ unset.
                if (port.size() > 5) return std::nullopt;
                int value = 0;
                for (char c : port) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
                    value = value * 10 + (c - '0');
                }
                if (value > 65535) return std::nullopt;
                url.port_ = value;
            }
            authority = authority.substr(0, portColon);
        }
        url.host_ = std::string(authority);
    }
    url.path_ = std::string(rest);
    return url;
}

std::string Url::path() const {
    return percentDecoded(path_).value_or(path_);
}

// Splits before decoding, so an escaped slash does not separate components: "/a%2Fb" gives "/" and
// "a/b". Empty segments are dropped, so "/a//b/" gives "/", "a" and "b".
std::vector<std::string> Url::pathComponents() const {
    std::vector<std::string> components;
    if (path_.empty()) return components;
    if (path_.front() == '/') components.emplace_back("/");
    std::size_t start = 0;
    while (start <= path_.size()) {
        const auto end = path_.find('/', start);
        const std::string_view segment =
            std::string_view(path_).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!segment.empty()) components.push_back(percentDecoded(segment).value_or(std::string(segment)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return components;
}

std::string Url::lastPathComponent() const {
    const auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

// Trailing slashes do not count as a component: "/a/b/" becomes "/a", "/a" becomes "/", and "a"
// becomes empty. The query and fragment are kept.
Url Url::removingLastPathComponent() const {
    Url url = *this;
    std::string path = path_;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        path.clear();
    } else {
        path.erase(slash == 0 ? 1 : slash);
    }
    url.path_ = path;
    url.rebuildText();
    return url;
}

std::string Url::removingDotSegments(std::string_view input) {
    std::string output;
    std::string_view in = input;
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            // Only two characters go, so the second "/" stays to start the next segment.
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // A ".." takes back the segment written last. For "/a/b/../c" the output "/a/b" is cut
            // to "/a", and the result is "/a/c". With nothing left to take back, the output stays
            // empty, so "/../x" gives "/x".
            const auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The first segment, with its leading "/" if any, up to the next "/".
            const auto next = in.find('/', in.front() == '/' ? 1 : 0);
            output.append(in.substr(0, next));
            in = next == std::string_view::npos ? std::string_view() : in.substr(next);
        }
    }
    return output;
}

Url Url::resolvedAgainst(const Url& base) const {
    Url target;
    if (!scheme_.empty()) {
        target.scheme_ = scheme_;
        target.authority_ = authority_;
        target.host_ = host_;
        target.port_ = port_;
        target.path_ = removingDotSegments(path_);
        target.query_ = query_;
    } else {
        target.scheme_ = base.scheme_;
        if (authority_) {
            target.authority_ = authority_;
            target.host_ = host_;
            target.port_ = port_;
            target.path_ = removingDotSegments(path_);
            target.query_ = query_;
        } else {
            target.authority_ = base.authority_;
            target.host_ = base.host_;
            target.port_ = base.port_;
            if (path_.empty()) {
                target.path_ = base.path_;
                // An empty query that is present, as in "?", still replaces the base's; only a
                // missing one inherits it.
                target.query_ = query_ ? query_ : base.query_;
            } else {
                if (path_.front() == '/') {
                    target.path_ = removingDotSegments(path_);
                } else {
                    // Merge (section 5.2.3): the base path up to its last "/", or "/" for a base
                    // with an authority and an empty path.
                    std::string merged;
                    if (base.authority_ && base.path_.empty()) {
                        merged = "/" + path_;
                    } else {
                        const auto slash = base.path_.rfind('/');
                        // The slash itself is kept, so "/a/b" and "c" merge to "/a/c". A base path
                        // without a slash contributes nothing.
                        merged = (slash == std::string::npos ? std::string() : base.path_.substr(0, slash + 1)) + path_;
                    }
                    target.path_ = removingDotSegments(merged);
                }
                target.query_ = query_;
            }
        }
    }
    // The base's fragment is never inherited, even by an empty reference.
    target.fragment_ = fragment_;
    target.rebuildText();
    return target;
}

// Must run after a change to any part. Query and fragment are tested for presence, not for
// content, so a bare trailing "?" or "#" survives. The port and user information come back through
// authority_.
void Url::rebuildText() {
    std::string text;
    if (!scheme_.empty()) text += scheme_ + ":";
    if (authority_) text += "//" + *authority_;
    text += path_;
    if (query_) text += "?" + *query_;
    if (fragment_) text += "#" + *fragment_;
    text_ = std::move(text);
}

}  // namespace pf
