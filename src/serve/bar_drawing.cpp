#include "serve/bar_drawing.h"

#include "batch/batch_render.h"
#include "image/codecs/image_encode.h"
#include "model/template_fields.h"

namespace tsw {

BarPainter::Own& BarPainter::ownFor(const std::shared_ptr<const BarTemplate>& bar) {
  // Copies of templates no longer loaded go first.
  for (auto it = own_.begin(); it != own_.end();) {
    if (it->second.bar.expired())
      it = own_.erase(it);
    else
      ++it;
  }
  auto found = own_.find(bar.get());
  if (found != own_.end() && found->second.bar.lock() == bar) return found->second;
  Own own{bar, WithOwnFonts(bar->project), bar->catalogs};
  return own_.insert_or_assign(bar.get(), std::move(own)).first->second;
}

std::vector<std::uint8_t> BarPainter::draw(const BarJob& job, std::string& fault) {
  Own& own = ownFor(job.bar);
  Project filled = own.project;
  // Templates whose pictures depend on a field are not loaded, so no picture
  // is ever read here.
  const PictureSource noPictures = [](const std::string&) { return SharedImageResult{}; };
  fault = FillProjectFromRow(filled, job.bar->places, job.row, job.columns, noPictures);
  if (!fault.empty()) return {};
  AlignPendingFlips(filled, own.catalogs);
  targets_.preview = Image();  // an empty target is not drawn
  BatchOutput output;
  if (job.format == BarFormat::Gif)
    output.animated = AnimationFormat::Gif;
  else
    output.still = ExportFormat::Png;
  std::vector<std::uint8_t> bytes = EncodeBatchBar(filled, own.catalogs, targets_, output);
  if (bytes.empty()) fault = "the bar cannot be encoded";
  return bytes;
}

std::vector<std::uint8_t> ErrorBarPng(std::string_view message) {
  Project project;
  for (EffectSlot& effect : project.Effects) effect.Enabled = 0;
  // Light red, so that the built-in font's black letters in their light
  // outline read as they do on any userbar.
  project.FirstColorR = 255, project.FirstColorG = 150, project.FirstColorB = 150;
  project.SecondColorR = 230, project.SecondColorG = 90, project.SecondColorB = 90;
  project.AddBorders = 1;
  project.BordersColor = MakeRgb(120, 0, 0);
  LayerIdRegistry ids;
  TextLayer text;
  text.Id = ids.NewLayerId();
  text.Name = "Error";
  text.UseInternalFont = 1;
  text.TextColor = MakeRgb(0, 0, 0);
  text.PosX = 5;
  text.PosY = 5;
  text.MaxWidth = kUserbarWidth - 10;
  SetLayerText(text, message);
  project.LayerOrder.push_back(text.Id);
  project.TextLayers.push_back(std::move(text));
  EffectCatalogs none;
  RenderTargets targets;
  targets.preview = Image();
  RenderUserbar(project, none, targets);
  return EncodeImage(targets.userbar, ExportFormat::Png);
}

}  // namespace tsw
