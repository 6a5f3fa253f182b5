#pragma once

#include <memory>
#include <string>

class MVProgram;

// A strategy that builds a linked program from a vertex and a fragment source.
class MVProgramFactory {
public:
    virtual ~MVProgramFactory() = default;
    virtual std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                          const std::string& fragmentSource) const = 0;
    // A factory that builds the same programs, for an owner that builds more of them later (program
    // variants) than the factory it was given may live; empty when the factory cannot be copied.
    virtual std::shared_ptr<MVProgramFactory> copy() const { return nullptr; }
};
