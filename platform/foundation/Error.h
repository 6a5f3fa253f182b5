#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pf {

class Value;

// A recoverable failure: a domain, a code within it and a dictionary of details. The message
// shown to people is kept under the key "NSLocalizedDescription" of the user info, where every
// layer that builds errors puts it. The errors that caused it sit in the user info as values
// (asValue), under "NSUnderlyingError" or in a list.
class Error {
public:
    Error();
    Error(std::string domain, long code, std::string description = {});
    Error(std::string domain, long code, const char* description)
        : Error(std::move(domain), code, std::string(description ? description : "")) {}
    Error(std::string domain, long code, const Value& userInfo);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // A dictionary (possibly empty).
    const Value& userInfo() const;
    std::string localizedDescription() const;

    // The failure in words, as people read it in an alert or an error line: the error's own words
    // followed by those of its causes, down the whole chain ("Cannot store the project: No space
    // left on device"), without any domain, code or class name. An error's words are its message,
    // or else the texts of its user info (with the file or URL it names); an error without words
    // stands aside for its causes; a cause already told by the words above it is not repeated.
    // When no error of the chain has words, the registered sentence of each one's failure kind
    // (see registerKindDescriptions) is told instead, and a general sentence when there is none.
    std::string description() const;

    // "domain (code): description" for debug logs and test failure messages; an error without a
    // description is described by the entries of its user info instead.
    std::string debugDescription() const;

    // The error as a value, to sit in the user info of the error it caused; fromValue gives it
    // back (none for a value that holds no error). Values of two equal errors are equal.
    Value asValue() const;
    static std::optional<Error> fromValue(const Value& value);

    // Sentences naming the failure kind of a domain's codes ("The file could not be read."), told
    // for errors that carry no words. A later registration of a domain adds to the earlier ones.
    // Any thread.
    static void registerKindDescriptions(const std::string& domain, const std::map<long, std::string>& sentences);
    // The registered sentence of the error's kind, or a general one.
    std::string kindDescription() const;

    bool operator==(const Error& other) const;

    static constexpr const char* DescriptionKey = "NSLocalizedDescription";
    // The one cause of an error; a list of causes may sit under any key.
    static constexpr const char* UnderlyingErrorKey = "NSUnderlyingError";

private:
    std::string domain_;
    long code_ = 0;
    std::shared_ptr<const Value> userInfo_;
};

} // namespace pf
