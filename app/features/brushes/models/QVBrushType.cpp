/*
 * Ties each stored brush type to an engine or application brush class and to the model class that
 * describes it. One table, indexed by the type's value, answers the lookups from a type;
 * typeOfBrush searches the same table the other way, by the brush's class. Each entry also carries
 * two makers, one for a brush ready to paint and one for a bare object used to check values.
 * Adding a type means extending the enumeration and the table at the same position.
 */
#include "app/features/brushes/models/QVBrushType.h"

#include <functional>
#include <vector>

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "app/features/brushes/brushes/QVFadingBrush.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/brushes/QVResizingBrush.h"
#include "app/features/brushes/brushes/QVStitchesBrush.h"
#include "app/features/brushes/models/QVBristleBrushModel.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVEffectsBrushModel.h"
#include "app/features/brushes/models/QVFadingBrushModel.h"
#include "app/features/brushes/models/QVHistoryBrushModel.h"
#include "app/features/brushes/models/QVResizingBrushModel.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"
#include "app/features/brushes/models/QVStitchesBrushModel.h"

// Models store the engine's numbers: the two enumerations must not drift from them.
static_assert(unsigned(QVRoundBrushModePaint) == unsigned(MVRoundBrushModePaint) &&
              unsigned(QVRoundBrushModeEraseDirect) == unsigned(MVRoundBrushModeEraseDirect) &&
              unsigned(QVRoundBrushModeEraseIndirect) == unsigned(MVRoundBrushModeEraseIndirect) &&
              unsigned(QVRoundBrushModeBlend) == unsigned(MVRoundBrushModeBlend));
// Shapes are compared by name, so a number shifted on either side stops the build instead of
// changing the shape that a stored number selects.
static_assert(unsigned(QVBristleBrushShapeRoundBlunt) == unsigned(MVBristleBrushShapeRoundBlunt) &&
              unsigned(QVBristleBrushShapeRoundPoint) == unsigned(MVBristleBrushShapeRoundPoint) &&
              unsigned(QVBristleBrushShapeRoundFan) == unsigned(MVBristleBrushShapeRoundFan) &&
              unsigned(QVBristleBrushShapeFlatBlunt) == unsigned(MVBristleBrushShapeFlatBlunt) &&
              unsigned(QVBristleBrushShapeFlatPoint) == unsigned(MVBristleBrushShapeFlatPoint) &&
              unsigned(QVBristleBrushShapeFlatFan) == unsigned(MVBristleBrushShapeFlatFan));

namespace {

// The class pointers refer to the classes' static descriptions and are not owned here. The makers
// return the base type, so brushes of different classes fit in one table.
struct QVBrushTypeEntry {
    const pf::Class* brushClass;
    const pf::Class* modelClass;
    std::function<std::shared_ptr<MVBrush>(std::shared_ptr<MVRandom>)> make;
    std::function<std::shared_ptr<MVBrush>()> makeForChecking;
};

// Taking the brush class and its model class as one pair keeps the makers and the class pointer of
// an entry from naming different brushes.
template <class Kind, class Model>
QVBrushTypeEntry brushTypeEntry() {
    return {&Kind::staticClass(), &Model::staticClass(),
            [](std::shared_ptr<MVRandom> random) -> std::shared_ptr<MVBrush> {
                // Goes through MVBrush::make and not a plain constructor, because make runs the
                // set-up a usable brush needs.
                return MVBrush::make<Kind>(std::move(random));
            },
            []() -> std::shared_ptr<MVBrush> {
                // The kind's constructors are protected: a class of its own reaches them, without
                // the set-up that make() runs.
                struct Unset final : Kind {};
                // The object is an Unset, but callers hold it as an MVBrush; without make() it
                // takes no generator.
                return std::make_shared<Unset>();
            }};
}

// In value order; read-only once built.
const std::vector<QVBrushTypeEntry>& brushTypeTable() {
    // The position is the stored number: QVHistoryBrush, the eighth entry, is type 7. Moving an
    // entry would make existing models name another brush. The static is built on the first call,
    // and the language makes that initialisation thread-safe.
    static const std::vector<QVBrushTypeEntry> table = {
        brushTypeEntry<MVBrush, QVBrushModel>(),
        brushTypeEntry<MVRoundBrush, QVRoundBrushModel>(),
        brushTypeEntry<MVEdgeAvoidingBrush, QVEdgeAvoidingBrushModel>(),
        brushTypeEntry<MVSingleTextureBrush, QVSingleTextureBrushModel>(),
        brushTypeEntry<MVMultiTextureBrush, QVMultiTextureBrushModel>(),
        brushTypeEntry<MVBristleBrush, QVBristleBrushModel>(),
        brushTypeEntry<QVEffectsBrush, QVEffectsBrushModel>(),
        brushTypeEntry<QVHistoryBrush, QVHistoryBrushModel>(),
        brushTypeEntry<QVResizingBrush, QVResizingBrushModel>(),
        brushTypeEntry<QVFadingBrush, QVFadingBrushModel>(),
        brushTypeEntry<QVStitchesBrush, QVStitchesBrushModel>(),
    };
    return table;
}

// The lookups that start from a type pass through here, so the range check stands in one place.
// The reference stays valid because the table is static and does not change.
const QVBrushTypeEntry& brushTypeEntryOf(const QVBrushType& type) {
    const auto& table = brushTypeTable();
    MVParameterAssert(type.value() < table.size(), "type");
    return table[type.value()];
}

}  // namespace

const pf::Class& QVBrushType::brushClass() const {
    return *brushTypeEntryOf(*this).brushClass;
}

// The generator is moved through to the brush's make; the caller's pointer is left empty if it was
// moved in.
std::shared_ptr<MVBrush> QVBrushType::brushForType(const QVBrushType& type, std::shared_ptr<MVRandom> random) {
    return brushTypeEntryOf(type).make(std::move(random));
}

const pf::Class& QVBrushType::modelClass() const {
    return *brushTypeEntryOf(*this).modelClass;
}

// Needs no generator, in contrast to brushForType, since the set-up that would use one does not
// run.
std::shared_ptr<MVBrush> QVBrushType::brushForCheckingValues(const QVBrushType& type) {
    return brushTypeEntryOf(type).makeForChecking();
}

std::shared_ptr<MVBrush> QVBrushType::createBrushWithRandom(std::shared_ptr<MVRandom> random) const {
    return brushForType(*this, std::move(random));
}

// Inverse of brushForType: the index found in the table is the type's value.
QVBrushType QVBrushType::typeOfBrush(const MVBrush& brush) {
    const auto& table = brushTypeTable();
    // The table's size serves as "not found", as no entry can have that index.
    std::size_t index = table.size();
    // Classes are compared by address, which relies on objectClass() returning the same object as
    // the kind's staticClass(). A subclass has its own address and does not match. No class is
    // listed twice, so at most one entry fits.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].brushClass == &brush.objectClass()) index = i;
    MVParameterAssert(index != table.size(), "index != NSNotFound");
    return QVBrushType(index);
}
