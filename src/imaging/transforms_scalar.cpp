// The scalar path: the kernels one sample at a time.
#include "imaging/scalar_lanes.h"
#include "imaging/transform_kernels.h"
#include "imaging/transform_paths.h"

namespace vortane {

const TransformPath& scalarTransformPath() noexcept {
  static constexpr TransformPath path = kernels::makeTransformPath<kernels::ScalarLanes>("scalar");
  return path;
}

}  // namespace vortane
