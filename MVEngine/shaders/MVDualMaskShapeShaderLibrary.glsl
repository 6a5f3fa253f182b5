// The dual mask's weight at an offset from its centre, shared by the program that renders the mask
// into its texture and by the effect programs that compute it where they draw. The offset, the
// extent and the softness are in shorter sides of the mask; the normal is perpendicular to the
// edge of the linear and mirror shapes.
//
// MV_RADIAL_MASK, MV_LINEAR_MASK, MV_MIRROR_MASK or MV_CONSTANT_MASK compile in the one shape
// drawn: a renderer that runs every branch of the chain for every pixel then computes that shape
// alone. Without them the chain draws the shape of `type` (0 radial, 1 linear, 2 mirror, 3 and
// above constant).
precision highp float;

highp float mvDualMaskShape(highp float type, highp vec2 offset, highp vec2 normal, highp float extent,
                            highp float softness) {
#if defined(MV_RADIAL_MASK)
    return 1.0 - smoothstep(extent - softness, extent + softness, length(offset));
#elif defined(MV_LINEAR_MASK)
    return smoothstep(-softness, softness, dot(offset, normal));
#elif defined(MV_MIRROR_MASK)
    return 1.0 - smoothstep(extent - softness, extent + softness, abs(dot(offset, normal)));
#elif defined(MV_CONSTANT_MASK)
    return 1.0;
#else
    if (type == 0.0) return 1.0 - smoothstep(extent - softness, extent + softness, length(offset));
    if (type == 1.0) return smoothstep(-softness, softness, dot(offset, normal));
    if (type == 2.0) return 1.0 - smoothstep(extent - softness, extent + softness, abs(dot(offset, normal)));
    return 1.0;
#endif
}

#ifdef MV_DUAL_MASK_IN_SHADER
// The mask's own geometry, for the effect programs that compute the weight instead of reading the
// rendered mask: the centre in normalised coordinates, the correction that makes one unit the
// shorter side along both axes, the normal, then extent, softness and 1 for an inverted mask.
uniform highp vec2 dualMaskCenter;
uniform highp vec2 dualMaskAspect;
uniform highp vec2 dualMaskNormal;
uniform highp vec3 dualMaskExtentSoftnessInvert;

// The weight at `texcoord`, in normalised coordinates of the output (which the mask covers whole).
highp float mvDualMaskWeightAt(highp vec2 texcoord) {
    highp float weight = mvDualMaskShape(3.0, (texcoord - dualMaskCenter) * dualMaskAspect, dualMaskNormal,
                                         dualMaskExtentSoftnessInvert.x, dualMaskExtentSoftnessInvert.y);
    return mix(weight, 1.0 - weight, dualMaskExtentSoftnessInvert.z);
}
#endif
