/*
 * Maps an image record onto the engines' set record, deriving bits per pixel and the line stride
 * from the sample layout.
 */
#include "Detection/Common/ImageConvert.h"

void Convert_KDIIMAGEINFOtoIMGSET(const tagKDIIMAGEINFO* image, CImg::tagIMGSET& set) {
    if (!image) return;
    set.buffer = image->lpImage;
    set.width = image->lWidth;
    set.height = image->lHeight;
    set.sync = image->lSync;
    set.xdpi = image->lXResolution;
    set.ydpi = image->lYResolution;
    set.bpp = image->lBps * image->lSpp;
    if (image->dwRGBOrder == KDI_LINE_ORDER) {
        set.pixelorder = 1;
        // With three samples and an lSync of 1000, the stride becomes 3000.
        set.sync = image->lSync * image->lSpp;
    } else {
        set.pixelorder = 0;
    }
}
