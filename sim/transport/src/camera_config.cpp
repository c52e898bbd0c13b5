/*
 * Turns JSON text into a SimConfig, or into one error message that says what is wrong. parseConfig
 * parses the whole text, checks the top-level keys and hands the entries of the cameras array to
 * parseCamera, which starts from CameraConfig's defaults and overwrites what the entry names. The
 * helpers report a bad value by throwing ConfigError through fail, and parseConfig catches it, so
 * no half-filled configuration reaches a caller. Feature keys are checked against the feature
 * table before their values are read.
 */
#include "camera_config.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "feature_table.h"

namespace transport_sim {
namespace {

using nlohmann::json;

struct ConfigError {
  std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw ConfigError{message}; }

// Refusing keys outside the list turns a misspelt setting such as "widht" into an error instead of
// a default that silently stays.
void allowOnly(const json& object, std::initializer_list<const char*> keys, const std::string& where) {
  if (!object.is_object()) fail(where + " must be an object");
  for (const auto& item : object.items()) {
    bool known = false;
    for (const char* key : keys) known = known || item.key() == key;
    if (!known) fail("unknown key \"" + item.key() + "\" in " + where);
  }
}

int32_t toInt32(const json& value, const std::string& where) {
  // A JSON 60.0 is a floating-point number to the library and is refused here, though 60 passes.
  if (!value.is_number_integer()) fail(where + " must be an integer");
  const int64_t number = value.get<int64_t>();
  // An unsigned value above the int64 range would turn negative in `number`: 18446744073709551615
  // reads as -1 and would pass the range test below, so the unsigned reading is tested first.
  if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{std::numeric_limits<uint32_t>::max()}) {
    fail(where + " is out of range");
  }
  // Unsigned 32-bit values are taken as their two's-complement int32.
  if (number < std::numeric_limits<int32_t>::min() || number > int64_t{std::numeric_limits<uint32_t>::max()}) {
    fail(where + " is out of range");
  }
  // 4294967295 becomes -1 and 2147483648 becomes -2147483648, while -5 stays -5.
  return static_cast<int32_t>(static_cast<uint32_t>(number));
}

std::string toText(const json& value, const std::string& where) {
  if (!value.is_string()) fail(where + " must be a string");
  return value.get<std::string>();
}

// A feature identifier key: "0x208" or "520", and a feature the camera has.
uint32_t featureKey(const std::string& key, const std::string& where) {
  size_t used = 0;
  unsigned long id = 0;
  try {
    // Base 0 lets the prefix choose the base, so "0x208" and "520" give the same identifier and
    // "010" would be read as octal 8.
    id = std::stoul(key, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  // A failed conversion leaves `used` at 0, which differs from the length of a non-empty key;
  // trailing characters, as in "520x", leave it at 3 of 4.
  if (key.empty() || used != key.size() || featureIndex(static_cast<uint32_t>(id)) < 0 || id > 0xFFFFFFFFul) {
    fail("\"" + key + "\" in " + where + " is not a feature identifier");
  }
  return static_cast<uint32_t>(id);
}

// The identifier must have passed featureKey, since an unknown one would index the table at a
// negative position.
FeatureKind kindOf(uint32_t id) { return kFeatures[featureIndex(id)].kind; }

CameraConfig parseCamera(const json& object, const std::string& where) {
  allowOnly(object, {"pixelFormat", "width", "height", "fps", "model", "deviceId", "texts", "features", "access"},
            where);
  CameraConfig camera;
  if (object.contains("pixelFormat")) camera.pixelFormat = toText(object["pixelFormat"], where + ".pixelFormat");
  if (object.contains("width")) camera.width = toInt32(object["width"], where + ".width");
  if (object.contains("height")) camera.height = toInt32(object["height"], where + ".height");
  if (object.contains("fps")) {
    if (!object["fps"].is_number()) fail(where + ".fps must be a number");
    camera.framesPerSecond = object["fps"].get<double>();
  }
  if (object.contains("model")) camera.model = toText(object["model"], where + ".model");
  if (object.contains("deviceId")) camera.deviceId = toText(object["deviceId"], where + ".deviceId");
  if (object.contains("texts")) {
    const json& texts = object["texts"];
    if (!texts.is_object()) fail(where + ".texts must be an object");
    for (const auto& item : texts.items()) {
      const std::string at = where + ".texts." + item.key();
      const uint32_t id = featureKey(item.key(), where + ".texts");
      if (kindOf(id) != FeatureKind::String) fail(at + " is not a string feature");
      camera.texts[id] = toText(item.value(), at);
    }
  }
  if (object.contains("features")) {
    const json& features = object["features"];
    if (!features.is_object()) fail(where + ".features must be an object");
    for (const auto& item : features.items()) {
      const std::string at = where + ".features." + item.key();
      const uint32_t id = featureKey(item.key(), where + ".features");
      if (kindOf(id) == FeatureKind::String) {
        // This section is read after texts, so a string feature named in both keeps the value
        // given here.
        camera.texts[id] = toText(item.value(), at);
      } else if (kindOf(id) == FeatureKind::Integer) {
        camera.integers[id] = toInt32(item.value(), at);
      } else {
        fail(at + " is a command and holds no value");
      }
    }
  }
  if (object.contains("access")) {
    const json& access = object["access"];
    if (!access.is_object()) fail(where + ".access must be an object");
    for (const auto& item : access.items()) {
      const uint32_t id = featureKey(item.key(), where + ".access");
      camera.access[id] = toInt32(item.value(), where + ".access." + item.key());
    }
  }
  return camera;
}

}  // namespace

SimConfig defaultConfig() {
  SimConfig config;
  config.cameras.emplace_back();
  return config;
}

std::optional<SimConfig> parseConfig(const std::string& text, std::string& error) {
  try {
    const json root = json::parse(text);
    allowOnly(root, {"interfaces", "cameras"}, "the configuration");
    SimConfig config;
    if (root.contains("interfaces")) {
      const int32_t interfaces = toInt32(root["interfaces"], "interfaces");
      if (interfaces < 0) fail("interfaces must not be negative");
      config.interfaces = static_cast<uint32_t>(interfaces);
    }
    if (root.contains("cameras")) {
      const json& cameras = root["cameras"];
      if (!cameras.is_array()) fail("cameras must be an array");
      for (size_t i = 0; i < cameras.size(); ++i) {
        // The index goes into the path, so a message reads like "cameras[1].width must be an
        // integer".
        config.cameras.push_back(parseCamera(cameras[i], "cameras[" + std::to_string(i) + "]"));
      }
    }
    return config;
  } catch (const ConfigError& failure) {
    error = failure.message;
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  return std::nullopt;
}

}  // namespace transport_sim
