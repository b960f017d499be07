/*
 * Builds ICC profile bytes for an RGB space from a white point, three primaries and a transfer
 * curve, and maps ITU-T H.273 code points onto such spaces. codedColours looks up primaries and
 * transfer in fixed tables and returns nothing for any code not listed. rgbProfile checks power
 * exponents, builds one lcms tone curve per channel through curveOf, asks lcms for a profile, and
 * serialises it, capped at MaxProfileBytes. Any failure along the way gives an empty array.
 */
#include "pictures/colour/rgbprofile.h"

#include "pictures/colour/profilelimits.h"

#include <lcms2.h>

namespace colour {

namespace {

// H.273 colour primaries.
constexpr int PrimariesBt709 = 1;
constexpr int PrimariesBt470Bg = 5;
constexpr int PrimariesSmpte170M = 6;
constexpr int PrimariesBt2020 = 9;
constexpr int PrimariesDciP3 = 11;
constexpr int PrimariesDisplayP3 = 12;

// H.273 transfer characteristics.
constexpr int TransferBt709 = 1;
constexpr int TransferGamma22 = 4;
constexpr int TransferGamma28 = 5;
constexpr int TransferSmpte170M = 6;
constexpr int TransferLinear = 8;
constexpr int TransferSrgb = 13;
constexpr int TransferBt2020TenBit = 14;
constexpr int TransferBt2020TwelveBit = 15;

// Each listed primaries set uses this white, except DCI-P3.
constexpr Chromaticity D65 {0.3127, 0.3290};

// Power exponents outside this range make rgbProfile return an empty array.
constexpr double MinGamma = 0.1;
constexpr double MaxGamma = 10.0;

// lcms's parametric curve 4: Y = ((aX + b)^g) above d, cX below it.
constexpr int ParametricWithToe = 4;

cmsToneCurve *curveOf(const Transfer &transfer, int channel)
{
    switch (transfer.kind) {
    case Transfer::Kind::Srgb: {
        // Parameters g, a, b, c, d: for X >= 0.04045, Y = ((X + 0.055) / 1.055)^2.4, and below it
        // Y = X / 12.92.
        const cmsFloat64Number p[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(nullptr, ParametricWithToe, p);
    }
    case Transfer::Kind::Bt709: {
        // The BT.709 decoding curve: exponent 1/0.45 (about 2.22) above X = 0.081, and X / 4.5
        // below it.
        const cmsFloat64Number p[] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        return cmsBuildParametricToneCurve(nullptr, ParametricWithToe, p);
    }
    case Transfer::Kind::Linear:
        return cmsBuildGamma(nullptr, 1.0);
    case Transfer::Kind::Power:
        break;
    }
    // Only Power reaches here; each channel takes its own exponent.
    return cmsBuildGamma(nullptr, transfer.gamma.at(std::size_t(channel)));
}

} // namespace

std::optional<CodedColours> codedColours(int primaries, int transfer)
{
    CodedColours coded;
    switch (primaries) {
    case PrimariesBt709:
        coded.primaries = {D65, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
        break;
    case PrimariesBt470Bg:
        coded.primaries = {D65, {0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}};
        break;
    case PrimariesSmpte170M:
        coded.primaries = {D65, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}};
        break;
    case PrimariesBt2020:
        coded.primaries = {D65, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
        break;
    case PrimariesDciP3:
        coded.primaries = {{0.314, 0.351}, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
        break;
    case PrimariesDisplayP3:
        coded.primaries = {D65, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
        break;
    default:
        return std::nullopt;
    }
    switch (transfer) {
    // Codes 1, 6, 14 and 15 all get the BT.709 curve.
    case TransferBt709:
    case TransferSmpte170M:
    case TransferBt2020TenBit:
    case TransferBt2020TwelveBit:
        coded.transfer.kind = Transfer::Kind::Bt709;
        break;
    case TransferGamma22:
        coded.transfer = {Transfer::Kind::Power, {2.2, 2.2, 2.2}};
        break;
    case TransferGamma28:
        coded.transfer = {Transfer::Kind::Power, {2.8, 2.8, 2.8}};
        break;
    case TransferLinear:
        coded.transfer.kind = Transfer::Kind::Linear;
        break;
    case TransferSrgb:
        coded.transfer.kind = Transfer::Kind::Srgb;
        break;
    default:
        return std::nullopt;
    }
    return coded;
}

QByteArray rgbProfile(const Primaries &primaries, const Transfer &transfer)
{
    // The test is negated so that a NaN exponent fails as well.
    if (transfer.kind == Transfer::Kind::Power) {
        for (const double g : transfer.gamma) {
            if (!(g >= MinGamma && g <= MaxGamma))
                return {};
        }
    }
    // Luminance is set to 1 because only the chromaticities place the white and primaries.
    const cmsCIExyY white {primaries.white.x, primaries.white.y, 1.0};
    const cmsCIExyYTRIPLE rgb {{primaries.red.x, primaries.red.y, 1.0},
                               {primaries.green.x, primaries.green.y, 1.0},
                               {primaries.blue.x, primaries.blue.y, 1.0}};
    std::array<cmsToneCurve *, 3> curves {};
    for (int c = 0; c < 3; ++c)
        curves.at(std::size_t(c)) = curveOf(transfer, c);
    cmsHPROFILE profile = nullptr;
    // A profile is made only when all three curves were built; each curve that was built is freed
    // either way.
    if (curves[0] && curves[1] && curves[2])
        profile = cmsCreateRGBProfile(&white, &rgb, curves.data());
    for (cmsToneCurve *curve : curves) {
        if (curve)
            cmsFreeToneCurve(curve);
    }
    if (!profile)
        return {};
    cmsUInt32Number size = 0;
    QByteArray icc;
    // The first call, with no buffer, asks lcms for the size; a profile over MaxProfileBytes is
    // dropped as a damaged one would be, and a failed second call leaves the array empty.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0
        && size <= cmsUInt32Number(MaxProfileBytes)) {
        icc.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, icc.data(), &size))
            icc.clear();
    }
    cmsCloseProfile(profile);
    return icc;
}

} // namespace colour
