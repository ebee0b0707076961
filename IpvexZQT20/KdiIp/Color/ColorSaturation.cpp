/*
 * Dispatches the commands of the background-flattening call to a CColorSaturation engine. Create,
 * detect, paint and release share one engine through hHandle, in that order, while the all-in-one
 * command uses a temporary engine and leaves the handle alone.
 */
#include "Color/ColorSaturation.h"

#include <memory>
#include <new>

#include "Color/CColorSaturation.h"

namespace {

int32_t allInOne(tagKDIIMAGEINFO* image, tagCOLOR_SATURATION_INFO* info) {
    std::unique_ptr<CColorSaturation> engine(new (std::nothrow) CColorSaturation);
    if (!engine) return 8;
    if (int32_t rc = engine->Init(info)) return rc;
    if (int32_t rc = engine->DetectBackGround(image, info)) return rc;
    // Without a detected background there is nothing to paint, and the call still succeeds.
    if (engine->Detected()) return engine->PaintBackGround(image, info);
    return 0;
}

}  // namespace

int32_t ColorSaturation(tagKDIIMAGEINFO* image, tagCOLOR_SATURATION_INFO* info) {
    // The size is checked before any other field is read, since a shorter record may not contain
    // them.
    if (!info || info->dwSize < COLOR_SATURATION_INFO_SIZE) return 13;
    try {
        switch (info->lCommand) {
        case COLOR_SATURATION_CMD_CREATE: {
            // Overwriting an existing handle would lose the only pointer the record has to that
            // engine.
            if (info->hHandle) return 13;
            auto* engine = new (std::nothrow) CColorSaturation;
            if (!engine) return 8;
            engine->Init(info);
            info->hHandle = engine;
            return 0;
        }
        case COLOR_SATURATION_CMD_DETECT:
            if (!info->hHandle) return 13;
            return info->hHandle->DetectBackGround(image, info);
        case COLOR_SATURATION_CMD_PAINT:
            if (!info->hHandle) return 13;
            return info->hHandle->PaintBackGround(image, info);
        case COLOR_SATURATION_CMD_RELEASE:
            delete info->hHandle;
            // Clearing the handle makes a second release harmless and lets create run again.
            info->hHandle = nullptr;
            return 0;
        case COLOR_SATURATION_CMD_ALL:
            if (info->hHandle) return 13;
            return allInOne(image, info);
        default:
            return 0;
        }
    } catch (const std::bad_alloc&) {
        // The region's row lists could not grow: nothing has been painted yet.
        return 8;
    }
}
