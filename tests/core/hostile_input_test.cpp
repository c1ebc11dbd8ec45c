// Files made to hurt: what a hostile or merely odd file may cost in memory
// and what it must never do.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_probe.h"
#include "core/scratch_folder.h"
#include "image/codecs/image_decode.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"
#include "storage/settings_file.h"

namespace tsw {
namespace {

using ByteVector = std::vector<std::uint8_t>;

void PutBe32(ByteVector& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(ByteVector& out, const char* type, const ByteVector& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

ByteVector Deflate(const ByteVector& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  ByteVector out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

// A 1 x 1 grey PNG whose header is followed by `count` compressed text
// chunks of `inflatedBytes` each: a few hundred kilobytes on disk.
ByteVector PngWithTextBomb(int count, std::size_t inflatedBytes) {
  ByteVector png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ByteVector ihdr;
  PutBe32(ihdr, 1);
  PutBe32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  PutChunk(png, "IHDR", ihdr);
  ByteVector ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const ByteVector packed = Deflate(ByteVector(inflatedBytes, 'A'));
  ztxt.insert(ztxt.end(), packed.begin(), packed.end());
  for (int i = 0; i < count; ++i) PutChunk(png, i % 2 ? "zTXt" : "iTXt", i % 2 ? ztxt : [&] {
    ByteVector itxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0};
    itxt.insert(itxt.end(), packed.begin(), packed.end());
    return itxt;
  }());
  PutChunk(png, "IDAT", Deflate({0, 0x80}));  // filter None, one grey pixel
  PutChunk(png, "IEND", {});
  return png;
}

TEST(HostileInput, CompressedTextChunksInAPngCostNoMemory) {
  // 96 chunks of 4 MB each: about 400 MB if libpng kept them.
  const ByteVector png = PngWithTextBomb(96, 4u << 20);
  ASSERT_LT(png.size(), 1u << 20);
  const std::int64_t growth = test::PeakMemoryGrowthKiB([&] {
    const ImageLoadResult r = DecodeImage(png);
    return r.image && r.image->width == 1 && r.image->at(0, 0) == (Pixel{0x80, 0x80, 0x80, 255});
  });
  ASSERT_GE(growth, 0) << "the picture did not decode";
  EXPECT_LT(growth, 64 * 1024) << "KiB";
}

Project PlainProject() {
  Project p;
  for (EffectSlot& slot : p.Effects) slot.Enabled = 0;
  return p;
}

Image UserbarOf(Project& project) {
  EffectCatalogs none;
  RenderTargets targets;
  RenderUserbar(project, none, targets);
  return targets.userbar;
}

TextLayer TextAt(LayerId id, int x, int y, std::string text, bool builtin, int pointSize = 9) {
  TextLayer t;
  t.Id = id;
  t.PosX = x;
  t.PosY = y;
  t.TextContent = std::move(text);
  t.TextColor = MakeRgb(255, 255, 255);
  t.UseInternalFont = builtin ? 1 : 0;
  t.UseCustomFont = builtin ? 0 : 1;
  if (!builtin) t.LoadedFont = Font::Load({"DejaVu Sans", pointSize, 0, 96});
  return t;
}

// Positions at the very ends of the int range: the pens must not wrap (the
// sanitizer build traps the overflow) and nothing lands on the bar.
TEST(HostileInput, TextAtTheEndsOfTheIntRangeDrawsNothing) {
  const std::pair<int, int> positions[] = {{INT_MAX, 3},      {INT_MAX - 6, 3}, {3, INT_MAX},
                                           {INT_MIN, 3},      {3, INT_MIN},     {INT_MIN, INT_MIN},
                                           {INT_MAX, INT_MAX}};
  Project plain = PlainProject();
  const Image expected = UserbarOf(plain);
  for (const auto& [x, y] : positions) {
    for (bool builtin : {true, false}) {
      Project p = PlainProject();
      p.TextLayers.push_back(TextAt(7, x, y, "WIDE TEXT, WIDE TEXT", builtin));
      p.LayerOrder.push_back(7);
      EXPECT_EQ(UserbarOf(p), expected) << x << "," << y << (builtin ? " built-in" : " system");
    }
  }
}

// At the largest size a line of text is hundreds of thousands of pixels wide;
// only the few glyphs that can reach the bar may cost memory.
TEST(HostileInput, HugeTextCostsOnlyWhatReachesTheBar) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += static_cast<char>(i % 2 ? 'A' + i % 26 : 'a' + i % 26);
  const std::int64_t growth = test::PeakMemoryGrowthKiB([&] {
    Project p = PlainProject();
    p.TextLayers.push_back(TextAt(1, -200000, -900, text, false, 2000));
    p.LayerOrder.push_back(1);
    if (!p.TextLayers[0].LoadedFont || p.TextLayers[0].LoadedFont->pixelHeight() < 2000) return false;
    Project plain = PlainProject();
    return UserbarOf(p) != UserbarOf(plain);  // some glyph does cover the bar
  });
  ASSERT_GE(growth, 0) << "the text did not reach the bar";
  EXPECT_LT(growth, 128 * 1024) << "KiB";
}

TEST(HostileInput, GradientComponentsReadAsTheColourBarsHoldThem) {
  test::ScratchFolder folder;
  const std::pair<const char*, int> cases[] = {{"300", 255}, {"-5", 0},         {"44", 44}, {"255", 255},
                                               {"0", 0},     {"2147483647", 255}, {"$1FF", 255}};
  for (const auto& [stored, expected] : cases) {
    std::string text = "[Header]\nFileID = Tandrel Stripewright\nFileVersion = 2\n[Background]\n";
    for (const char* key : {"FirstColorR", "FirstColorG", "FirstColorB", "SecondColorR", "SecondColorG", "SecondColorB"})
      text += std::string(key) + " = " + stored + "\n";
    test::WriteFileBytes(folder / "colours.tsw", text);
    const ProjectReadResult r = ReadProjectFile(folder / "colours.tsw", 96);
    ASSERT_EQ(r.error, ProjectReadError::None);
    const Project& p = r.project;
    for (int v : {p.FirstColorR, p.FirstColorG, p.FirstColorB, p.SecondColorR, p.SecondColorG, p.SecondColorB})
      EXPECT_EQ(v, expected) << stored;
  }
}

// An RGB PNG of width x height whose rows all repeat one pattern: a quarter
// of a gigabyte of pixels in a few hundred kilobytes. Streamed row by row.
void WriteLargePng(const std::string& path, int width, int height) {
  ByteVector png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ByteVector ihdr;
  PutBe32(ihdr, static_cast<std::uint32_t>(width));
  PutBe32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  ByteVector row(1 + 3 * static_cast<std::size_t>(width));
  for (std::size_t i = 1; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 % 251);
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); x += 9) row[1 + 3 * x] = 0, row[2 + 3 * x] = 255,
                                                                        row[3 + 3 * x] = 0;  // key colour dots
  z_stream z{};
  deflateInit(&z, 6);
  ByteVector packed, buffer(1 << 16);
  ByteVector same(row.size(), 0);
  same[0] = 2;  // filter Up: every later row is the first again
  for (int y = 0; y <= height; ++y) {
    z.next_in = y == 0 ? row.data() : same.data();
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
      packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  test::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Six layers of one 8192 x 8191 picture, each mirrored, keyed or scaled in
// its own way: the picture is decoded once and held once, and no layer makes
// a full-size copy of its own.
TEST(HostileInput, ManyLayersOfOneLargePictureHoldItOnce) {
  test::ScratchFolder folder;
  const std::string picture = folder / "large.png";
  WriteLargePng(picture, 8192, 8191);
  std::string text = "[Header]\nFileID = Tandrel Stripewright\nFileVersion = 2\n[Layers]\n";
  for (int i = 0; i < 6; ++i) text += "Layer" + std::to_string(i) + " = " + std::to_string(i + 1) + "\n";
  const int scales[] = {100, 150, 50, 33, 100, 250};
  for (int i = 0; i < 6; ++i)
    text += "[" + std::to_string(i + 1) + "]\nType = 1\nScale = " + std::to_string(scales[i]) + "\nPosX = -" +
            std::to_string(i * 1000) + "\nPosY = -" + std::to_string(i * 500) + "\nImagePath = " + picture +
            "\nUseTransparency = " + std::to_string(i % 2) + "\nTransparencyColor = 65280\nFlipX = " +
            std::to_string(i / 2 % 2) + "\nFlipY = " + std::to_string(i / 3) + "\n";
  test::WriteFileBytes(folder / "six.tsw", text);
  ASSERT_LT(std::filesystem::file_size(picture), 1u << 20);
  const std::int64_t growth = test::PeakMemoryGrowthKiB([&] {
    ProjectReadResult read = ReadProjectFile(folder / "six.tsw", 96);
    if (read.error != ProjectReadError::None || read.project.ImageLayers.size() != 6) return false;
    for (const ImageLayer& layer : read.project.ImageLayers)
      if (!layer.LoadedImage || layer.LoadedImage != read.project.ImageLayers[0].LoadedImage) return false;
    Project plain = PlainProject();
    plain.AddBorders = read.project.AddBorders;
    return UserbarOf(read.project) != UserbarOf(plain);
  });
  ASSERT_GE(growth, 0) << "the project did not open or draw";
  EXPECT_LT(growth, 640 * 1024) << "KiB";  // one decoded copy is 262,112 KiB
}

// A picture may be loaded and then scaled far beyond the largest picture the
// program would decode; the part that lands on the bar still draws.
TEST(HostileInput, AScaledPictureBeyondTheDecodeLimitStillDraws) {
  for (int depth : {24, 32}) {
    Image strip(16384, 1, depth);
    for (Pixel& p : strip.pixels) p = Pixel{10, 200, 30, 255};
    Project p = PlainProject();
    p.AddBorders = 0;
    ImageLayer layer;
    layer.Id = 5;
    layer.Scale = 150;  // 24576 x 2
    layer.PosX = -9000;
    layer.PosY = 4;
    SetLayerImage(layer, std::move(strip));
    p.ImageLayers.push_back(std::move(layer));
    p.LayerOrder.push_back(5);
    Project plain = PlainProject();
    plain.AddBorders = 0;
    const Image background = UserbarOf(plain), u = UserbarOf(p);
    for (int x : {0, 175, 349}) {
      EXPECT_EQ(u.at(x, 4), (Pixel{10, 200, 30, 255})) << depth << "-bit, column " << x;
      EXPECT_EQ(u.at(x, 5), (Pixel{10, 200, 30, 255})) << depth << "-bit, column " << x;
      EXPECT_EQ(u.at(x, 6), background.at(x, 6)) << depth << "-bit, column " << x;
    }
  }
}

// A FIFO would block every reader until a writer comes (the editor would
// never start) and /dev/zero never ends: whatever is not a regular file is
// refused, at once, as a file that cannot be read.
TEST(HostileInput, OnlyRegularFilesAreRead) {
  test::ScratchFolder folder;
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(folder.path() / "Glows");
  ASSERT_EQ(::mkfifo((folder / "Glows/a.ini").c_str(), 0600), 0);
  // A blocked read would end the child at its alarm, and so fail the test.
  const bool refusedInTime = test::FinishesWithin(60, [&] {
    bool ok = true;
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path().string()}) {
      const ImageLoadResult image = LoadImageFile(path);
      ok = ok && image.error == ImageLoadError::CannotOpen;
      ok = ok && ReadProjectFile(path, 96).error == ProjectReadError::CannotRead;
      SettingsFile settings;
      ok = ok && !settings.OpenSettingsFile(path);
    }
    LayerIdRegistry ids;
    return ok && LoadEffectCatalog(EffectKind::InnerGlow, folder / "", ids).empty();
  });
  EXPECT_TRUE(refusedInTime);
}

// Reading and writing stay linear in the size of the file: a project of
// 100,000 layers opens and saves in a moment. (A lookup per layer that walks
// all the others takes many minutes here and ends at the guard.)
TEST(HostileInput, AHundredThousandLayersOpenAndSave) {
  test::ScratchFolder folder;
  constexpr int kLayers = 100000;
  std::string text = "[Header]\nFileID = Tandrel Stripewright\nFileVersion = 2\n[Layers]\n";
  for (int i = 0; i < kLayers; ++i) text += "Layer" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  for (int i = 0; i < kLayers; ++i)
    text += "[" + std::to_string(i) + "]\nType = 0\nName = n" + std::to_string(i) +
            "\nPosX = " + std::to_string(i % 400) + "\nTextContent = T\nUseInternalFont = 1\n";
  test::WriteFileBytes(folder / "many.tsw", text);
  EXPECT_TRUE(test::FinishesWithin(120, [&] {
    ProjectReadResult read = ReadProjectFile(folder / "many.tsw", 96);
    if (read.error != ProjectReadError::None || read.project.LayerOrder.size() != kLayers) return false;
    if (read.project.TextLayers[kLayers - 1].Name != "n" + std::to_string(kLayers - 1)) return false;
    if (!WriteProjectFile(folder / "again.tsw", read.project)) return false;
    ProjectReadResult again = ReadProjectFile(folder / "again.tsw", 96);
    return again.error == ProjectReadError::None && again.project.TextLayers.size() == kLayers &&
           again.project.TextLayers[kLayers / 2].PosX == (kLayers / 2) % 400;
  }));
}

}  // namespace
}  // namespace tsw
