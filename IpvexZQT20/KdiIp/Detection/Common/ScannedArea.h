// What the edge-scan engines share about their answer: the fields a caller may change at
// result time, and the answer given when detection fails or is not trusted (no slant, the
// scanned area less the margins). Templates over the engines' own option and answer records.
#pragma once

#include <algorithm>
#include <cstdint>

// The nominal paper and the margins, taken from the caller's option at result time.
template <class Option>
void TakeResultMargins(Option& mine, const Option& given) {
    mine.lPaperWidth = given.lPaperWidth;
    mine.lPaperLength = given.lPaperLength;
    mine.lBottomMargin = given.lBottomMargin;
    mine.lTopMargin = given.lTopMargin;
    mine.lLeftMargin = given.lLeftMargin;
    mine.lRightMargin = given.lRightMargin;
}

// Corners from the rectangle: left-bottom, right-bottom, right-top, left-top.
template <class Info>
void CornersFromRect(Info& info) {
    info.ptCorner[0] = {info.lLeft, info.lBottom};
    info.ptCorner[1] = {info.lRight, info.lBottom};
    info.ptCorner[2] = {info.lRight, info.lTop};
    info.ptCorner[3] = {info.lLeft, info.lTop};
}

// No slant; left and top the margins (at least 0), right the width less the right margin (a
// right margin wider than the page keeps the left margin's width off instead), bottom
// `lines`; corners from that rectangle.
template <class Info, class Option>
void ScannedAreaLessMargins(Info& info, const Option& margins, int32_t width, int32_t lines) {
    info.ulSize = sizeof(Info);
    info.vSlant = {1, 0};
    info.lLeft = std::max(0, margins.lLeftMargin);
    info.lTop = std::max(0, margins.lTopMargin);
    info.lRight = width - margins.lRightMargin;
    if (info.lRight < 0) info.lRight = width - info.lLeft;
    info.lBottom = lines;
    CornersFromRect(info);
}
