/*
 * Turns a project into a grouped settings file and back. Reading checks the header before it
 * touches the project, then takes the effects, background, animation and layers; writing goes
 * through the same groups in the same order. The helpers share one SettingsFile, and its selected
 * group is hidden state: a read or write goes to the group selected last, so the caller must
 * select the right one first. Layers take two steps: "Layers" lists group names from bottom of the
 * list to top as stored, and each named group holds one layer.
 */
#include "storage/project_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/ascii_case.h"
#include "base/text_encoding.h"
#include "storage/settings_file.h"
#include "storage/shared_images.h"

namespace tsw {
namespace {

// Written as "FileID" and compared on reading, so a change here makes existing project files
// unreadable. The same holds for the version below.
constexpr std::string_view kProductName = "Tandrel Stripewright";
constexpr std::string_view kFileVersion = "2";

std::string Num(std::int64_t v) { return FormatNumber(v); }

// A missing key gives 0, since an empty text parses to 0. Parsing stops at the first character
// that is no digit, so "12abc" gives 12; callers must limit the range themselves.
std::int32_t ReadNumber(const SettingsFile& file, std::string_view key) {
  return ParseNumber32(file.ReadValue(key, ""));
}

// A number that may be missing, as in files written before it existed.
std::int32_t ReadNumberOr(const SettingsFile& file, std::string_view key, std::int32_t missing) {
  // ReadValue trims blanks, so a key with nothing after its "=" counts as missing too.
  const std::string value = file.ReadValue(key, "");
  return value.empty() ? missing : ParseNumber32(value);
}

// Expects the layer's own group to be selected. `type` is 0 for text and 1 for an image, the
// numbers ReadProjectFile uses to pick the reader.
void WriteLayerCommon(SettingsFile& file, const LayerBase& layer, int type) {
  file.WriteValue("Type", Num(type));
  file.WriteValue("Name", layer.Name);
  file.WriteValue("Transparency", Num(layer.Transparency));
  file.WriteValue("Scale", Num(layer.Scale));
  file.WriteValue("PosX", Num(layer.PosX));
  file.WriteValue("PosY", Num(layer.PosY));
}

void ReadLayerCommon(const SettingsFile& file, LayerBase& layer, LayerIdRegistry& ids) {
  layer.Name = file.ReadValue("Name", "");
  layer.Transparency = ReadNumber(file, "Transparency");
  layer.Scale = ReadNumber(file, "Scale");
  layer.PosX = ReadNumber(file, "PosX");
  layer.PosY = ReadNumber(file, "PosY");
  // The number that names the group in the file is not taken over as the id; it only links the
  // "Layers" list to the group.
  layer.Id = ids.NewLayerId();
  const std::int32_t marquee = ReadNumber(file, "Marquee");
  // An unknown mode turns the marquee off instead of being pinned to the nearest one: 7 becomes 0,
  // not 2.
  layer.Motion.Marquee = marquee >= 0 && marquee <= 2 ? marquee : 0;
  layer.Motion.BlinkFrom = std::clamp(ReadNumberOr(file, "BlinkFrom", 0), 0, 100);
  // The fallback is 100, not 0, because WriteLayerEnd leaves this key out at its default. The two
  // must agree, or saving and opening would change the layer.
  layer.Motion.BlinkTo = std::clamp(ReadNumberOr(file, "BlinkTo", 100), 0, 100);
  layer.Hidden = ReadNumber(file, "Hidden") == 1 ? 1 : 0;
}

// A key of ours that files of projects not using it do without.
void WriteUnlessDefault(SettingsFile& file, std::string_view key, std::int64_t value, std::int64_t standard) {
  // Leaving a key out is enough only because the project is written to a newly created file, where
  // no older value of the key can remain.
  if (value != standard) file.WriteValue(key, Num(value));
}

// The keys that end every layer, after its own: its motion and whether it
// is hidden, each only when it moves, blinks or is hidden, so a still,
// shown layer is written as before.
void WriteLayerEnd(SettingsFile& file, const LayerBase& layer) {
  const LayerMotion still;
  WriteUnlessDefault(file, "Marquee", layer.Motion.Marquee, still.Marquee);
  WriteUnlessDefault(file, "BlinkFrom", layer.Motion.BlinkFrom, still.BlinkFrom);
  WriteUnlessDefault(file, "BlinkTo", layer.Motion.BlinkTo, still.BlinkTo);
  WriteUnlessDefault(file, "Hidden", layer.Hidden, 0);
}

AnimationSettings ReadAnimation(SettingsFile& file) {
  AnimationSettings a;
  // When the group is missing, the reads that follow give their fallbacks, so the frame count
  // comes out as 0.
  file.SelectGroup("Animation");
  const std::int32_t frames = ReadNumber(file, "Frames");
  // Too few frames means a still userbar: the default settings are returned whole and the other
  // keys are not looked at. Too many frames are only cut to the maximum.
  if (frames < kMinAnimationFrames) return a;
  a.Frames = std::min<std::int32_t>(frames, kMaxAnimationFrames);
  a.FrameDelay = std::clamp(ReadNumberOr(file, "FrameDelay", a.FrameDelay), kMinFrameDelay, kMaxFrameDelay);
  a.Shine = ReadNumber(file, "Shine") == 1 ? 1 : 0;
  a.ShineColor = static_cast<RgbColor>(ReadNumberOr(file, "ShineColor", static_cast<std::int32_t>(a.ShineColor)));
  a.ShineWidth = std::clamp(ReadNumberOr(file, "ShineWidth", a.ShineWidth), kMinShineWidth, kMaxShineWidth);
  a.ShineTransparency = std::clamp(ReadNumberOr(file, "ShineTransparency", a.ShineTransparency), 0, 255);
  a.Colors = std::clamp(ReadNumberOr(file, "Colors", a.Colors), kMinGifColors, kMaxGifColors);
  return a;
}

// Written only for an animated userbar: a still one's file keeps its bytes.
void WriteAnimation(SettingsFile& file, const AnimationSettings& a) {
  if (!a.animated()) return;
  file.SelectGroup("Animation");
  file.WriteValue("Frames", Num(a.Frames));
  file.WriteValue("FrameDelay", Num(a.FrameDelay));
  file.WriteValue("Shine", Num(a.Shine));
  file.WriteValue("ShineColor", Num(a.ShineColor));
  file.WriteValue("ShineWidth", Num(a.ShineWidth));
  file.WriteValue("ShineTransparency", Num(a.ShineTransparency));
  WriteUnlessDefault(file, "Colors", a.Colors, kMaxGifColors);
}

// The style keys follow a text layer's own, each only when it differs from a
// new layer's, so a plain text is written as before.
void WriteTextStyle(SettingsFile& file, const TextStyle& style) {
  // A default-constructed style supplies the values to compare with. ReadTextStyle falls back on
  // the same defaults for the offsets, colours and transparency, so a left-out key comes back
  // unchanged.
  const TextStyle plain;
  WriteUnlessDefault(file, "OutlineWidth", style.OutlineWidth, plain.OutlineWidth);
  WriteUnlessDefault(file, "OutlineColor", style.OutlineColor, plain.OutlineColor);
  WriteUnlessDefault(file, "Shadow", style.Shadow, plain.Shadow);
  WriteUnlessDefault(file, "ShadowX", style.ShadowX, plain.ShadowX);
  WriteUnlessDefault(file, "ShadowY", style.ShadowY, plain.ShadowY);
  WriteUnlessDefault(file, "ShadowColor", style.ShadowColor, plain.ShadowColor);
  WriteUnlessDefault(file, "ShadowTransparency", style.ShadowTransparency, plain.ShadowTransparency);
  WriteUnlessDefault(file, "Crisp", style.Crisp, plain.Crisp);
}

TextStyle ReadTextStyle(const SettingsFile& file) {
  TextStyle s;
  // Keeps only the low 24 bits, so a stray high byte is dropped: a stored -1 becomes 0xFFFFFF. The
  // fallback passes through a signed number and back without losing bits.
  const auto color = [&file](std::string_view key, RgbColor missing) {
    return static_cast<RgbColor>(ReadNumberOr(file, key, static_cast<std::int32_t>(missing))) & 0xFFFFFFu;
  };
  s.OutlineWidth = std::clamp(ReadNumber(file, "OutlineWidth"), 0, kMaxOutlineWidth);
  s.OutlineColor = color("OutlineColor", s.OutlineColor);
  // Only a stored 1 switches the shadow on; any other number, such as 2 or -1, counts as off.
  // Crisp below follows the same rule.
  s.Shadow = ReadNumber(file, "Shadow") == 1 ? 1 : 0;
  s.ShadowX = std::clamp(ReadNumberOr(file, "ShadowX", s.ShadowX), -kMaxShadowOffset, kMaxShadowOffset);
  s.ShadowY = std::clamp(ReadNumberOr(file, "ShadowY", s.ShadowY), -kMaxShadowOffset, kMaxShadowOffset);
  s.ShadowColor = color("ShadowColor", s.ShadowColor);
  s.ShadowTransparency = std::clamp(ReadNumberOr(file, "ShadowTransparency", s.ShadowTransparency), 0, 255);
  s.Crisp = ReadNumber(file, "Crisp") == 1 ? 1 : 0;
  return s;
}

// The whole text comes from TextContentUtf8 when it still agrees with
// TextContent; a program that knows only TextContent may have changed that
// since, and then TextContent is the text. TextContentUtf8 is UTF-8 in
// every file; TextContent may be Windows-1252 as written, or UTF-8 in a file
// a text editor saved with a byte order mark, either way agreeing.
void ReadLayerText(const SettingsFile& file, TextLayer& t) {
  // Set first, so that every way out below leaves the layer with at least this text.
  t.TextContent = file.ReadValue("TextContent", "");
  // The stored bytes are needed here: in a file with a byte order mark, ReadValue converts to
  // single bytes and gives an empty text for any character above U+00FF.
  const std::string utf8 = file.ReadStoredValue("TextContentUtf8", "");
  if (utf8.empty()) return;
  const std::string expected = Utf8ToCp1252(utf8);
  const std::string stored = file.ReadStoredValue("TextContent", "");
  // Without a byte order mark the first two tests are the same. With one, a euro sign saved as
  // UTF-8 makes ReadValue return nothing, but the stored E2 82 AC converts to 80, as `expected`
  // does, and the third test matches. The second test covers Windows-1252 bytes left as they were
  // in such a file.
  if (expected == t.TextContent || expected == stored || (file.utf8Mode() && expected == Utf8ToCp1252(stored)))
    SetLayerText(t, utf8);
}

TextLayer ReadTextLayer(const SettingsFile& file, LayerIdRegistry& ids, int fontDpi) {
  TextLayer t;
  ReadLayerCommon(file, t, ids);
  ReadLayerText(file, t);
  t.TextColor = static_cast<RgbColor>(ReadNumber(file, "TextColor"));
  t.UseInternalFont = ReadNumber(file, "UseInternalFont");
  t.UseCustomFont = ReadNumber(file, "UseCustomFont");
  t.CustomFontName = file.ReadValue("CustomFontName", "");
  t.CustomFontSize = ReadNumber(file, "CustomFontSize");
  t.CustomFontStyle = ReadNumber(file, "CustomFontStyle");
  t.Style = ReadTextStyle(file);
  const int align = ReadNumber(file, "Align");
  // An unknown alignment falls back to left, which is also the value the writer leaves out.
  t.Align = align == kAlignCentre || align == kAlignRight ? align : kAlignLeft;
  t.MaxWidth = std::clamp(ReadNumber(file, "MaxWidth"), 0, kMaxFitWidth);
  // Has to follow the reads of name, size and style, which it passes on. The flag must be exactly
  // 1; otherwise no font is loaded here.
  if (t.UseCustomFont == 1) t.LoadedFont = Font::Load({t.CustomFontName, t.CustomFontSize, t.CustomFontStyle, fontDpi});
  return t;
}

ImageLayer ReadImageLayer(const SettingsFile& file, LayerIdRegistry& ids) {
  ImageLayer l;
  ReadLayerCommon(file, l, ids);
  l.ImagePath = file.ReadValue("ImagePath", "");
  l.UseTransparency = ReadNumber(file, "UseTransparency");
  l.TransparencyColor = static_cast<RgbColor>(ReadNumber(file, "TransparencyColor"));
  l.FlipX = ReadNumber(file, "FlipX");
  l.FlipY = ReadNumber(file, "FlipY");
  if (!l.ImagePath.empty()) {
    SharedImageResult loaded = LoadSharedImageFile(l.ImagePath);
    // The transparency and flip fields are filled before this call, so SetLayerImage gets a layer
    // that already has them. If loading fails, ImagePath stays set and the next save writes it
    // back.
    if (loaded.image) SetLayerImage(l, std::move(loaded.image), std::move(loaded.frames));
  }
  return l;
}

std::string TrimSpaces(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  // A text of spaces alone must stop here, as substr would throw for a start of npos. Otherwise "
  // a b " has its first letter at 2 and its last at 4, which gives 3 characters, "a b".
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string_view ProjectReadMessage(ProjectReadError error) {
  switch (error) {
    case ProjectReadError::None: return {};
    case ProjectReadError::EmptyFile: return kProjectEmptyFileMessage;
    case ProjectReadError::CannotRead: return kProjectCannotReadMessage;
    case ProjectReadError::NotAProjectFile: return kProjectNotValidMessage;
    case ProjectReadError::WrongVersion: return kProjectWrongVersionMessage;
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new error has no message.
  return {};
}

ProjectReadResult ReadProjectFile(const std::string& path, int fontDpi, LayerIdRegistry& ids) {
  ProjectReadResult result;
  struct stat info {};
  // Tested before opening, so that an empty file gets its own error and is not taken for one with
  // a wrong header. A failing stat is not reported here; the open below then decides.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    result.error = ProjectReadError::EmptyFile;
    return result;
  }
  SettingsFile file;
  if (!file.OpenSettingsFile(path, SettingsFile::Access::ReadOnly)) {
    result.error = ProjectReadError::CannotRead;
    return result;
  }
  file.SelectGroup("Header");
  // The name is compared without regard to case or outer spaces, while the version below must
  // match exactly: "2.0" is refused. Both checks come before the project is touched, so these
  // failures return a new project.
  if (AsciiLowered(TrimSpaces(file.ReadValue("FileID", ""))) != AsciiLowered(std::string(kProductName))) {
    result.error = ProjectReadError::NotAProjectFile;
    return result;
  }
  if (file.ReadValue("FileVersion", "") != kFileVersion) {
    result.error = ProjectReadError::WrongVersion;
    return result;
  }
  Project& p = result.project;
  p.ProjectPath = path;
  file.SelectGroup("General");
  // The key names are put together from the prefix here and again in WriteProjectFile; the two
  // loops must stay alike, since a misspelt key would silently read as 0.
  for (EffectKind kind : kEffectKinds) {
    const std::string prefix(EffectPrefix(kind));
    EffectSlot& slot = p.effect(kind);
    slot.Enabled = ReadNumber(file, "Add" + prefix + "Effect");
    slot.EntryIndex = ReadNumber(file, prefix + "Effect");
    slot.Color = static_cast<RgbColor>(ReadNumber(file, prefix + "Color"));
    slot.FlippedVert = ReadNumber(file, prefix + "FlippedVert");
    slot.FlippedHoriz = ReadNumber(file, prefix + "FlippedHoriz");
    slot.Transparency = ReadNumber(file, prefix + "Transparency");
    slot.PendingFlipVert = slot.FlippedVert;
    slot.PendingFlipHoriz = slot.FlippedHoriz;
  }
  p.AddBorders = ReadNumber(file, "AddBorders");
  p.BordersColor = static_cast<RgbColor>(ReadNumber(file, "BordersColor"));
  file.SelectGroup("Background");
  p.GradientType = ReadNumber(file, "GradientType");
  // The editor's colour bars hold 0..255; a hand-edited value outside is
  // pinned to the nearer end here too, so every reader shows the same bar.
  const auto readComponent = [&file](std::string_view key) { return std::clamp(ReadNumber(file, key), 0, 255); };
  p.FirstColorR = readComponent("FirstColorR");
  p.FirstColorG = readComponent("FirstColorG");
  p.FirstColorB = readComponent("FirstColorB");
  p.SecondColorR = readComponent("SecondColorR");
  p.SecondColorG = readComponent("SecondColorG");
  p.SecondColorB = readComponent("SecondColorB");
  // Selects another group, so it must come after the last read from "Background".
  p.Animation = ReadAnimation(file);

  std::vector<std::string> groups;
  file.SelectGroup("Layers");
  // The check matters when "Layers" is missing: SelectGroup then leaves the earlier group current,
  // and NextKey alone would walk that group's keys. The names are all collected before any layer
  // is read, because SelectGroup resets the position NextKey works from.
  if (file.ExamineKeys())
    while (file.NextKey()) groups.push_back(file.KeyValue());
  for (const std::string& group : groups) {
    file.SelectGroup(group);
    // A group without a "Type" key reads as 0 and so becomes a text layer.
    const std::int32_t type = ReadNumber(file, "Type");
    if (type == 0) {
      TextLayer t = ReadTextLayer(file, ids, fontDpi);
      // The two kinds live in separate vectors, so only LayerOrder keeps their common order. The
      // id is noted before the layer is moved away.
      p.LayerOrder.push_back(t.Id);
      p.TextLayers.push_back(std::move(t));
    } else if (type == 1) {
      ImageLayer l = ReadImageLayer(file, ids);
      p.LayerOrder.push_back(l.Id);
      p.ImageLayers.push_back(std::move(l));
    }
  }
  file.CloseSettingsFile();
  return result;
}

bool WriteProjectFile(const std::string& path, const Project& p) {
  SettingsFile file;
  if (!file.CreateSettingsFile(path)) return false;
  // Written before any group is selected, so it stands at the top of the file.
  file.WriteComment("Please do not modify this file by hand");
  file.SelectGroup("Header");
  file.WriteValue("FileID", kProductName);
  file.WriteValue("FileVersion", kFileVersion);
  file.SelectGroup("General");
  for (EffectKind kind : kEffectKinds) {
    const std::string prefix(EffectPrefix(kind));
    const EffectSlot& slot = p.effect(kind);
    file.WriteValue("Add" + prefix + "Effect", Num(slot.Enabled));
    file.WriteValue(prefix + "Effect", Num(slot.EntryIndex));
    file.WriteValue(prefix + "Color", Num(slot.Color));
    file.WriteValue(prefix + "FlippedVert", Num(slot.FlippedVert));
    file.WriteValue(prefix + "FlippedHoriz", Num(slot.FlippedHoriz));
    file.WriteValue(prefix + "Transparency", Num(slot.Transparency));
  }
  file.WriteValue("AddBorders", Num(p.AddBorders));
  file.WriteValue("BordersColor", Num(p.BordersColor));
  file.SelectGroup("Background");
  file.WriteValue("GradientType", Num(p.GradientType));
  file.WriteValue("FirstColorR", Num(p.FirstColorR));
  file.WriteValue("FirstColorG", Num(p.FirstColorG));
  file.WriteValue("FirstColorB", Num(p.FirstColorB));
  file.WriteValue("SecondColorR", Num(p.SecondColorR));
  file.WriteValue("SecondColorG", Num(p.SecondColorG));
  file.WriteValue("SecondColorB", Num(p.SecondColorB));
  WriteAnimation(file, p.Animation);

  // Finds a layer of either kind by its id, so the loop can follow LayerOrder across both vectors.
  const auto layers = IndexLayers(p);
  int position = 0;
  for (LayerId id : p.LayerOrder) {
    const auto found = layers.find(id);
    // An id without a layer is passed over before `position` moves on, so the keys stay without
    // gaps: for the ids 5, 9 and 7 with no layer 9, the file gets Layer0 = 5 and Layer1 = 7.
    if (found == layers.end()) continue;
    const ConstLayerRef layer = found->second;
    // Selected anew on each turn, because the turn before ended in its layer's own group. A new
    // group comes into being with its first value, so a project without layers gets no "Layers"
    // group.
    file.SelectGroup("Layers");
    file.WriteValue("Layer" + Num(position++), Num(id));
    file.SelectGroup(Num(id));
    if (const TextLayer* t = layer.text) {
      WriteLayerCommon(file, *t, 0);
      file.WriteValue("TextContent", t->TextContent);
      file.WriteValue("TextColor", Num(t->TextColor));
      file.WriteValue("UseInternalFont", Num(t->UseInternalFont));
      file.WriteValue("UseCustomFont", Num(t->UseCustomFont));
      file.WriteValue("CustomFontName", t->CustomFontName);
      file.WriteValue("CustomFontSize", Num(t->CustomFontSize));
      file.WriteValue("CustomFontStyle", Num(t->CustomFontStyle));
      // Stands beside TextContent, not in its place: ReadLayerText accepts it only while the two
      // agree.
      if (!t->TextContentUtf8.empty()) file.WriteValue("TextContentUtf8", t->TextContentUtf8);
      WriteTextStyle(file, t->Style);
      WriteUnlessDefault(file, "Align", t->Align, kAlignLeft);
      WriteUnlessDefault(file, "MaxWidth", t->MaxWidth, 0);
      WriteLayerEnd(file, *t);
    } else if (const ImageLayer* l = layer.image) {
      WriteLayerCommon(file, *l, 1);
      file.WriteValue("ImagePath", l->ImagePath);
      file.WriteValue("UseTransparency", Num(l->UseTransparency));
      file.WriteValue("TransparencyColor", Num(l->TransparencyColor));
      file.WriteValue("FlipX", Num(l->FlipX));
      file.WriteValue("FlipY", Num(l->FlipY));
      WriteLayerEnd(file, *l);
    }
  }
  // Until now the values were only gathered in memory. This call stores the whole file in one
  // atomic step, so its result is the one that tells whether the project was saved.
  return file.CloseSettingsFile();
}

std::string WithProjectExtension(const std::string& path) {
  // The length test keeps size() - 4 from wrapping round for short paths. "Bar.TSW" stays as it
  // is, while "bar.ts" becomes "bar.ts.tsw".
  const std::string tail = path.size() >= 4 ? AsciiLowered(path.substr(path.size() - 4)) : std::string();
  return tail == ".tsw" ? path : path + ".tsw";
}

std::string FilePart(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  // A path without a separator is returned whole; one that ends in a separator gives an empty
  // text.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramTitle() { return "Tandrel Stripewright v" + std::string(kProgramVersion); }

// Only the file name is shown, so "bars/Blue.tsw" puts "Blue.tsw" before the dash.
std::string ProjectWindowTitle(const std::string& projectPath) {
  return FilePart(projectPath) + " - " + ProgramTitle();
}

}  // namespace tsw
