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
// The mask's geometry for the effect programs that compute the weight where they draw instead of
// reading the rendered mask, worked out by the processor so that a pixel does the least: the same
// shapes as above, rewritten. dualMaskPlacement places the distance the edge runs across: for the
// disc the correction that makes one unit the shorter side along both axes (xy) and the centre so
// corrected (zw), the distance being the length of their difference; for the line and the band its
// gradient per normalised coordinate (xy) and its value at the origin (z), signed across the line
// or taken whole either side of the band's middle. dualMaskRamp turns the distance into the
// smoothstep's argument, t = distance * x + y, the inversion folded in (1 - smoothstep(t) is
// smoothstep(1 - t)); the constant mask's weight is its y.
uniform highp vec4 dualMaskPlacement;
uniform highp vec2 dualMaskRamp;

// The weight at `texcoord`, in normalised coordinates of the output (which the mask covers whole).
highp float mvDualMaskWeightAt(highp vec2 texcoord) {
#if defined(MV_CONSTANT_MASK)
    return dualMaskRamp.y;
#else
#if defined(MV_RADIAL_MASK)
    highp float distance = length(texcoord * dualMaskPlacement.xy - dualMaskPlacement.zw);
#elif defined(MV_LINEAR_MASK)
    highp float distance = dot(texcoord, dualMaskPlacement.xy) + dualMaskPlacement.z;
#elif defined(MV_MIRROR_MASK)
    highp float distance = abs(dot(texcoord, dualMaskPlacement.xy) + dualMaskPlacement.z);
#else
#error MV_DUAL_MASK_IN_SHADER computes the one shape its define names
#endif
    highp float t = clamp(distance * dualMaskRamp.x + dualMaskRamp.y, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
#endif
}
#endif
