/*
 * Registers the mask component, which adds no members of its own.
 */
#include "engine/ui/RectMask.h"

#include "engine/core/TypeRegistry.h"

namespace engine {
ARENA_REGISTER_COMPONENT(RectMask);
}
