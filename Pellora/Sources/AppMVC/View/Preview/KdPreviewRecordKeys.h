// Page record keys the preview reads.
#pragma once

namespace KdPreviewRecordKeys {
inline constexpr const char* kName = "ImgInfo_NameKey";
inline constexpr const char* kWidth = "ImgInfo_WidthKey";
inline constexpr const char* kHeight = "ImgInfo_HeightKey";
inline constexpr const char* kBpp = "ImgInfo_bppKey";
inline constexpr const char* kRotate = "ImgInfo_RotateKey";
}  // namespace KdPreviewRecordKeys
