/*
 * Plugs plain program building into the MVProgramFactory interface.
 */
#pragma once

#include "MVEngine/gpu/MVProgramFactory.h"

// Builds the program from the sources unchanged.
class MVBasicProgramFactory : public MVProgramFactory {
public:
    std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                  const std::string& fragmentSource) const override;
    // A fresh instance serves as the copy, since this class adds no fields.
    std::shared_ptr<MVProgramFactory> copy() const override { return std::make_shared<MVBasicProgramFactory>(); }
};
