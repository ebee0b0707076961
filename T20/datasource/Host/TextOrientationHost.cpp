// Hands the output framework's calls to the image library when the data source is loaded,
// so that the pipeline's text-direction step can detect text orientation, and takes them
// back before the data source is unloaded. The library has its own copies of the
// framework's records; they are converted here field by field.
#include "TextOrientationTable.h"
#include "pgkit2/pgkit2.h"

namespace {

using Kdi::Ipvex::tagPGKFUNCTIONS;
using Kdi::Ipvex::tagPGKIMAGEINFO;
using Kdi::Ipvex::tagPGKRECT;

PGK_PAGEINFO toFramework(const tagPGKIMAGEINFO& i) {
    PGK_PAGEINFO p{};
    p.pImage = i.pImage;
    p.lSync = i.lSync;
    p.lWidth = i.lWidth;
    p.lHeight = i.lHeight;
    p.lXResolution = i.lXResolution;
    p.lYResolution = i.lYResolution;
    p.lKind = i.lKind;
    p.lReserved1 = i.lReserved1;
    p.lReserved2 = i.lReserved2;
    return p;
}

// A null placement stays null: the framework then places the whole image.
int spmake(const tagPGKIMAGEINFO* page, const tagPGKRECT* rect) {
    if (!page) return PGKC_spmake(nullptr, nullptr);
    const PGK_PAGEINFO p = toFramework(*page);
    if (!rect) return PGKC_spmake(&p, nullptr);
    const PGK_RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return PGKC_spmake(&p, &r);
}

int spdetect(const tagPGKIMAGEINFO* image, int32_t* direction, double* angle) {
    if (!image) return PGKD_spdetect(nullptr, direction, angle);
    const PGK_PAGEINFO p = toFramework(*image);
    return PGKD_spdetect(&p, direction, angle);
}

struct TextOrientationRegistration {
    TextOrientationRegistration() {
        const tagPGKFUNCTIONS table{sizeof(tagPGKFUNCTIONS), PGKC_changepath, PGKC_exmodeset,
                                    PGKC_exopen,             PGKC_submodeset, spmake,
                                    PGKC_getFileSize,        PGKC_exclose,    spdetect};
        IpvexSetPgkFunctions(&table);
    }
    // The table points into this module.
    ~TextOrientationRegistration() { IpvexSetPgkFunctions(nullptr); }
};
const TextOrientationRegistration sRegistration;

}  // namespace
