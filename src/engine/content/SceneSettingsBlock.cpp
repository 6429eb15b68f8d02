/*
 * Registers the settings block type and keeps its destructor out of line.
 */
#include "engine/content/SceneSettingsBlock.h"

namespace engine {

ARENA_REGISTER_ASSET(SceneSettingsBlock, DataAsset);

SceneSettingsBlock::~SceneSettingsBlock() = default;

}  // namespace engine
