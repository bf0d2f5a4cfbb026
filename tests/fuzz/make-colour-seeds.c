/* Writes the seeds of colour_fuzzer into corpus/colour/: one profile of each
 * kind the conversion treats apart or refuses. Built against lcms2:
 *   cc make-colour-seeds.c -llcms2 -o /tmp/seeds && (cd corpus/colour && /tmp/seeds)
 * display-p3.icc is copied from tests/data/png-webp. */
#include <lcms2.h>
#include <stdio.h>

static int Save(cmsHPROFILE profile, const char* name) {
    const int ok = profile != NULL && cmsSaveProfileToFile(profile, name);
    if (profile != NULL)
        cmsCloseProfile(profile);
    if (!ok)
        fprintf(stderr, "could not write %s\n", name);
    return ok;
}

int main(void) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(NULL, 2.2);
    cmsUInt16Number table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (cmsUInt16Number)(i * i + i); /* a tabulated curve, not a formula */
    cmsToneCurve* tabulated = cmsBuildTabulatedToneCurve16(NULL, 256, table);
    cmsToneCurve* gammas[3] = {gamma, gamma, gamma};
    cmsToneCurve* tables[3] = {tabulated, tabulated, tabulated};
    int ok = 1;
    ok &= Save(cmsCreateGrayProfile(&d65, gamma), "grey-gamma22.icc");
    ok &= Save(cmsCreate_sRGBProfile(), "srgb-v4.icc");
    cmsHPROFILE v2 = cmsCreateRGBProfile(&d65, &adobe, tables);
    if (v2 != NULL)
        cmsSetProfileVersion(v2, 2.1);
    ok &= Save(v2, "rgb-v2-tabulated.icc");
    ok &= Save(cmsCreateRGBProfile(&d65, &adobe, gammas), "rgb-gamma22.icc");
    ok &= Save(cmsCreateLab4Profile(NULL), "lab-refused.icc");
    cmsFreeToneCurve(gamma);
    cmsFreeToneCurve(tabulated);
    return ok ? 0 : 1;
}
