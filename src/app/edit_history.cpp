#include "app/edit_history.h"

#include <QUndoCommand>

namespace tsw {

// One recorded edit. It is pushed after the edit was carried out, so its
// first redo, which the stack runs on the push, has nothing left to do.
class EditHistory::Step : public QUndoCommand {
 public:
  Step(EditHistory& history, ProjectChange change, int typingSession)
      : history_(history), change_(std::move(change)), typingSession_(typingSession) {}

  // Each keystroke in a field changes the bar; the whole value typed is one
  // step, and one typed back to where it was is none.
  int id() const override { return typingSession_ != 0 ? 1 : -1; }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const Step*>(other);
    if (next->typingSession_ != typingSession_) return false;
    change_ = CombineChanges(std::move(change_), next->change_);
    setObsolete(change_.empty());
    return true;
  }

  void undo() override { history_.Apply(change_, ChangeDirection::Undo); }
  void redo() override {
    if (pushed_) history_.Apply(change_, ChangeDirection::Redo);
    pushed_ = true;
  }

 private:
  EditHistory& history_;
  ProjectChange change_;
  const int typingSession_;
  bool pushed_ = false;
};

EditHistory::EditHistory(Restore restore) : restore_(std::move(restore)) { stack_.setUndoLimit(kStepLimit); }

void EditHistory::start(const Project& project) {
  stack_.clear();
  recorded_ = project;
}

bool EditHistory::record(const Project& project, int typingSession) {
  ProjectChange change = CompareProjects(recorded_, project);
  if (change.empty()) return false;
  recorded_ = project;
  stack_.push(new Step(*this, std::move(change), typingSession));
  return true;
}

void EditHistory::Apply(const ProjectChange& change, ChangeDirection direction) {
  recorded_ = restore_(change, direction);
}

}  // namespace tsw
