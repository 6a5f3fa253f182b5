/*
 * Reads and writes the three parts of a brush item by giving each property a transformer between a
 * JSON object and a model. describe binds the transformers to the properties by name, and
 * registerClasses enters the classes involved in the registry.
 */
#include "app/features/brushes/models/QVBrushWrapperModel.h"

#include "platform/runtime/JsonModelAdapter.h"

void QVBrushWrapperModel::describe(pf::ClassDescription<QVBrushWrapperModel>& d) {
    // The names must match the properties declared in the header and the entries of
    // serializableKeyPaths; a renamed property has to change in all three places.
    d.jsonTransformer("brushModel", brushModelJSONTransformer());
    d.jsonTransformer("brushAdjustWrapperModel", brushAdjustWrapperModelJSONTransformer());
    d.jsonTransformer("brushOverlayModel", brushOverlayModelJSONTransformer());
}

MVTransformers::Transformer QVBrushWrapperModel::brushModelJSONTransformer() {
    // Names the base brush model class, although the model read may be of a subclass chosen by its
    // "brushType".
    return pf::JsonModelAdapter::dictionaryTransformer(QVBrushModel::staticClass());
}

MVTransformers::Transformer QVBrushWrapperModel::brushAdjustWrapperModelJSONTransformer() {
    return pf::JsonModelAdapter::dictionaryTransformer(QVBrushParameterAdjustWrapperModel::staticClass());
}

MVTransformers::Transformer QVBrushWrapperModel::brushOverlayModelJSONTransformer() {
    return pf::JsonModelAdapter::dictionaryTransformer(QVBrushOverlayModel::staticClass());
}

const MVKeySet& QVBrushWrapperModel::serializableKeyPaths() {
    static const MVKeySet keys = {"brushModel", "brushAdjustWrapperModel", "brushOverlayModel"};
    return keys;
}

void QVBrushWrapperModel::registerClasses() {
    // Brush and overlay models come with classes of their own, so their registration is left to
    // them; the wrapper and the adjust wrapper are entered directly below.
    QVBrushModel::registerClasses();
    QVBrushOverlayModel::registerClasses();
    pf::registerClasses<QVBrushWrapperModel, QVBrushParameterAdjustWrapperModel>();
}
