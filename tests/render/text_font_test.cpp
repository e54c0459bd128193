// The bitmap font on the null device: glyph texture size and layout, measuring, vertex batches, and the
// caller's states around a draw. Metrics come from the glyph rasteriser opened at the pixel height the
// sizing rule gives (8 points at 96 DPI is 11 pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/font/glyph_rasterizer.h"
#include "render/text_font.h"
#include "support/render_fixture.h"

using testrender::SpyDevice;
using testrender::SpiedToolkit;

namespace {

// A font on a spied null device, with the glyph texture already requested. The members are built
// in declaration order, so the device exists before the spy that wraps it. They are destroyed in
// reverse, so the font goes while the spy and device it was given still exist.
struct FontOnNullDevice {
  explicit FontOnNullDevice(uint32_t height, uint32_t maxWidth = 0, uint32_t flags = FontBold,
                            uint32_t pixelScale = 1)
      : inner(gpu::CreateNullDevice()), spy(*inner), font("Arial", height, flags) {
    // The limit has to be in place before the texture is created, because the texture's side is
    // chosen against it. 0 stands for no limit: at 50 points it gives the full 1024 texels, where
    // 512 halves them.
    spy.maxTextureWidth = maxWidth;
    created = font.CreateGlyphTexture(&spy, pixelScale);
  }
  std::unique_ptr<gpu::Device> inner;
  SpyDevice spy;
  TextFont font;
  // Kept rather than checked here, so each test can assert it before reading the layout or the
  // texture.
  gpu::HRESULT created;
};

// Texel rectangle of a character: left, top, right, bottom in whole texels.
struct Cell {
  // Right and bottom are exclusive: right - left is the width in texels, and loops over a cell
  // stop before them.
  int left, top, right, bottom;
};
// The layout stores each rectangle as fractions of the texture's side, starting at character 32,
// so c must be at least 32. Multiplying by the side and rounding gives back whole texels: 11 / 256
// = 0.04296875, times 256 is 11. Texels here are the layout's, which differ from the texture's own
// once the glyph scale is above 1.
Cell CellOf(const TextFont& f, unsigned char c) {
  const TextFont::GlyphLayout& layout = f.Layout();
  const auto& r = layout.glyphRects[c - 32];
  return {static_cast<int>(std::lround(r[0] * layout.texWidth)), static_cast<int>(std::lround(r[1] * layout.texHeight)),
          static_cast<int>(std::lround(r[2] * layout.texWidth)), static_cast<int>(std::lround(r[3] * layout.texHeight))};
}

// Copies the top level out as one tightly packed array, so that texel (x, y) is at y * width + x.
// It assumes two bytes per texel, which holds for the A4R4G4B4 glyph texture.
std::vector<uint16_t> Texels(gpu::Texture& t) {
  gpu::LockedRect r;
  // EXPECT and not ASSERT, since the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_GE(t.LockRect(0, &r), 0);
  std::vector<uint16_t> out(static_cast<size_t>(t.Width()) * t.Height());
  // Row by row, because the locked rows are Pitch bytes apart, which may be more than the two
  // bytes per texel that a row fills.
  for (uint32_t y = 0; y < t.Height(); ++y)
    std::memcpy(&out[y * t.Width()], static_cast<uint8_t*>(r.pBits) + y * r.Pitch, t.Width() * 2);
  t.UnlockRect(0);
  return out;
}

// Opens the face directly at a pixel height, bypassing the font's own sizing rule. A test that
// compares cells with this one therefore checks the rule too: a wrong pixel height shows up as a
// different advance or line height.
fontr::GlyphRasterizer Reference(int pixelHeight) {
  fontr::GlyphRasterizer r;
  EXPECT_TRUE(r.Open("Arial", pixelHeight, true, false));
  return r;
}

}  // namespace

// The heights sit on both sides of each step in texture size: 20 points still fits 256 texels and
// 21 needs 512, 40 still fits 512 and 41 needs 1024.
TEST(FontGlyphTexture, SizePerHeightAndDeviceLimit) {
  struct Case {
    uint32_t height, maxWidth;
    uint32_t side;
    float scale;
    // MulDiv rounds to the nearest whole number: 8 x 96 / 72 = 10.67 gives 11, and at half scale
    // 50 x 48 / 72 = 33.3 gives 33.
    int pixelHeight;  // MulDiv(height, trunc(96 x scale), 72)
  } cases[] = {
      {8, 0, 256, 1.0f, 11},  {20, 0, 256, 1.0f, 27},  {21, 0, 512, 1.0f, 28},
      {40, 0, 512, 1.0f, 53}, {41, 0, 1024, 1.0f, 55}, {50, 0, 1024, 1.0f, 67},
      // A device that allows 512 texels: half the texture, the font rasterised at 48 DPI.
      {50, 512, 512, 0.5f, 33},
      // Only the width limit above the chosen side matters.
      {8, 512, 256, 1.0f, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " limit " << c.maxWidth);
    FontOnNullDevice f(c.height, c.maxWidth);
    ASSERT_EQ(f.created, gpu::S_OK);
    EXPECT_EQ(f.font.Layout().texWidth, c.side);
    EXPECT_EQ(f.font.Layout().texHeight, c.side);
    EXPECT_EQ(f.font.Layout().textScale, c.scale);
    ASSERT_NE(f.font.GlyphTexture(), nullptr);
    EXPECT_EQ(f.font.GlyphTexture()->Width(), c.side);
    EXPECT_EQ(f.font.GlyphTexture()->GetFormat(), gpu::FMT_A4R4G4B4);
    EXPECT_EQ(f.font.GlyphTexture()->Levels(), 1u);
    const fontr::GlyphRasterizer ref = Reference(c.pixelHeight);
    // A cell is as wide as the character's advance, not its ink, and as high as the line. That
    // lets the drawing code place quads edge to edge and still get the right spacing.
    EXPECT_EQ(CellOf(f.font, 'W').right - CellOf(f.font, 'W').left, ref.Advance('W'));
    EXPECT_EQ(CellOf(f.font, 'W').bottom - CellOf(f.font, 'W').top, ref.LineHeight());
  }
}

TEST(FontGlyphTexture, CellsArePackedInRowsOnePixelApart) {
  // One height for each texture side: 256, 512 and 1024 texels.
  for (uint32_t height : {8u, 40u, 50u}) {
    SCOPED_TRACE(height);
    FontOnNullDevice f(height);
    ASSERT_EQ(f.created, gpu::S_OK);
    const int side = static_cast<int>(f.font.Layout().texWidth);
    const Cell first = CellOf(f.font, ' ');
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    const int rowHeight = first.bottom - first.top;
    int rows = 1;
    for (int c = 33; c <= 126; ++c) {
      SCOPED_TRACE(c);
      const Cell prev = CellOf(f.font, static_cast<unsigned char>(c - 1));
      const Cell cur = CellOf(f.font, static_cast<unsigned char>(c));
      const int width = cur.right - cur.left;
      // Equal heights in every cell are what make prev.bottom + 1 below the start of the next row,
      // whichever character ended the last one.
      ASSERT_EQ(cur.bottom - cur.top, rowHeight);
      ASSERT_LE(cur.right, side);
      // The gap after the new cell counts as well. With a side of 256 and the previous cell ending
      // at 240, a width of 14 needs 240 + 1 + 14 + 1 = 256 and stays in the row, while 15 needs
      // 257 and wraps.
      if (prev.right + 1 + width + 1 > side) {  // no room after the gap: next row, one pixel down
        ASSERT_EQ(cur.left, 0);
        ASSERT_EQ(cur.top, prev.bottom + 1);
        ++rows;
      } else {
        ASSERT_EQ(cur.left, prev.right + 1);
        ASSERT_EQ(cur.top, prev.top);
      }
    }
    // '~' is 126, the last character placed, and rows only go down, so its bottom edge bounds all
    // the cells.
    EXPECT_LE(CellOf(f.font, '~').bottom, side) << "all 95 characters fit";
    // Makes sure the wrapping branch above has really been taken at least once.
    if (height == 40) {
      EXPECT_GT(rows, 1);
    }
    EXPECT_EQ(f.font.Layout().glyphRects[95], (std::array<float, 4>{0, 0, 0, 0})) << "character 127 is not laid out";
  }
}

TEST(FontGlyphTexture, TexelsAreWhiteWithCoverageOrTransparent) {
  FontOnNullDevice f(8);
  ASSERT_EQ(f.created, gpu::S_OK);
  const std::vector<uint16_t> texels = Texels(*f.font.GlyphTexture());
  const int side = static_cast<int>(f.font.Layout().texWidth);
  // In A4R4G4B4 the top four bits are alpha and the lower twelve the colour. 0x8FFF passes as
  // white at partial coverage; 0x0FFF, white with no alpha, fails, as does any grey.
  for (uint16_t t : texels) ASSERT_TRUE(t == 0x0000 || ((t & 0x0FFF) == 0x0FFF && (t >> 12) > 0)) << t;

  // Counts the texels of a cell that are not fully transparent. Cell coordinates index the texture
  // directly here because the glyph scale is 1.
  auto inked = [&](unsigned char c) {
    const Cell cell = CellOf(f.font, c);
    int n = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) n += texels[y * side + x] != 0;
    return n;
  };
  EXPECT_GT(inked('Z'), 5);
  EXPECT_GT(inked('W'), inked('.'));
  // A space has a cell, which gives it its advance, but no ink in it.
  EXPECT_EQ(inked(' '), 0);
  // Opaque texels exist (full coverage reads 15) and nothing lies below the last row.
  EXPECT_NE(std::count(texels.begin(), texels.end(), uint16_t{0xFFFF}), 0);
  for (int y = CellOf(f.font, '~').bottom + 1; y < side; ++y)
    for (int x = 0; x < side; ++x) ASSERT_EQ(texels[y * side + x], 0) << x << "," << y;
}

// On a larger frame the glyphs are rasterised larger, into a texture as many times larger, with every
// rectangle (and so the text's layout and world size) as at scale 1; the device's limit caps the scale.
TEST(FontGlyphTexture, LargerFramesGetLargerGlyphsInTheSameLayout) {
  // The baseline at scale 1, whose layout and ink the larger textures are compared with.
  const FontOnNullDevice one(8);
  ASSERT_EQ(one.created, gpu::S_OK);
  const std::vector<uint16_t> oneTexels = Texels(*one.font.GlyphTexture());
  struct Case {
    uint32_t pixelScale, maxWidth;
    // The requested scale, lowered until 256 x scale fits the device's limit: 3 under a limit of
    // 512 becomes 2, since 768 is too wide, and 2 under 256 becomes 1.
    uint32_t glyphScale;
  } cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {3, 512, 2}, {2, 256, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.pixelScale << " limit " << c.maxWidth);
    FontOnNullDevice f(8, c.maxWidth, FontBold, c.pixelScale);
    ASSERT_EQ(f.created, gpu::S_OK);
    const uint32_t s = c.glyphScale;
    EXPECT_EQ(f.font.Layout().glyphScale, s);
    EXPECT_EQ(f.font.Layout().texWidth, 256u) << "the layout's texels";
    EXPECT_EQ(f.font.Layout().textScale, 1.0f);
    EXPECT_EQ(f.font.GlyphTexture()->Width(), 256u * s);
    EXPECT_EQ(f.font.GlyphTexture()->Height(), 256u * s);
    // The rectangles can be compared exactly because they are fractions of the side, which do not
    // change when the texture and its glyphs grow by the same factor.
    EXPECT_EQ(f.font.Layout().glyphRects, one.font.Layout().glyphRects);

    // Each glyph is drawn afresh at s times the size: about s x s times the ink of the one at scale 1,
    // with edges of its own, not blocks of s x s equal texels (a magnification).
    const std::vector<uint16_t> texels = Texels(*f.font.GlyphTexture());
    const int side = int(256 * s);
    for (unsigned char ch : {'W', 'a', 'g', '8'}) {
      SCOPED_TRACE(ch);
      // The cell comes from the scale 1 font. Its texel (x, y) corresponds to the block of s x s
      // texels starting at (x * s, y * s) in the larger texture.
      const Cell cell = CellOf(one.font, ch);
      double ink = 0, oneInk = 0;
      int blocksNotUniform = 0;
      for (int y = cell.top; y < cell.bottom; ++y) {
        for (int x = cell.left; x < cell.right; ++x) {
          // The alpha nibble runs from 0 to 15, so this adds coverage between 0 and 1, and a
          // half-covered edge texel counts as about half.
          oneInk += (oneTexels[y * 256 + x] >> 12) / 15.0;
          const uint16_t first = texels[(y * s) * side + x * s];
          bool uniform = true;
          for (uint32_t dy = 0; dy < s; ++dy) {
            for (uint32_t dx = 0; dx < s; ++dx) {
              const uint16_t t = texels[(y * s + dy) * side + x * s + dx];
              ink += (t >> 12) / 15.0;
              uniform = uniform && t == first;
            }
          }
          // A magnified copy would have only uniform blocks. At scale 1 a block is a single texel
          // and always uniform, so the count is checked for larger scales only.
          blocksNotUniform += uniform ? 0 : 1;
        }
      }
      // The tolerance is a quarter of the expected ratio, 4 +- 1 at scale 2 and 9 +- 2.25 at scale
      // 3, because edges fall differently when a glyph is rasterised at another size.
      EXPECT_NEAR(ink / oneInk, double(s * s), 0.25 * s * s);
      if (s > 1) {
        EXPECT_GT(blocksNotUniform, 5);
      } else {
        EXPECT_EQ(texels, oneTexels) << "scale 1 is the texture as it always was";
      }
    }
  }
}

TEST(FontGlyphTexture, MissingFaceFailsAfterTheTexture) {
  auto inner = gpu::CreateNullDevice();
  TextFont font("", 8, 0);  // no face name: the rasteriser cannot open it
  // A failed call still leaves a texture behind, so only the return value tells whether the font
  // is usable.
  EXPECT_EQ(font.CreateGlyphTexture(inner.get()), gpu::E_FAIL);
  EXPECT_NE(font.GlyphTexture(), nullptr);  // the texture is made before the font is looked for
}

TEST(FontMeasure, WidthOfLongestLineAndOneRowPerLine) {
  FontOnNullDevice f(8);
  ASSERT_EQ(f.created, gpu::S_OK);
  const fontr::GlyphRasterizer ref = Reference(11);
  const int row = ref.LineHeight();
  // The expected widths are plain sums of advances, with no kerning between the letters.
  const int a = ref.Advance('A'), b = ref.Advance('B'), c = ref.Advance('C'), sp = ref.Advance(' ');
  struct Case {
    const char* text;
    int width, height;
  } cases[] = {
      {"", 0, row},
      {"AB", a + b, row},
      {"AB\nABC", a + b + c, 2 * row},
      {"ABC\nA", a + b + c, 2 * row},
      {"\n", 0, 2 * row},
      {" A", sp + a, row},
      {"A\tB\x80\xFF\x01", a + b, row},  // control bytes and 128..255 take no room
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Starting at -1 shows that the call really writes its results, even where the expected width
    // is 0.
    int32_t w = -1, h = -1;
    ASSERT_EQ(f.font.MeasureText(k.text, &w, &h), gpu::S_OK);
    EXPECT_EQ(w, k.width);
    EXPECT_EQ(h, k.height);
  }
  int32_t w = 0, h = 0;
  // A null text or a null width pointer is refused with E_FAIL.
  EXPECT_EQ(f.font.MeasureText(nullptr, &w, &h), gpu::E_FAIL);
  EXPECT_EQ(f.font.MeasureText("A", nullptr, &h), gpu::E_FAIL);
}

namespace {

// The toolkit with its one font; draws and the log emptied.
using WithFont = testrender::ReadyToolkit;

}  // namespace

TEST(FontRender, FiftyCharactersPerDraw) {
  const std::string fifty(50, 'M');
  struct Case {
    std::string text;
    // Each visible character is a quad of two triangles, and a draw holds at most 50 of them: 51
    // letters give 100 and then 2. Characters that draw nothing take no place in a batch.
    std::vector<uint32_t> triangles;  // per draw
  } cases[] = {
      {"", {}},
      {" \n\t", {}},  // spaces and control bytes draw nothing
      {"Z", {2}},
      {fifty, {100}},
      {fifty + "M", {100, 2}},
      {"M M\nM\x80" + std::string(47, 'M'), {100}},  // 50 visible among others
      {fifty + fifty + fifty, {100, 100, 100}},      // no empty draw at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new toolkit for each case, so the draw records and the spy's log hold this one call only.
    WithFont t;
    t.toolkit.Draw3DText({.x = 0, .y = 0, .z = 10, .rx = 0, .ry = 0, .rz = 0, .text = c.text.c_str()});
    const auto draws = t.inner->TakeDrawRecords();
    std::vector<uint32_t> got;
    for (const gpu::DrawRecord& d : draws) {
      got.push_back(d.primitiveCount);
      EXPECT_EQ(d.type, gpu::PT_TRIANGLELIST);
      EXPECT_EQ(d.fvf, 0x112u);
      EXPECT_EQ(d.texture, t.toolkit.Font()->GlyphTexture());
      // The text states while drawing: two-sided, blended, alpha-tested, no depth test, no fog.
      EXPECT_EQ(d.renderStates[gpu::RS_CULLMODE], uint32_t{gpu::CULL_NONE});
      EXPECT_EQ(d.renderStates[gpu::RS_ZENABLE], 0u);
      EXPECT_EQ(d.renderStates[gpu::RS_ALPHABLENDENABLE], 1u);
      EXPECT_EQ(d.renderStates[gpu::RS_SRCBLEND], uint32_t{gpu::BLEND_SRCALPHA});
      EXPECT_EQ(d.renderStates[gpu::RS_DESTBLEND], uint32_t{gpu::BLEND_INVSRCALPHA});
      EXPECT_EQ(d.renderStates[gpu::RS_ALPHATESTENABLE], 1u);
      EXPECT_EQ(d.renderStates[gpu::RS_ALPHAREF], 8u);
      EXPECT_EQ(d.renderStates[gpu::RS_ALPHAFUNC], uint32_t{gpu::CMP_GREATEREQUAL});
      EXPECT_EQ(d.renderStates[gpu::RS_FOGENABLE], 0u);
    }
    EXPECT_EQ(got, c.triangles);
    // The caller's values come back even when nothing was drawn.
    EXPECT_EQ(t.spy.Only("CaptureStateBlock").size(), 1u);
    // The counts are the same for no draw, one draw and three, so states are captured and applied
    // once per call and not once per batch.
    EXPECT_EQ(t.spy.Only("ApplyStateBlock").size(), 2u);
  }
}

TEST(FontRender, CallerStatesComeBack) {
  WithFont t;
  std::unique_ptr<gpu::Texture> callerTexture;
  const uint8_t texel[4] = {1, 2, 3, 4};
  ASSERT_GE(t.spy.CreateTextureFromPixels({texel}, 1, 1, true, &callerTexture), 0);

  // The values are chosen to differ from those text is drawn with, for example ALPHAREF 200
  // against 8 and FOGENABLE 1 against 0. A state left out of the restore would then show up below.
  struct Rs {
    uint32_t state, value;
  } renderStates[] = {
      {gpu::RS_ZENABLE, 1},         {gpu::RS_ALPHABLENDENABLE, 0},       {gpu::RS_SRCBLEND, gpu::BLEND_ONE},
      {gpu::RS_DESTBLEND, gpu::BLEND_ONE}, {gpu::RS_ALPHATESTENABLE, 0}, {gpu::RS_ALPHAREF, 200},
      {gpu::RS_ALPHAFUNC, gpu::CMP_LESS},  {gpu::RS_FILLMODE, gpu::FILL_WIREFRAME}, {gpu::RS_CULLMODE, gpu::CULL_CW},
      {gpu::RS_CLIPPING, 0},        {gpu::RS_FOGENABLE, 1},
  };
  struct Tss {
    uint32_t stage, type, value;
  } stageStates[] = {
      {0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG2},  {0, gpu::TSS_COLORARG1, gpu::TA_DIFFUSE},
      {0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1},  {0, gpu::TSS_MINFILTER, gpu::TEXF_NONE},
      {0, gpu::TSS_MAGFILTER, gpu::TEXF_NONE},     {0, gpu::TSS_MIPFILTER, gpu::TEXF_LINEAR},
      {0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_COUNT2}, {1, gpu::TSS_COLOROP, gpu::TOP_MODULATE},
  };
  for (const Rs& s : renderStates) t.spy.SetRenderState(s.state, s.value);
  for (const Tss& s : stageStates) t.spy.SetTextureStageState(s.stage, s.type, s.value);
  t.spy.SetTexture(0, callerTexture.get());

  // The states are not set again between the two texts, so the empty one also starts from what the
  // first left behind.
  for (const char* text : {"Greetings", ""}) {
    SCOPED_TRACE(text);
    t.toolkit.Draw3DText({.x = 1, .y = 2, .z = 3, .rx = 0.1f, .ry = 0.2f, .rz = 0.3f, .text = text});
    for (const Rs& s : renderStates) {
      uint32_t v = 0;
      t.spy.GetRenderState(s.state, &v);
      EXPECT_EQ(v, s.value) << "render state " << s.state;
    }
    for (const Tss& s : stageStates) {
      uint32_t v = 0;
      t.spy.GetTextureStageState(s.stage, s.type, &v);
      EXPECT_EQ(v, s.value) << "stage " << s.stage << " state " << s.type;
    }
    EXPECT_EQ(t.spy.GetTexture(0), callerTexture.get());
  }
}

TEST(FontRender, QuadsAreCentredAndLinesStepDown) {
  WithFont t;
  TextFont& font = *t.toolkit.Font();
  const fontr::GlyphRasterizer ref = Reference(11);
  const float row = static_cast<float>(ref.LineHeight());
  const float a = static_cast<float>(ref.Advance('A')), b = static_cast<float>(ref.Advance('B'));

  // Reads back the first n vertices of the font's buffer, six per character, as the last
  // Render3DText left them. The copy is made before Unlock, after which the pointer must not be
  // used.
  auto vertices = [&](int n) {
    std::vector<TextVertex> v(n);
    uint8_t* data = nullptr;
    EXPECT_GE(font.TextVertexBuffer()->Lock(0, 0, &data, 0), 0);
    std::memcpy(v.data(), data, n * sizeof(TextVertex));
    font.TextVertexBuffer()->Unlock();
    return v;
  };

  // "AB" centred: the pair is (a + b) texels wide at 0.1 units per texel, centred on the origin.
  ASSERT_EQ(font.Render3DText("AB", TextCentered), gpu::S_OK);
  std::vector<TextVertex> v = vertices(12);
  // With advances of 8 and 8, for instance, the pair is 1.6 units wide and starts at x = -0.8.
  const float left = (a + b) * 0.1f * -0.5f, bottom = row * 0.1f * -0.5f;
  EXPECT_FLOAT_EQ(v[0].x, left);
  EXPECT_FLOAT_EQ(v[0].y, bottom);
  EXPECT_FLOAT_EQ(v[1].y, bottom + row * 0.1f);
  EXPECT_FLOAT_EQ(v[2].x, left + a * 0.1f);
  EXPECT_FLOAT_EQ(v[6].x, left + a * 0.1f);  // B starts where A ends
  EXPECT_FLOAT_EQ(v[8].x, left + (a + b) * 0.1f);
  for (const TextVertex& c : v) {
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.nz, -1.0f);
  }
  // Texture corners: bottom-left of the cell at (x, y), upright.
  const auto& ra = font.Layout().glyphRects['A' - 32];
  // Texture rows run downwards while y runs upwards, so the lower vertex takes the rectangle's
  // bottom edge, ra[3], and the upper one its top, ra[1].
  EXPECT_EQ(v[0].u, ra[0]);
  EXPECT_EQ(v[0].v, ra[3]);
  EXPECT_EQ(v[1].v, ra[1]);
  EXPECT_EQ(v[3].u, ra[2]);

  // Uncentred "A\nB": B starts again at x = 0, one row lower.
  ASSERT_EQ(font.Render3DText("A\nB", 0), gpu::S_OK);
  // The second call has written its vertices from the start of the buffer again, so B is once more
  // at index 6.
  v = vertices(12);
  EXPECT_FLOAT_EQ(v[6].x, 0.0f);
  EXPECT_FLOAT_EQ(v[6].y, -row * 0.1f);
  EXPECT_FLOAT_EQ(v[7].y, 0.0f);
}

TEST(FontRender, ShrunkTextureKeepsTheWorldSize) {
  FontOnNullDevice f(50, 512);
  ASSERT_EQ(f.created, gpu::S_OK);
  ASSERT_EQ(f.font.CreateDrawResources(), gpu::S_OK);
  ASSERT_EQ(f.font.Render3DText("W", 0), gpu::S_OK);
  uint8_t* data = nullptr;
  ASSERT_GE(f.font.TextVertexBuffer()->Lock(0, 0, &data, 0), 0);
  TextVertex v[6];
  std::memcpy(v, data, sizeof v);
  f.font.TextVertexBuffer()->Unlock();
  // 0.1 / textScale = 0.2 units per texel of the half-size cell.
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, static_cast<float>(Reference(33).Advance('W')) * 0.2f);
}

TEST(FontRender, NothingHappensWithoutDeviceOrResources) {
  TextFont unready("Arial", 8, FontBold);
  EXPECT_EQ(unready.Render3DText("A", 0), gpu::E_FAIL);
  FontOnNullDevice f(8);
  // Drops the calls made while creating the texture, so an empty log afterwards means that the
  // failed draw never reached the device.
  f.spy.log.clear();
  EXPECT_EQ(f.font.Render3DText("A", 0), gpu::E_FAIL);  // no draw resources yet
  EXPECT_TRUE(f.spy.log.empty());
}

TEST(FontRender, DrawResourcesRecordTheTextStates) {
  FontOnNullDevice f(8, 0, FontBold | FontDepthTest);
  f.spy.log.clear();
  ASSERT_EQ(f.font.CreateDrawResources(), gpu::S_OK);
  // The log is compared as a whole, so a state added to the font, removed or moved has to be
  // changed here too.
  std::vector<std::string> block = {
      "Texture 0 set",
      SpyDevice::Rs(7, 1),  // depth-tested font
      SpyDevice::Rs(27, 1), SpyDevice::Rs(19, 5), SpyDevice::Rs(20, 6),
      SpyDevice::Rs(15, 1), SpyDevice::Rs(24, 8), SpyDevice::Rs(25, 7),
      SpyDevice::Rs(8, 3), SpyDevice::Rs(22, 3), SpyDevice::Rs(52, 0), SpyDevice::Rs(136, 1),
      SpyDevice::Rs(40, 0), SpyDevice::Rs(152, 0), SpyDevice::Rs(151, 0), SpyDevice::Rs(167, 0),
      SpyDevice::Rs(28, 0),
      SpyDevice::Tss(0, 1, 4), SpyDevice::Tss(0, 2, 2), SpyDevice::Tss(0, 3, 0),
      SpyDevice::Tss(0, 4, 4), SpyDevice::Tss(0, 5, 2), SpyDevice::Tss(0, 6, 0),
      SpyDevice::Tss(0, 17, 1), SpyDevice::Tss(0, 16, 1), SpyDevice::Tss(0, 18, 0),
      SpyDevice::Tss(0, 11, 0), SpyDevice::Tss(0, 24, 0),
      SpyDevice::Tss(1, 1, 1), SpyDevice::Tss(1, 4, 1),
  };
  // 9600 bytes hold one full batch: 50 characters x 6 vertices x 32 bytes.
  std::vector<std::string> want = {"CreateVertexBuffer 9600 usage 0x208 fvf 0x0 pool 0", "BeginStateBlock"};
  want.insert(want.end(), block.begin(), block.end());
  want.push_back("EndStateBlock");
  want.push_back("BeginStateBlock");
  // Both blocks record the same list because a state block captures only the states it was
  // recorded with. A state the text sets but the saved block lacks would not return to the
  // caller's value.
  want.insert(want.end(), block.begin(), block.end());
  want.push_back("EndStateBlock");
  EXPECT_EQ(f.spy.log, want);
  EXPECT_NE(f.font.SavedStateBlock(), f.font.DrawStateBlock());
}
