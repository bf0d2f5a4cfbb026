/* Writes display-p3.icc: the Display P3 primaries with the sRGB transfer
 * curve and a D65 white, as lcms2 builds such a profile. */
#include <lcms2.h>

int main(void) {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0},
                                       {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(NULL, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p3 = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(NULL, 1);
    cmsMLUsetASCII(description, "en", "US", "Display P3 (test)");
    cmsWriteTag(p3, cmsSigProfileDescriptionTag, description);
    const int ok = cmsSaveProfileToFile(p3, "display-p3.icc");
    cmsMLUfree(description);
    cmsCloseProfile(p3);
    cmsFreeToneCurve(curve);
    return ok ? 0 : 1;
}
