// Fills, puts, copies and display selection, read back through the packed
// pixel read-out.
#include <cstring>

#include "imaging_fixture.h"

namespace imaging_test {
namespace {

using PixelsTest = ImagingTest;

// Views packed bytes as 16-bit samples in the machine's own byte order. Copying avoids reading the
// byte vector through a pointer of another type.
std::vector<uint16_t> samples16(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), values.size() * 2);
  return values;
}

TEST_F(PixelsTest, FillSetsEverySampleClamped) {
  struct Case {
    // A reference suffices because the shapes are namespace-scope constants that outlive the
    // table.
    const BufferShape& shape;
    double value;
    uint16_t expected;
  };
  // Values are rounded to the nearest integer (12.6 gives 13) and limited to the sample's range:
  // 300 gives 255 in 8 bits, while 1024 fits in 16 bits and 70000 ends at 65535.
  const Case kCases[] = {
      {kMono8, 255.0, 255}, {kMono8, 300.0, 255},    {kMono8, -5.0, 0},         {kMono8, 12.6, 13},
      {kRgb24, 77.0, 77},   {kMono16, 1024.0, 1024}, {kMono16, 70000.0, 65535}, {kBayer8, 255.0, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.shape.name << " " << c.value);
    const int32_t id = allocate(c.shape);
    ImgFillBuffer(id, c.value);
    const std::vector<uint8_t> bytes = pixels(id);
    // A 16-bit fill has to be counted by sample: 1024 is stored as the bytes 0 and 4, so no single
    // byte value would match throughout.
    if (c.shape.bits == 16) {
      const std::vector<uint16_t> values = samples16(bytes);
      EXPECT_EQ(std::count(values.begin(), values.end(), c.expected), std::ptrdiff_t(values.size()));
    } else {
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.expected), std::ptrdiff_t(bytes.size()));
    }
    const IsimBufferInfo buffer = info(id);
    EXPECT_EQ(buffer.fillCount, 1u);
    // The recorded value is the one passed in, before rounding and clamping, and a fill does not
    // count as a write.
    EXPECT_EQ(buffer.lastFill, c.value);
    EXPECT_EQ(buffer.writeCount, 0u);
  }
}

TEST_F(PixelsTest, PutWritesWholeFramesOfEachOneBandShape) {
  // The 3-band shape is left out because the 2-D put reads it as planar data, which would not read
  // back as the same bytes.
  for (const BufferShape& shape : {kMono8, kMono16, kBayer8}) {
    SCOPED_TRACE(shape.name);
    const int32_t id = allocate(shape);
    // With seed 3 the frame starts 3, 4, 5, so it differs from the zeroed buffer from the first
    // byte on.
    const std::vector<uint8_t> frame = pattern(size_t(IsimBufferBytes(id)), 3);
    ImgPut2d(id, 0, 0, shape.width, shape.height, frame.data());
    EXPECT_EQ(pixels(id), frame);
    EXPECT_EQ(info(id).writeCount, 1u);
  }
}

TEST_F(PixelsTest, PutClipsABlockToTheBuffer) {
  // 4 x 3 16-bit buffer; blocks overhanging each side keep their own offsets.
  const int32_t id = allocate(kMono16, 4, 3);
  const std::vector<uint16_t> block = {100, 101, 102, 200, 201, 202, 300, 301, 302};  // 3 x 3
  // A sample's place in the block is the buffer position minus the offset. At (2, 1) only columns
  // 2 and 3 of rows 1 and 2 exist, so 100, 101, 200 and 201 land; at (-2, -2) only the block's
  // last sample, 302, reaches (0, 0).
  ImgPut2d(id, 2, 1, 3, 3, block.data());
  ImgPut2d(id, -2, -2, 3, 3, block.data());
  const std::vector<uint16_t> expected = {302, 0, 0,   0,    // row 0: bottom-right corner of the block
                                          0,   0, 100, 101,  // row 1: top-left 2 x 2 of the block
                                          0,   0, 200, 201};
  EXPECT_EQ(samples16(pixels(id)), expected);
  // Both blocks miss by the smallest step: x = 4 is the first column past the width, and three
  // rows from y = -3 end at row -1.
  ImgPut2d(id, 4, 0, 3, 3, block.data());
  ImgPut2d(id, 0, -3, 3, 3, block.data());
  EXPECT_EQ(samples16(pixels(id)), expected) << "blocks wholly outside write nothing";
}

TEST_F(PixelsTest, ColourPutDeinterleavesPackedPixels) {
  const int32_t id = allocate(kRgb24);
  const std::vector<uint8_t> frame = pattern(size_t(IsimBufferBytes(id)), 5);
  ImgPutColor2d(id, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, kRgb24.width, kRgb24.height,
                frame.data());
  // The read-out packs the bands together again, so a correct split into bands returns the very
  // bytes that were put.
  EXPECT_EQ(pixels(id), frame);
  EXPECT_EQ(info(id).writeCount, 1u);

  // The planar put of a 3-band buffer takes each band's block in turn.
  const int32_t planar = allocate(kRgb24, 2, 1);
  // Two samples for each band in turn: 1, 2 then 10, 20 then 100, 200. Pixel 0 takes the first of
  // each pair and reads back as 1, 10, 100.
  const uint8_t bands[] = {1, 2, 10, 20, 100, 200};
  ImgPut2d(planar, 0, 0, 2, 1, bands);
  EXPECT_EQ(pixels(planar), (std::vector<uint8_t>{1, 10, 100, 2, 20, 200}));

  // Only packed pixels into all bands are taken, and only by 3-band buffers.
  ImgPutColor2d(planar, imaging_abi::kFormatPackedRgb, 0, 0, 0, 2, 1, frame.data());
  ImgPutColor2d(planar, 0x1000, imaging_abi::kAllBands, 0, 0, 2, 1, frame.data());
  const int32_t bayer = allocate(kBayer8);
  ImgPutColor2d(bayer, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, 2, 1, frame.data());
  EXPECT_EQ(pixels(planar), (std::vector<uint8_t>{1, 10, 100, 2, 20, 200}));
  EXPECT_EQ(info(bayer).writeCount, 0u);
}

TEST_F(PixelsTest, ColourPutClipsToTheBuffer) {
  const int32_t id = allocate(kRgb24, 2, 2);
  const uint8_t block[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 packed
  // At (1, -1) the block's first row falls above the buffer and its second column past the right
  // edge. Only the pixel 7, 8, 9 remains, at column 1 of row 0, which is bytes 3 to 5.
  ImgPutColor2d(id, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 1, -1, 2, 2, block);
  EXPECT_EQ(pixels(id), (std::vector<uint8_t>{0, 0, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PixelsTest, CopyTakesTheOverlapOfCompatibleBuffers) {
  for (const BufferShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const int32_t source = allocate(shape);
    const int32_t same = allocate(shape);
    const std::vector<uint8_t> frame = pattern(size_t(IsimBufferBytes(source)), 7);
    putFrame(source, shape, frame);
    ImgCopyBuffer(source, same);
    EXPECT_EQ(pixels(same), frame);
    EXPECT_EQ(info(same).writeCount, 1u);
  }

  // A 3 x 1 and a 2 x 2 buffer share 2 x 1 pixels, so 1 and 2 are copied, the 3 is dropped and the
  // second row keeps the fill value 9.
  const int32_t wide = allocate(kMono8, 3, 1);
  const int32_t tall = allocate(kMono8, 2, 2);
  const uint8_t row[] = {1, 2, 3};
  ImgPut2d(wide, 0, 0, 3, 1, row);
  ImgFillBuffer(tall, 9.0);
  ImgCopyBuffer(wide, tall);
  EXPECT_EQ(pixels(tall), (std::vector<uint8_t>{1, 2, 9, 9}));

  const int32_t deep = allocate(kMono16, 2, 2);
  const int32_t colour = allocate(kRgb24, 2, 2);
  // The first source differs in bits and the second in bands; both are still zeroed, so a copy
  // that went through would overwrite the 1, 2, 9, 9.
  ImgCopyBuffer(deep, tall);
  ImgCopyBuffer(colour, tall);
  ImgCopyBuffer(tall, tall);
  EXPECT_EQ(pixels(tall), (std::vector<uint8_t>{1, 2, 9, 9})) << "other bits or bands are not copied";
  // The two writes are the copy from `wide` and the copy onto itself; the fill and the two refused
  // copies add nothing.
  EXPECT_EQ(info(tall).writeCount, 2u) << "a copy onto itself counts and changes nothing";
}

TEST_F(PixelsTest, DisplayShowsTheLastSelectedBuffer) {
  const int32_t display = ImgAllocDisplay(system, 0, "M_DEFAULT", 0, nullptr);
  const int32_t first = allocate(kMono8);
  const int32_t second = allocate(kMono8);
  ImgSelectDisplay(display, first);
  EXPECT_EQ(info(first).displayId, display);
  // Selecting another buffer must also clear the display from the previous one, and selecting 0
  // clears it without a successor.
  ImgSelectDisplay(display, second);
  EXPECT_EQ(info(first).displayId, 0);
  EXPECT_EQ(info(second).displayId, display);
  ImgSelectDisplay(display, 0);
  EXPECT_EQ(info(second).displayId, 0);

  // Selected again first, so that freeing the display has a link to undo; the buffer itself stays
  // live.
  ImgSelectDisplay(display, first);
  ImgFreeDisplay(display);
  EXPECT_EQ(info(first).displayId, 0) << "a freed display shows nothing";
}

}  // namespace
}  // namespace imaging_test
