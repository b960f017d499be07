/*
 * Decides whether an ICC profile is sRGB in effect by comparing it with lcms's built-in sRGB
 * profile. The profile must be an RGB matrix-and-curves profile with an XYZ connection space and
 * no lookup tables. After that, each channel's colorant must lie within ColorantTolerance of
 * sRGB's, and its curve within CurveTolerance at every sample.
 */
#include "pictures/colour/srgbprofile.h"

#include "pictures/colour/profilebudget.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>

namespace colour {

namespace {

// Colorants in XYZ (D50): sRGB's as written by different makers differ in
// the fourth decimal.
constexpr double ColorantTolerance = 0.002;
// Curves: within half an 8-bit step everywhere.
constexpr double CurveTolerance = 0.5 / 255.0;
// 256 evenly spaced inputs from 0 to 1 inclusive, one for each 8-bit value.
constexpr int CurveSamples = 256;

struct ProfileCloser
{
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Indexed together with Curves: the c-th colorant and the c-th curve belong to the same channel.
constexpr std::array<cmsTagSignature, 3> Colorants = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                                      cmsSigBlueColorantTag};
constexpr std::array<cmsTagSignature, 3> Curves = {cmsSigRedTRCTag, cmsSigGreenTRCTag,
                                                   cmsSigBlueTRCTag};
// Tables that lcms would take in place of the matrix and curves.
constexpr std::array<cmsTagSignature, 7> Tables = {
        cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag,
        cmsSigDToB1Tag, cmsSigDToB2Tag, cmsSigDToB3Tag};

// Each XYZ component is compared on its own; for example, X of 0.4361 against 0.4360 passes, while
// 0.4390 does not.
bool near(const cmsCIEXYZ &a, const cmsCIEXYZ &b)
{
    return std::abs(a.X - b.X) <= ColorantTolerance && std::abs(a.Y - b.Y) <= ColorantTolerance
           && std::abs(a.Z - b.Z) <= ColorantTolerance;
}

bool near(const cmsToneCurve *a, const cmsToneCurve *b)
{
    for (int i = 0; i < CurveSamples; ++i) {
        // i = 255 gives x = 1.0 exactly, so both ends of the curve are checked.
        const float x = float(i) / float(CurveSamples - 1);
        if (std::abs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > CurveTolerance)
            return false;
    }
    return true;
}

} // namespace

bool describesSrgb(const QByteArray &icc)
{
    if (icc.isEmpty() || profileShape(icc) != ProfileShape::Fits)
        return false;
    const ProfilePtr profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData
        || cmsGetPCS(profile.get()) != cmsSigXYZData)
        return false;
    // lcms would use any AToB or DToB table in place of the matrix and curves, so a match on those
    // alone would prove nothing.
    for (const cmsTagSignature table : Tables) {
        if (cmsIsTag(profile.get(), table))
            return false;
    }
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    for (std::size_t c = 0; c < Colorants.size(); ++c) {
        const auto *mine = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile.get(), Colorants[c]));
        const auto *want = static_cast<const cmsCIEXYZ *>(cmsReadTag(srgb.get(), Colorants[c]));
        // A tag missing from either profile fails the test instead of being taken as a match.
        if (!mine || !want || !near(*mine, *want))
            return false;
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile.get(), Curves[c]));
        const auto *wanted = static_cast<const cmsToneCurve *>(cmsReadTag(srgb.get(), Curves[c]));
        if (!curve || !wanted || !near(curve, wanted))
            return false;
    }
    return true;
}

} // namespace colour
