/*
 * Translates between stored spline types and the engine's interpolant factories through one table.
 * Going out, the type's value is the index of the entry that makes the factory; coming back, the
 * table is searched for the factory's class and the index found becomes the value. The order of
 * the table is therefore part of the stored format.
 */
#include "app/features/brushes/models/QVBrushSplineType.h"

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

// Both members must name the same class, or a factory would not read back as the type it was made
// from.
struct QVSplineFactoryEntry {
    std::type_index type;
    std::function<std::shared_ptr<MVPolynomialInterpolantFactory>()> make;
};

// In value order; read-only once built.
const std::vector<QVSplineFactoryEntry>& splineFactoryTable() {
    static const std::vector<QVSplineFactoryEntry> table = {
        {typeid(MVLinearInterpolantFactory), [] { return std::make_shared<MVLinearInterpolantFactory>(); }},
        {typeid(MVCatmullRomInterpolantFactory), [] { return std::make_shared<MVCatmullRomInterpolantFactory>(); }},
    };
    return table;
}

}  // namespace

std::shared_ptr<MVPolynomialInterpolantFactory> QVBrushSplineType::createInterpolationRoutineFactoryForType(
    const QVBrushSplineType& type) {
    const auto& table = splineFactoryTable();
    // Checked before indexing, since operator[] on a vector does not check its range.
    MVParameterAssert(type.value() < table.size(), "type");
    return table[type.value()].make();
}

std::shared_ptr<MVPolynomialInterpolantFactory> QVBrushSplineType::createInterpolationRoutineFactory() const {
    return createInterpolationRoutineFactoryForType(*this);
}

QVBrushSplineType QVBrushSplineType::typeOfFactory(const MVPolynomialInterpolantFactory* factory) {
    const auto& table = splineFactoryTable();
    std::size_t value = table.size();
    // typeid on a dereferenced null pointer throws std::bad_typeid, so a missing factory skips the
    // search and reaches the assertion below.
    if (factory) {
        // For a polymorphic object typeid gives the class it really has, not that of the pointer,
        // so a Catmull-Rom factory passed by base pointer yields 1.
        const std::type_index type(typeid(*factory));
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].type == type) value = i;
    }
    MVAssert(value != table.size(), "No spline type for the factory");
    return QVBrushSplineType(value);
}
