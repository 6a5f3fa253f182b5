/*
 * Holds four tone curves as dictionaries, converts each one to and from JSON, and refuses sets
 * that cannot be interpolated. Checking is split in two: the JSON reader rejects only what cannot
 * become a number-to-number dictionary, while didLoad applies the interpolator's own rules to the
 * finished object. The constructor does neither, so code that builds an object directly has to ask
 * validationStatus itself.
 */
#include "app/features/tone/adjust/QVCurvesControlPoints.h"

#include <charconv>
#include <string>
#include <system_error>

#include "app/features/tone/adjust/QVCurvesInterpolator.h"
#include "app/foundation/localization/QVError.h"

namespace {

// The shortest decimal string that reads back as the same number.
std::string qvCurvesKeyString(const pf::Value& key) {
    // Integers bypass the floating-point path, so key 1 is written as "1", while a key of 0.25
    // goes through to_chars and becomes "0.25".
    if (key.isInteger()) return std::to_string(key.intValue());
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, key.doubleValue());
    return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

pf::Result<pf::Value> qvCurvesFromJSON(const pf::Value& json) {
    const pf::Dictionary* members = json.asDictionary();
    if (!members) return qv_errorWithCode(QVErrorCodeInvalidData, "A tone curve is not a JSON object");
    pf::Dictionary points;
    for (const auto& [name, y] : *members) {
        const std::string* text = name.asString();
        double x = 0;
        const auto parsed = text ? std::from_chars(text->data(), text->data() + text->size(), x)
                                 : std::from_chars_result{nullptr, std::errc::invalid_argument};
        // The parse must use up the whole name, so "0.5x" is refused, and so is a name with a
        // leading space. "inf" and "nan" do parse; the finite-number check in validationStatus
        // refuses them later.
        if (!text || parsed.ec != std::errc() || parsed.ptr != text->data() + text->size())
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "Tone curve point name " + name.description() + " is not a number");
        if (!y.isNumber())
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "Tone curve point " + *text + " has no number: " + y.description());
        // Different names can mean one number: "0.5" and "0.50" both parse to 0.5, and without
        // this test one point would silently be lost.
        if (points.contains(pf::Value(x)))
            return qv_errorWithCode(QVErrorCodeInvalidData, "Tone curve point " + *text + " is given twice");
        points.set(pf::Value(x), y);
    }
    return pf::Value(std::move(points));
}

pf::Result<pf::Value> qvCurvesToJSON(const pf::Value& value) {
    const pf::Dictionary* points = value.asDictionary();
    if (!points) return qv_errorWithCode(QVErrorCodeInvalidData, "A tone curve is not a dictionary");
    pf::Dictionary members;
    for (const auto& [x, y] : *points) {
        if (!x.isNumber() || !y.isNumber())
            return qv_errorWithCode(QVErrorCodeInvalidData, "Tone curve point " + x.description() + ": " +
                                                                y.description() + " is not a pair of numbers");
        members.set(pf::Value(qvCurvesKeyString(x)), y);
    }
    return pf::Value(std::move(members));
}

}  // namespace

// All four parameters share one type and grey comes last, while validationStatus lists it first,
// so swapped arguments would compile unnoticed.
QVCurvesControlPoints::QVCurvesControlPoints(pf::Dictionary red, pf::Dictionary green, pf::Dictionary blue,
                                             pf::Dictionary grey) {
    setRedControlPoints(std::move(red));
    setGreenControlPoints(std::move(green));
    setBlueControlPoints(std::move(blue));
    setGreyControlPoints(std::move(grey));
}

pf::Status QVCurvesControlPoints::validationStatus() const {
    const struct {
        const char* name;
        const pf::Dictionary& points;
    } curves[] = {{"grey", greyControlPoints()},
                  {"red", redControlPoints()},
                  {"green", greenControlPoints()},
                  {"blue", blueControlPoints()}};
    // The interpolator sees one dictionary at a time and cannot tell which curve it belongs to, so
    // the name is put in front of its message here.
    for (const auto& curve : curves)
        if (auto status = QVCurvesInterpolator::validationStatus(curve.points); !status)
            return qv_errorWithCode(QVErrorCodeInvalidData, std::string("The ") + curve.name + " tone curve: " +
                                                                qv_errorCauseDescription(status.error()));
    return {};
}

pf::Status QVCurvesControlPoints::didLoad() {
    return validationStatus();
}

const std::shared_ptr<const pf::ValueTransformer>& QVCurvesControlPoints::controlPointsTransform() {
    // Built on the first call and shared by later ones; C++ makes the initialization of a local
    // static thread-safe.
    static const std::shared_ptr<const pf::ValueTransformer> transform =
        pf::ValueTransformer::make(qvCurvesFromJSON, qvCurvesToJSON);
    return transform;
}

void QVCurvesControlPoints::describe(pf::ClassDescription<QVCurvesControlPoints>& d) {
    // These are plain strings, so renaming a property means changing its entry here as well; the
    // compiler will not point it out.
    for (const char* curve : {"greyControlPoints", "redControlPoints", "greenControlPoints", "blueControlPoints"})
        d.jsonTransformer(curve, controlPointsTransform());
}
