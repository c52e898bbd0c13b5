// Every implementation of the frame transforms by name, for the tests and
// the benchmarks that hold the paths to one another: the scalar path, built
// here and not shipped, and the two the DLL chooses from.
#pragma once

#include "imaging/transform_paths.h"

namespace vortane {

enum class TransformPathId { Scalar, Sse2, Avx2 };

// The path of `id`, or nullptr when this processor lacks its instructions.
const TransformPath* transformPath(TransformPathId id) noexcept;

// The kernels one sample at a time (transforms_scalar.cpp).
const TransformPath& scalarTransformPath() noexcept;

}  // namespace vortane
