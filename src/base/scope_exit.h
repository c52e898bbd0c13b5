// Runs a function when its scope ends, unless dismissed first: the rollback
// of a sequence of steps, written once beside the first step it undoes.
#pragma once

#include <utility>

namespace vortane {

template <class Undo>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Undo undo) noexcept : undo_(std::move(undo)) {}
  ~ScopeExit() {
    if (armed_) undo_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  // The steps went through: nothing is undone.
  void dismiss() noexcept { armed_ = false; }

 private:
  Undo undo_;
  bool armed_ = true;
};

}  // namespace vortane
