/*
 * Checks the image classes behind the detection engines on tiny images whose bytes can be worked
 * out by hand. Images come either from CImg::Create, which allocates and copies, or from
 * CImg::Set, which views the caller's memory, and are then used through the common CImg interface.
 * Much of the rest depends on two rules pinned here: how a pixel value maps to bytes in binary,
 * gray, interleaved and planar layout, and that channel 1 alone decides when colour is reduced to
 * gray or black. Conversions and cut-outs return new images, or null when refused, and are held in
 * owning pointers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Detection/Image/CBinaryImg.h"
#include "Detection/Image/CColorImg.h"
#include "Detection/Image/CColorImg2.h"
#include "Detection/Image/CGrayImg.h"

namespace {

using Img = std::unique_ptr<CImg>;

// The stride comes last here although it stands before the resolution in the record. Left at 0, it
// makes Create work out the stride itself; Set needs a real one.
CImg::tagIMGSET set(int w, int h, int bpp, int order = 0, uint8_t* buf = nullptr, int sync = 0) {
    return CImg::tagIMGSET{buf, w, h, sync, 300, 300, bpp, order};
}

TEST(DetectionImage, CreateChoosesKindAndStride) {
    struct Row { int bpp, order, width, sync; bool binary, gray, color, planar; } rows[] = {
        {1, 0, 10, 2, true, false, false, false},
        {8, 0, 10, 10, false, true, false, false},
        {24, 0, 10, 30, false, false, true, false},
        {24, 1, 10, 30, false, false, true, true},
    };
    // Ten binary pixels need two bytes, and the other rows are packed at 10 and 30 bytes without
    // padding to four. The planar image passes both colour casts because its class derives from
    // the interleaved one, so code that tells them apart must ask for the planar class.
    for (const auto& r : rows) {
        auto s = set(r.width, 3, r.bpp, r.order);
        Img img(CImg::Create(s));
        ASSERT_TRUE(img) << r.bpp;
        EXPECT_EQ(img->sync(), r.sync) << r.bpp;
        EXPECT_EQ(dynamic_cast<CBinaryImg*>(img.get()) != nullptr, r.binary);
        EXPECT_EQ(dynamic_cast<CGrayImg*>(img.get()) != nullptr, r.gray);
        EXPECT_EQ(dynamic_cast<CColorImg*>(img.get()) != nullptr, r.color);
        EXPECT_EQ(dynamic_cast<CColorImg2*>(img.get()) != nullptr, r.planar);
        EXPECT_TRUE(img->ownsBuffer());
    }
    auto bad = set(10, 3, 16);
    EXPECT_EQ(CImg::Create(bad), nullptr);
    EXPECT_EQ(CImg::Set(bad), nullptr);
}

TEST(DetectionImage, CreateCopiesTheRecordBuffer) {
    uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    auto s = set(3, 2, 8, 0, src);
    Img img(CImg::Create(s));
    ASSERT_TRUE(img);
    EXPECT_NE(img->img(), src);
    // Byte 4 is pixel (1, 1) at a stride of 3. Changing it in the source afterwards must not reach
    // the image.
    src[4] = 99;
    EXPECT_EQ(img->get(1, 1), 5u);
}

TEST(DetectionImage, SetViewsAndNeverFreesTheCallersBuffer) {
    std::vector<uint8_t> buf(12, 7);
    // A view can neither allocate memory nor guess the layout, so a missing buffer or stride gives
    // null; Create accepts both.
    auto noBuf = set(4, 3, 8, 0, nullptr, 4);
    EXPECT_EQ(CImg::Set(noBuf), nullptr);
    auto noSync = set(4, 3, 8, 0, buf.data(), 0);
    EXPECT_EQ(CImg::Set(noSync), nullptr);
    auto s = set(4, 3, 8, 0, buf.data(), 4);
    {
        Img img(CImg::Set(s));
        ASSERT_TRUE(img);
        EXPECT_FALSE(img->ownsBuffer());
        img->put(1, 2, 200);
        std::vector<uint8_t> other(12, 1);
        img->change_pImg(other.data());
        EXPECT_EQ(img->get(0, 0), 1u);
        // The view goes back to buf before the block ends, because the other buffer is destroyed
        // before the image that points to it.
        img->change_pImg(buf.data());
    }
    // Pixel (1, 2) is byte 2 * 4 + 1 = 9: the write went straight into the caller's memory.
    EXPECT_EQ(buf[9], 200);  // still readable after the view is gone
    Img owning(CImg::Create(s));
    uint8_t* before = owning->img();
    // An image that owns its buffer ignores the exchange; taking the new pointer would lose its
    // own allocation and later free memory it does not own.
    owning->change_pImg(buf.data());
    EXPECT_EQ(owning->img(), before);
}

TEST(DetectionImage, PixelAccessPerKind) {
    auto sb = set(10, 2, 1);
    Img b(CImg::Create(sb));
    b->put(0, 0, 1);
    EXPECT_EQ(b->img()[0], 0x80);
    EXPECT_EQ(b->get(0, 0), 1u);
    b->put(9, 1, 5);
    EXPECT_EQ(b->img()[3], 0x40);
    b->put(9, 1, 0);
    EXPECT_EQ(b->img()[3], 0x00);
    b->put(10, 0, 1);  // outside: ignored
    b->put(-1, 0, 1);
    EXPECT_EQ(b->get(10, 0), 0u);
    // In a binary image a set bit is black, even with a threshold of 0, which no gray value could
    // be below.
    EXPECT_EQ(b->black(0, 0, 0), 1);

    auto sc = set(2, 1, 24);
    Img c(CImg::Create(sc));
    // Channel 0 is in the lowest byte of the value and comes first in memory. Channels 0 and 2 are
    // bright at 200, so only the 50 in channel 1 can make the pixel dark.
    c->put(1, 0, 200 | (50 << 8) | (200u << 16));
    EXPECT_EQ(c->img()[3], 200);
    EXPECT_EQ(c->img()[4], 50);
    EXPECT_EQ(c->black(1, 0, 128), 1);  // channel 1 decides
    EXPECT_EQ(c->black(0, 5, 128), 1);  // outside reads 0, which is dark

    auto sp = set(10, 1, 24, 1);
    Img p(CImg::Create(sp));
    p->put(2, 0, 0x030201);
    EXPECT_EQ(p->img()[2], 1);
    // A planar line holds its three channels one after another, ten bytes each, so column 2 is
    // found at offsets 2, 12 and 22.
    EXPECT_EQ(p->img()[12], 2);
    EXPECT_EQ(p->img()[22], 3);
    EXPECT_EQ(p->get(2, 0), 0x030201u);
    EXPECT_EQ(p->black(2, 0, 3), 1);

    auto sg = set(3, 1, 8);
    Img g(CImg::Create(sg));
    g->put(2, 0, 0x1234);
    EXPECT_EQ(g->get(2, 0), 0x34u);
    // A gray value keeps the low byte only, and black means strictly below the threshold: 0x34 is
    // black against 0x35 but not against itself.
    EXPECT_EQ(g->black(2, 0, 0x35), 1);
    EXPECT_EQ(g->black(2, 0, 0x34), 0);
}

TEST(DetectionImage, Conversions) {
    auto sb = set(8, 1, 1);
    Img b(CImg::Create(sb));
    // Not every pair of kinds can be converted: binary to gray or colour and gray to binary give
    // null, so callers must check the result. Binary to binary gives a copy with its own buffer.
    EXPECT_EQ(Img(b->gray()), nullptr);
    EXPECT_EQ(Img(b->color()), nullptr);
    Img bb(b->binary(0));
    ASSERT_TRUE(bb);
    EXPECT_NE(bb->img(), b->img());

    auto sg = set(2, 1, 8);
    Img g(CImg::Create(sg));
    g->put(0, 0, 10);
    g->put(1, 0, 250);
    EXPECT_EQ(Img(g->binary(128)), nullptr);
    Img gc(g->color());
    ASSERT_TRUE(gc);
    EXPECT_EQ(gc->bpp(), 24);
    EXPECT_EQ(gc->get(1, 0), 0xFAFAFAu);

    auto sc = set(2, 1, 24);
    Img c(CImg::Create(sc));
    // Channel 1 is 0x10 here and 0xF0 in the next pixel. An average of the first would be 0xAF and
    // fall on the bright side of 128, so the expected 1 proves that the other channels are not
    // used.
    c->put(0, 0, 0xFF10FF);
    c->put(1, 0, 0x00F000);
    Img cb(c->binary(128));
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->get(0, 0), 1u);
    EXPECT_EQ(cb->get(1, 0), 0u);
    Img cg(c->gray());
    EXPECT_EQ(cg->get(0, 0), 0x10u);
    EXPECT_EQ(cg->get(1, 0), 0xF0u);

    auto sp = set(2, 1, 24, 1);
    Img p(CImg::Create(sp));
    p->put(1, 0, 0x332211);
    Img pc(p->color());
    ASSERT_TRUE(pc);
    // color() turns planar data into interleaved data, with the three channels of pixel 1 side by
    // side in bytes 3 to 5.
    EXPECT_EQ(dynamic_cast<CColorImg2*>(pc.get()), nullptr);
    EXPECT_EQ(pc->img()[3], 0x11);
    EXPECT_EQ(pc->img()[4], 0x22);
    EXPECT_EQ(pc->img()[5], 0x33);
    // A copy of a planar image stays planar.
    Img pclone(p->clone());
    EXPECT_EQ(pclone->get(1, 0), 0x332211u);
}

TEST(DetectionImage, CutoutRegions) {
    auto sb = set(16, 8, 1);
    Img b(CImg::Create(sb));
    b->put(1, 1, 1);
    b->put(9, 6, 1);
    Img cut(b->cutout(5, 5, 4, 4));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width(), 4);
    EXPECT_EQ(cut->height(), 4);
    EXPECT_EQ(cut->sync(), 2);
    EXPECT_EQ(cut->get(1, 1), 1u);  // the top-left region, not the one at (5, 5)

    auto sg = set(6, 6, 8);
    Img g(CImg::Create(sg));
    g->put(3, 4, 77);
    Img gcut(g->cutout(2, 3, 3, 2));
    ASSERT_TRUE(gcut);
    // Source pixel (3, 4) less the origin (2, 3) is (1, 1).
    EXPECT_EQ(gcut->get(1, 1), 77u);
    // Three columns from column 4 would reach column 6 of an image that ends at 5. Such a region
    // is refused and not clipped.
    EXPECT_EQ(Img(g->cutout(4, 4, 3, 3)), nullptr);
}

TEST(DetectionImage, ReversAndPast) {
    auto sg = set(2, 1, 8);
    Img g(CImg::Create(sg));
    g->put(0, 0, 10);
    g->revers();
    // The value becomes 255 - v: 10 gives 245, and the pixel never written gives 255 because a new
    // image starts at 0.
    EXPECT_EQ(g->get(0, 0), 245u);
    EXPECT_EQ(g->get(1, 0), 255u);
    auto sb = set(8, 1, 1);
    Img b(CImg::Create(sb));
    b->revers();
    EXPECT_EQ(b->img()[0], 0);
    // Pasting needs two images of the same kind; a binary source into a gray image gives an error
    // code.
    EXPECT_EQ(g->past(0, 0, b.get()), static_cast<int32_t>(0x80000001u));
}

TEST(DetectionImage, AddAppendsUntilFullButCountsEveryLine) {
    auto sg = set(3, 4, 8);
    Img dst(CImg::Create(sg));
    auto sc = set(2, 3, 24);
    Img part(CImg::Create(sc));
    // The values go into channel 1 because the gray target takes that channel when the colour part
    // is added.
    for (int y = 0; y < 3; ++y) part->put(0, y, uint32_t(10 + y) << 8);
    dst->add(part.get());
    EXPECT_EQ(dst->linesAdded(), 3);
    EXPECT_EQ(dst->get(0, 2), 12u);
    dst->add(part.get());
    EXPECT_EQ(dst->linesAdded(), 6);
    EXPECT_EQ(dst->get(0, 3), 10u);  // only one more line fit
    dst->add(part.get());
    EXPECT_EQ(dst->linesAdded(), 9);  // nothing fits, still counted

    auto scol = set(2, 2, 24);
    Img cdst(CImg::Create(scol));
    auto sgray = set(2, 1, 8);
    Img gsrc(CImg::Create(sgray));
    gsrc->put(1, 0, 9);
    cdst->add(gsrc.get());
    // In the other direction the gray value is repeated in all three channels.
    EXPECT_EQ(cdst->get(1, 0), 0x090909u);
}

TEST(DetectionImage, RectFindsTheDarkExtent) {
    auto sg = set(10, 10, 8);
    std::vector<uint8_t> white(100, 255);
    sg.buffer = white.data();
    Img g(CImg::Create(sg));
    // Four dark pixels, each the extreme on one side only, so no result can be right by
    // coincidence.
    g->put(3, 2, 0);
    g->put(7, 4, 0);
    g->put(2, 6, 0);
    g->put(5, 8, 0);
    int32_t rc[4] = {-9, -9, -9, -9};
    tagEDGEPOINT pts[4] = {};
    EXPECT_EQ(g->rect(rc, pts), 0);
    // The order is left, bottom, right, top, and the points follow the same order. The starting
    // values of -9 show that every entry is written.
    EXPECT_EQ(rc[0], 2);
    EXPECT_EQ(rc[1], 8);
    EXPECT_EQ(rc[2], 7);
    EXPECT_EQ(rc[3], 2);
    EXPECT_EQ(pts[0], (tagEDGEPOINT{2, 6}));
    EXPECT_EQ(pts[1], (tagEDGEPOINT{5, 8}));
    EXPECT_EQ(pts[2], (tagEDGEPOINT{7, 4}));
    EXPECT_EQ(pts[3], (tagEDGEPOINT{3, 2}));
}

TEST(DetectionImage, ReviseResolutionSamplesTheFinerAxis) {
    auto sg = set(8, 2, 8);
    sg.xdpi = 400;
    sg.ydpi = 200;
    Img g(CImg::Create(sg));
    for (int x = 0; x < 8; ++x) g->put(x, 1, uint32_t(x * 10));
    Img r(g->rivise_resolution());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), 4);
    EXPECT_EQ(r->xdpi(), 200);
    // The finer axis is thinned to the coarser one: 8 columns at 400 dpi become 4 at 200, and new
    // column 3 is old column 6, value 60, taken as it is and not averaged.
    EXPECT_EQ(r->get(3, 1), 60u);

    auto sy = set(2, 9, 8);
    sy.ydpi = 600;
    Img t(CImg::Create(sy));
    for (int y = 0; y < 9; ++y) t->put(0, y, uint32_t(y));
    Img tr(t->rivise_resolution());
    // 9 lines * 300 / 600 = 4.5 is cut to 4, so the odd last line is dropped.
    EXPECT_EQ(tr->height(), 4);
    EXPECT_EQ(tr->get(0, 3), 6u);

    auto same = set(2, 2, 8);
    Img s(CImg::Create(same));
    // With equal resolutions an image of the same size still comes back, not null.
    Img sr(s->rivise_resolution());
    EXPECT_EQ(sr->width(), 2);
}

}  // namespace
