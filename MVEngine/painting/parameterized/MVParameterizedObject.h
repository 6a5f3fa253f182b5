#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"

// Key to value at one parametric value, and key to values at several.
using MVParametricMapping = std::map<std::string, double>;
using MVParametricMappings = std::map<std::string, std::vector<double>>;
using MVParameterizationKeys = std::set<std::string>;

// A map from one parametric value to a set of named values (a curve's x and y, for instance).
class MVParameterizedObject : public pf::Object {
public:
    virtual MVParametricMapping mappingForParametricValue(double value) const = 0;
    // One value per given parametric value under every key, in the given order.
    virtual MVParametricMappings mappingForParametricValues(const std::vector<double>& values) const = 0;
    virtual double floatForParametricValue(double value, const std::string& key) const = 0;
    virtual std::vector<double> floatsForParametricValues(const std::vector<double>& values,
                                                          const std::string& key) const = 0;
    virtual const MVParameterizationKeys& parameterizationKeys() const = 0;
    virtual double minParametricValue() const = 0;
    virtual double maxParametricValue() const = 0;
};

// An immutable parameterized object: a copy is the object itself (share the pointer).
class MVParameterizedValueObject : public MVParameterizedObject {};

// "{a, b}": a key set as messages show it.
std::string MVDescriptionOfKeys(const MVParameterizationKeys& keys);
