/*
 * Fixes a render target's size and depth bits at construction; a depth request of 17 becomes 24.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      depthBits_(depthBits <= 0    ? 0
                 : depthBits <= 16 ? 16
                                   : 24) {}

}  // namespace engine
