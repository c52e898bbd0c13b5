#include "support/imaging/transform_path_lookup.h"

namespace vortane {

const TransformPath* transformPath(TransformPathId id) noexcept {
  switch (id) {
    case TransformPathId::Scalar:
      return &scalarTransformPath();
    case TransformPathId::Sse2:
      return &sse2TransformPath();
    case TransformPathId::Avx2:
      // The DLL runs AVX2 exactly when the processor has it.
      return &activeTransformPath() == &avx2TransformPath() ? &avx2TransformPath() : nullptr;
  }
  return nullptr;
}

}  // namespace vortane
