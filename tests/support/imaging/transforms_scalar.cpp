// The scalar path: the kernels one sample at a time. The tests and benchmarks
// hold the vector paths to it; the DLL does not ship it.
#include "imaging/scalar_lanes.h"
#include "imaging/transform_kernels.h"
#include "support/imaging/transform_path_lookup.h"

namespace vortane {

const TransformPath& scalarTransformPath() noexcept {
  static constexpr TransformPath path = kernels::makeTransformPath<kernels::ScalarLanes>("scalar");
  return path;
}

}  // namespace vortane
