/*
 * Carries out the window's editing commands on the project and keeps the pictures made from it. A
 * command changes project_ and then calls render, which takes in the controls' values, draws the
 * first frame into targets_ and offers the result to the history. renderCount_ goes up with each
 * render and stamps what is made on demand: later animation frames, the filled-in project with its
 * frames, and the hit map. A change without a render, as in moveLayer, leaves those at the
 * previous picture. Undo and redo come back through Restore, which renders without recording.
 */
#include "app/editor_controller.h"

namespace tsw {

// The history's callback captures this, so the controller has to stay at one address for as long
// as the history may call it.
EditorController::EditorController(EditorEnvironment environment, EditorView& view)
    : env_(std::move(environment)),
      view_(view),
      history_([this](const ProjectChange& change, ChangeDirection direction) -> const Project& {
        return Restore(change, direction);
      }) {}

void EditorController::render() {
  // Comes first: values that live in the controls would otherwise be missing from the picture and
  // from the recorded step.
  view_.applyControlsTo(project_);
  RenderUserbar(project_, env_.catalogs, targets_);
  ++renderCount_;
  view_.showPreview(targets_.preview);
  // A render out of Restore shows a state the history already holds, and one in the middle of a
  // drag is left for finishEdit to record.
  if (!restoring_ && !view_.editInProgress()) history_.record(project_, view_.typingSession());
}

// Neither renders nor reads the controls, so the edit's last change must already be in project_.
void EditorController::finishEdit() {
  if (!view_.editInProgress()) history_.record(project_);
}

void EditorController::undo() {
  if (!view_.editInProgress()) history_.undo();
}

void EditorController::redo() {
  if (!view_.editInProgress()) history_.redo();
}

const Project& EditorController::Restore(const ProjectChange& change, ChangeDirection direction) {
  ApplyProjectChange(project_, change, direction);
  // The layer the step touched comes into view; otherwise the selection stays.
  std::optional<LayerId> select = view_.selectedLayer();
  // Takes the first layer whose state on the side being restored is not empty: before for an undo,
  // after for a redo.
  for (const LayerChange& layer : change.layers)
    if (!(direction == ChangeDirection::Undo ? layer.before : layer.after).empty()) {
      select = layer.id;
      break;
    }
  restoring_ = true;
  // The controls are filled before render reads them back; the other way round, their old values
  // would overwrite the restored ones.
  view_.showRestored(project_, !change.layers.empty() || change.orderBefore.has_value(), select);
  render();
  restoring_ = false;
  return project_;
}

void EditorController::chooseEffectColor(EffectKind kind) {
  EffectSlot& slot = project_.effect(kind);
  if (const auto chosen = env_.ui->chooseColor(slot.Color)) {
    slot.Color = *chosen;
    render();
  }
}

void EditorController::flipEffect(EffectKind kind, bool vertical) {
  EffectSlot& slot = project_.effect(kind);
  if (vertical) {
    // The pending mark asks the next render to turn the catalog's picture, while FlippedVert
    // remembers the orientation. Two flips take FlippedVert from 0 to 1 and back to 0, each with a
    // pending turn of its own.
    slot.PendingFlipVert = 1;
    slot.FlippedVert = slot.FlippedVert == 0 ? 1 : 0;
  } else {
    slot.PendingFlipHoriz = 1;
    slot.FlippedHoriz = slot.FlippedHoriz == 0 ? 1 : 0;
  }
  render();
}

// Gives null both for no id and for an id the project lacks, which is what turns the setters below
// into no-ops.
LayerBase* EditorController::Layer(std::optional<LayerId> id) {
  if (!id) return nullptr;
  const LayerRef layer = FindLayer(project_, *id);
  return layer ? layer.base() : nullptr;
}

void EditorController::setLayerTransparency(std::optional<LayerId> id, int value) {
  if (LayerBase* layer = Layer(id)) {
    layer->Transparency = value;
    render();
  }
}

void EditorController::setLayerScale(std::optional<LayerId> id, int value) {
  if (LayerBase* layer = Layer(id)) {
    layer->Scale = value;
    render();
  }
}

void EditorController::setLayerPosition(std::optional<LayerId> id, bool x, int value) {
  if (LayerBase* layer = Layer(id)) {
    (x ? layer->PosX : layer->PosY) = value;
    render();
  }
}

const LayerBase* EditorController::moveLayer(std::optional<LayerId> id, int dx, int dy) {
  LayerBase* layer = Layer(id);
  if (layer == nullptr) return nullptr;
  layer->PosX += dx;
  layer->PosY += dy;
  return layer;
}

std::optional<LayerId> EditorController::layerAt(int x, int y) {
  // The shown frame can be left over from a longer animation: with frame 7 shown and 4 frames
  // remaining, frame 0 is searched.
  const int frame = shownFrame_ < frameCount() ? shownFrame_ : 0;
  // The layer under the pointer in what the preview shows.
  FilledFrame(frame);
  // The fill count is compared as well, because setPreviewFill changes what is shown without a
  // render.
  if (hitMapRender_ != renderCount_ || hitMapFrame_ != frame || hitMapFill_ != fillCount_) {
    hitMap_ = LayerHitMap(filled_ ? *filled_ : project_, frame);
    hitMapRender_ = renderCount_;
    hitMapFrame_ = frame;
    hitMapFill_ = fillCount_;
  }
  return hitMap_.at(x, y);
}

int EditorController::frameCount() const { return AnimationFrameCount(project_); }

// Null for frame 0 and for frames out of range; the callers then use targets_, which holds the
// first frame. A returned pointer lasts until frames_ is assigned anew.
const EditorController::RenderedFrame* EditorController::Frame(int frame) {
  if (frame <= 0 || frame >= frameCount()) return nullptr;
  // The size is checked too: the project's frame count can change before the next render, and the
  // index below must stay inside the list.
  if (framesRender_ != renderCount_ || frames_.size() != static_cast<std::size_t>(frameCount())) {
    frames_.assign(static_cast<std::size_t>(frameCount()), {});
    framesRender_ = renderCount_;
  }
  RenderedFrame& kept = frames_[static_cast<std::size_t>(frame)];
  if (kept.userbar.empty()) {
    RenderTargets targets;
    RenderUserbar(project_, env_.catalogs, targets, frame);
    kept = {std::move(targets.userbar), std::move(targets.preview)};
  }
  return &kept;
}

const Image& EditorController::frameUserbar(int frame) {
  const RenderedFrame* kept = Frame(frame);
  return kept != nullptr ? kept->userbar : targets_.userbar;
}

const Image& EditorController::framePreview(int frame) {
  const RenderedFrame* kept = Frame(frame);
  return kept != nullptr ? kept->preview : targets_.preview;
}

void EditorController::setLayerMotion(std::optional<LayerId> id, const LayerMotion& motion) {
  if (LayerBase* layer = Layer(id)) {
    layer->Motion = motion;
    render();
  }
}

void EditorController::chooseBorderColor() {
  if (const auto chosen = env_.ui->chooseColor(project_.BordersColor)) {
    project_.BordersColor = *chosen;
    render();
  }
}

void EditorController::setPreviewFill(PreviewFill fill) {
  fill_ = std::move(fill);
  ++fillCount_;
  filled_.reset();
  filledFrames_.clear();
  // Matches no render count, since those start at 0 and go up, so the next FilledFrame runs the
  // new fill.
  filledRender_ = -1;
}

const EditorController::RenderedFrame* EditorController::FilledFrame(int frame) {
  if (!fill_) return nullptr;
  if (filledRender_ != renderCount_) {
    filled_ = fill_(project_);
    // The render before carried out the project's flips on the catalogs:
    // the filled copy, made since, has none pending.
    if (filled_) AlignPendingFlips(*filled_, env_.catalogs);
    // The count comes from the filled project, which may differ from the project's own. Without
    // one the list is empty and the callers fall back to the project's frames.
    filledFrames_.assign(filled_ ? static_cast<std::size_t>(AnimationFrameCount(*filled_)) : 0, {});
    filledRender_ = renderCount_;
  }
  if (!filled_ || frame < 0 || static_cast<std::size_t>(frame) >= filledFrames_.size()) return nullptr;
  // Frame 0 is kept here too, unlike in Frame, because targets_ holds the unfilled project's first
  // frame.
  RenderedFrame& kept = filledFrames_[static_cast<std::size_t>(frame)];
  if (kept.userbar.empty()) {
    RenderTargets targets;
    RenderUserbar(*filled_, env_.catalogs, targets, frame);
    kept = {std::move(targets.userbar), std::move(targets.preview)};
  }
  return &kept;
}

const Image& EditorController::shownUserbar(int frame) {
  const RenderedFrame* filled = FilledFrame(frame);
  return filled != nullptr ? filled->userbar : frameUserbar(frame);
}

const Image& EditorController::shownPreview(int frame) {
  const RenderedFrame* filled = FilledFrame(frame);
  return filled != nullptr ? filled->preview : framePreview(frame);
}

}  // namespace tsw
