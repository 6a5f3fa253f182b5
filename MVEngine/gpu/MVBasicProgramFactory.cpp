/*
 * Forwards both sources untouched to MVProgram's own factory function, whose result or exception
 * reaches the caller as it is.
 */
#include "MVEngine/gpu/MVBasicProgramFactory.h"

#include "MVEngine/gpu/MVProgram.h"

std::shared_ptr<MVProgram> MVBasicProgramFactory::programWithSources(const std::string& vertexSource,
                                                                     const std::string& fragmentSource) const {
    return MVProgram::programWithSources(vertexSource, fragmentSource);
}
