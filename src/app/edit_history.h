#pragma once

#include <QUndoStack>

#include <functional>

#include "model/project.h"
#include "model/project_change.h"

namespace tsw {

// The project's undo history. A step is recorded after an edit has been
// carried out: it holds the change between the project as the previous step
// left it and the project now, as old and new values, with layers named by
// their ids. Undoing or redoing a step hands its change to `restore`, which
// puts it into the project and answers the project as it then stands.
class EditHistory {
 public:
  using Restore = std::function<const Project&(const ProjectChange&, ChangeDirection)>;

  // Steps kept; the oldest go first.
  static constexpr int kStepLimit = 1000;

  explicit EditHistory(Restore restore);

  // Forgets every step; `project` is where the next one starts from.
  void start(const Project& project);
  // A step for what changed since the last one; false when nothing did.
  // Steps of one typing session (not 0) in a text field become one step.
  bool record(const Project& project, int typingSession = 0);

  void undo() { stack_.undo(); }
  void redo() { stack_.redo(); }
  bool canUndo() const { return stack_.canUndo(); }
  bool canRedo() const { return stack_.canRedo(); }
  int steps() const { return stack_.count(); }

 private:
  class Step;

  void Apply(const ProjectChange& change, ChangeDirection direction);

  Restore restore_;
  Project recorded_;  // the project as the last step left it
  QUndoStack stack_;
};

}  // namespace tsw
