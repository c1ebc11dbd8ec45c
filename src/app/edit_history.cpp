#include "app/edit_history.h"

#include <QUndoCommand>

namespace tsw {

// One recorded edit. It is pushed after the edit was carried out, so its
// first redo, which the stack runs on the push, has nothing left to do.
class EditHistory::Step : public QUndoCommand {
 public:
  Step(EditHistory& history, ProjectChange change) : history_(history), change_(std::move(change)) {}

  void undo() override { history_.Apply(change_, ChangeDirection::Undo); }
  void redo() override {
    if (pushed_) history_.Apply(change_, ChangeDirection::Redo);
    pushed_ = true;
  }

 private:
  EditHistory& history_;
  const ProjectChange change_;
  bool pushed_ = false;
};

EditHistory::EditHistory(Restore restore) : restore_(std::move(restore)) { stack_.setUndoLimit(kStepLimit); }

void EditHistory::start(const Project& project) {
  stack_.clear();
  recorded_ = project;
}

bool EditHistory::record(const Project& project) {
  ProjectChange change = CompareProjects(recorded_, project);
  if (change.empty()) return false;
  recorded_ = project;
  stack_.push(new Step(*this, std::move(change)));
  return true;
}

void EditHistory::Apply(const ProjectChange& change, ChangeDirection direction) {
  recorded_ = restore_(change, direction);
}

}  // namespace tsw
