#include "render/text_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/text_encoding.h"
#include "render/builtin_font.h"
#include "render/layer_ink_box.h"
#include "text/text_runs.h"

namespace tsw {
namespace {

constexpr char32_t kEllipsis = U'\u2026';

// The box the layer paints when it draws `text` (UTF-8 for a system font,
// Windows-1252 for the built-in one) left-aligned at its own place, with
// `font` for a system font.
InkBox DrawnBox(const TextLayer& layer, const std::shared_ptr<const Font>& font, const std::string& text) {
  TextLayer plain = layer;
  plain.Align = kAlignLeft;
  plain.MaxWidth = 0;
  if (layer.UseInternalFont == 1) {
    plain.TextContent = text;
    plain.TextContentUtf8.clear();
  } else {
    plain.LoadedFont = font;
    SetLayerText(plain, text);
  }
  return LayerInkBox(ConstLayerRef(&plain, nullptr));
}

// The longest beginning of a text that still fits: `fits(k)` tells whether
// the first k of `count` pieces do. Widths grow with k, so the search
// doubles k until it no longer fits and then halves the gap; it asks about
// few pieces when few fit, however long the text.
std::size_t LongestFitting(std::size_t count, const auto& fits) {
  std::size_t good = 0, bad = count + 1;  // 0 always fits; count + 1 stands for past the end
  for (std::size_t k = 1;; k *= 2) {
    const std::size_t probe = std::min(k, count);
    if (probe <= good) break;
    if (!fits(probe)) {
      bad = probe;
      break;
    }
    good = probe;
  }
  if (good == count) return count;
  while (bad - good > 1) {
    const std::size_t mid = good + (bad - good) / 2;
    (fits(mid) ? good : bad) = mid;
  }
  return good;
}

// A system-font text too wide for its MaxWidth: the largest pixel height
// from its own down to kMinFitPixelHeight at which it fits, and when none
// does, its longest beginning (whole clusters) with an ellipsis where the
// font has one, at the smallest height. A hopeless text, of more clusters
// than the widest limit has pixels, goes straight to the cut.
void FitSystemText(const TextLayer& layer, TextPlacement& p, InkBox& box, bool hopeless) {
  const std::shared_ptr<const Font> own = p.font;
  const int ownHeight = own->pixelHeight();
  std::map<int, InkBox> boxes;  // of each height tried
  const auto fits = [&](int px) {
    const std::shared_ptr<const Font> smaller = own->resized(px);
    if (!smaller) return false;
    const InkBox b = DrawnBox(layer, smaller, p.text);
    boxes[px] = b;
    return b.width <= layer.MaxWidth;
  };
  if (ownHeight > kMinFitPixelHeight && !hopeless) {
    // The height where the width scales to the limit first, then halving
    // the heights left until the largest that fits is found.
    const long long guess = box.empty() ? kMinFitPixelHeight
                                        : static_cast<long long>(ownHeight) * layer.MaxWidth / box.width;
    const int first = static_cast<int>(std::clamp<long long>(guess, kMinFitPixelHeight, ownHeight - 1));
    int best = 0, low = kMinFitPixelHeight, high = ownHeight - 1;
    if (fits(first)) {
      best = first;
      low = first + 1;
    } else {
      high = first - 1;
    }
    while (low <= high) {
      const int mid = low + (high - low) / 2;
      if (fits(mid)) {
        best = mid;
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    if (best > 0) {
      p.font = own->resized(best);
      p.pixelHeight = best;
      p.shrunk = true;
      box = boxes[best];
      return;
    }
  }
  if (ownHeight > kMinFitPixelHeight) {
    if (const auto smallest = own->resized(kMinFitPixelHeight)) {
      p.font = smallest;
      p.pixelHeight = kMinFitPixelHeight;
      p.shrunk = true;
    }
  }
  const std::u32string text = Utf8ToUnicode(p.text);
  const std::vector<std::size_t> starts = ClusterStarts(text);
  const bool ellipsis = p.font->hasGlyph(kEllipsis);
  const auto cutTo = [&](std::size_t clusters) {
    std::u32string kept = text.substr(0, clusters < starts.size() ? starts[clusters] : text.size());
    if (ellipsis) kept += kEllipsis;
    return UnicodeToUtf8(kept);
  };
  if (starts.empty()) return;
  const std::size_t kept = LongestFitting(std::min<std::size_t>(starts.size() - 1, kMaxFitWidth), [&](std::size_t k) {
    return DrawnBox(layer, p.font, cutTo(k)).width <= layer.MaxWidth;
  });
  p.text = cutTo(kept);
  p.cut = true;
  box = DrawnBox(layer, p.font, p.text);
}

// A built-in-font text too wide for its MaxWidth loses whole glyphs at its
// end until it fits.
void FitBuiltinText(const TextLayer& layer, TextPlacement& p, InkBox& box) {
  const std::string text = p.text;
  const std::size_t kept = LongestFitting(text.size(), [&](std::size_t k) {
    return DrawnBox(layer, nullptr, text.substr(0, k)).width <= layer.MaxWidth;
  });
  p.text = text.substr(0, kept);
  p.cut = true;
  box = DrawnBox(layer, nullptr, p.text);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A character as a note shows it: quoted, or as its code when it is an
// invisible control character (a tab, a line break).
std::string Shown(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
  }
  return Quoted(UnicodeToUtf8(std::u32string(1, c)));
}

}  // namespace

TextPlacement PlaceTextLayer(const TextLayer& layer) {
  TextPlacement p;
  p.x = layer.PosX;
  p.y = layer.PosY;
  const bool builtin = layer.UseInternalFont == 1;
  if (builtin) {
    p.text = layer.TextContent;
  } else {
    p.font = layer.LoadedFont;
    p.text = LayerText(layer);
    p.pixelHeight = p.ownPixelHeight = p.font ? p.font->pixelHeight() : 0;
  }
  const bool drawn = builtin || (layer.UseCustomFont == 1 && p.font);
  if (!drawn || (layer.Align == kAlignLeft && layer.MaxWidth <= 0)) return p;
  // A text of more clusters than the widest limit has pixels is not
  // measured whole when it has a limit: it is cut anyway.
  const bool measureWhole = builtin || layer.MaxWidth <= 0 ||
                            ClusterStarts(Utf8ToUnicode(p.text)).size() <= static_cast<std::size_t>(kMaxFitWidth);
  InkBox box = measureWhole ? DrawnBox(layer, p.font, p.text) : InkBox{0, 0, kMaxFitWidth + 1, 1};
  if (layer.MaxWidth > 0 && box.width > layer.MaxWidth) {
    if (builtin)
      FitBuiltinText(layer, p, box);
    else
      FitSystemText(layer, p, box, !measureWhole);
  }
  if (p.shrunk) {
    // A smaller text keeps the middle of its capitals where the layer's own
    // size has it (about 0.35 em above the baseline), so it stays on the
    // line of the bar it was placed on.
    const int ownAscent = layer.LoadedFont->ascent(), ascent = p.font->ascent();
    p.y += ownAscent - ascent - static_cast<int>(std::lround(0.35 * (p.ownPixelHeight - p.pixelHeight)));
  }
  if (layer.Align != kAlignLeft && !box.empty()) {
    const int left = layer.Align == kAlignCentre ? layer.PosX + CentredStart(box.width, 0) : layer.PosX - box.width;
    p.x += left - box.x;
  }
  return p;
}

std::vector<std::string> TextLayerNotes(const Project& project) {
  std::vector<std::string> notes;
  const auto layers = IndexLayers(project);
  for (const LayerId id : project.LayerOrder) {
    const auto found = layers.find(id);
    if (found == layers.end() || found->second.text == nullptr) continue;
    const TextLayer& layer = *found->second.text;
    if (layer.Hidden == 1) continue;  // nothing of it is drawn
    const std::string name = "layer " + Quoted(layer.Name) + ": ";
    if (layer.UseInternalFont == 1) {
      std::string lacks[2];  // drawn as "Z", drawn as "?"
      for (const BuiltinFontGap& gap : BuiltinFontGaps(LayerText(layer))) {
        std::string& list = lacks[gap.drawnAs == 'Z' ? 0 : 1];
        list += (list.empty() ? "" : ", ") + Shown(gap.character);
      }
      std::string said;
      if (!lacks[0].empty()) said = lacks[0] + " (drawn as \"Z\")";
      if (!lacks[1].empty()) said += (said.empty() ? "" : " and ") + lacks[1] + " (drawn as \"?\")";
      if (!said.empty()) notes.push_back(name + "the built-in font lacks " + said);
    }
    if (layer.MaxWidth <= 0) continue;
    const TextPlacement p = PlaceTextLayer(layer);
    const std::string within = " to fit within " + std::to_string(layer.MaxWidth) + " px";
    if (p.cut)
      notes.push_back(name + "the text " + Quoted(LayerText(layer)) + " was cut to " +
                      Quoted(layer.UseInternalFont == 1 ? Cp1252ToUtf8(p.text) : p.text) +
                      (p.shrunk ? " at " + std::to_string(p.pixelHeight) + " px" : "") + within);
    else if (p.shrunk)
      notes.push_back(name + "the text " + Quoted(LayerText(layer)) + " was drawn at " +
                      std::to_string(p.pixelHeight) + " px instead of " + std::to_string(p.ownPixelHeight) + " px" +
                      within);
  }
  return notes;
}

}  // namespace tsw
