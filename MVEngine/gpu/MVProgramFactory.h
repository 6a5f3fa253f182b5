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
};
