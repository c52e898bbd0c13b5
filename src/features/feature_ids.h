// Identifiers of every camera feature the system touches, and their kinds.
// The feature table (feature_table.h) gives each its name and enumeration
// texts.
#pragma once

#include <cstdint>

namespace vortane {

enum class FeatureId : uint32_t {
  Setting000 = 0x000,
  Text004 = 0x004,
  ModelName = 0x024,
  Text084 = 0x084,
  Text0A4 = 0x0a4,
  Text0C4 = 0x0c4,
  Width = 0x108,
  Height = 0x10c,
  Setting110 = 0x110,
  Setting114 = 0x114,
  Flag118 = 0x118,
  Flag11C = 0x11c,
  PixelFormat = 0x120,
  TestImage = 0x124,
  Setting128 = 0x128,
  AcquisitionCommand = 0x154,
  SoftwareTrigger = 0x164,
  TriggerMode = 0x204,
  TriggerSource = 0x208,
  TriggerCondition = 0x20c,
  Setting210 = 0x210,
  ExposureMode = 0x254,
  StrobeSource = 0x258,
  StrobePolarity = 0x25c,
  Setting260 = 0x260,
  Setting264 = 0x264,
  LevelCommand = 0x268,
  Setting300 = 0x300,
  Setting304 = 0x304,
  Setting30C = 0x30c,
  BalanceAuto = 0x318,
  BalanceSelector = 0x31c,
  BalanceValue = 0x320,
  Setting338 = 0x338,
  ColorInterpolation = 0x33c,
  UserSetSelector = 0x400,
  UserSetCommand404 = 0x404,
  UserSetCommand408 = 0x408,
  DefaultUserSet = 0x40c,
  Setting410 = 0x410,
  LineSelector = 0x418,
  LineDirection = 0x41c,
  Reading420 = 0x420,
  Reading424 = 0x424,
  UserOutput428 = 0x428,
  UserOutput42C = 0x42c,
  Setting430 = 0x430,
  Setting434 = 0x434,
};

// The transport layer's feature kinds.
enum class FeatureKind : int32_t { Integer = 0, String = 1, Command = 7 };

}  // namespace vortane
