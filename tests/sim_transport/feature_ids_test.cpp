// The stand-in camera holds its own list of the features it has: it must be
// the system's feature table, identifier for identifier and kind for kind,
// or a test against the stand-in would pass on a feature the system reads
// wrongly, or miss one it never reads.
#include <gtest/gtest.h>

#include <cstdint>

#include "feature_table.h"
#include "features/feature_table.h"

namespace sim_test {
namespace {

TEST(StandInFeatures, AreTheSystemsFeatureTableRowForRow) {
  const auto& system = vortane::kFeatureTable;
  ASSERT_EQ(static_cast<size_t>(transport_sim::kFeatureCount), system.size());
  for (size_t i = 0; i < system.size(); ++i) {
    const transport_sim::FeatureDefinition& stand = transport_sim::kFeatures[i];
    SCOPED_TRACE(::testing::Message() << "row " << i << ", feature 0x" << std::hex << stand.id);
    EXPECT_EQ(stand.id, static_cast<uint32_t>(system[i].id));
    EXPECT_EQ(static_cast<int32_t>(stand.kind), static_cast<int32_t>(system[i].kind));
  }
}

// The identifiers the stand-in's camera model acts on by name.
TEST(StandInFeatures, NamedIdentifiersAreTheSystems) {
  using vortane::FeatureId;
  namespace f = transport_sim::feature;
  const struct {
    uint32_t standIn;
    FeatureId system;
  } cases[] = {
      {f::kText004, FeatureId::Text004},
      {f::kModelName, FeatureId::ModelName},
      {f::kText084, FeatureId::Text084},
      {f::kText0A4, FeatureId::Text0A4},
      {f::kText0C4, FeatureId::Text0C4},
      {f::kWidth, FeatureId::Width},
      {f::kHeight, FeatureId::Height},
      {f::kPixelFormat, FeatureId::PixelFormat},
      {f::kTestImage, FeatureId::TestImage},
      {f::kAcquisitionCommand, FeatureId::AcquisitionCommand},
      {f::kSoftwareTrigger, FeatureId::SoftwareTrigger},
      {f::kTriggerMode, FeatureId::TriggerMode},
      {f::kTriggerSource, FeatureId::TriggerSource},
      {f::kBalanceSelector, FeatureId::BalanceSelector},
      {f::kBalanceValue, FeatureId::BalanceValue},
  };
  for (const auto& c : cases) EXPECT_EQ(c.standIn, static_cast<uint32_t>(c.system)) << std::hex << c.standIn;
}

}  // namespace
}  // namespace sim_test
