/*
 * Creates the named record, initially 0, that a variable's copies share.
 */
#include "platform/ui/layout/SolverVariable.h"

#include <utility>

namespace pf {

SolverVariable::SolverVariable(std::string name) : data_(std::make_shared<Data>()) {
    data_->name = std::move(name);
}

}  // namespace pf
