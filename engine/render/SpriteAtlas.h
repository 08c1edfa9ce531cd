#pragma once
// The UI's sprites packed into one RGBA page (one texture, one draw state for every picture).
// Each sprite keeps a one-pixel border copied from its own edge, so that filtering at a scaled
// picture's rim never picks up a neighbour. A name the page lacks is reported once.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/render/SpritePaint.h"

namespace engine::render {

// Where a sprite lies on the page, in texture coordinates (0..1, v = 0 at the top row).
struct SpriteUv {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class SpriteAtlas {
  public:
    SpriteAtlas() = default;
    explicit SpriteAtlas(const std::vector<SpriteDrawing>& sprites);

    const SpritePixels& Page() const { return page_; }
    std::size_t Count() const { return uvs_.size(); }

    // The sprite's place on the page; null for a name it lacks, which is logged the first time
    // (the image is then drawn as a plain shape of its colour).
    const SpriteUv* Find(const std::string& name);

  private:
    SpritePixels page_;
    std::map<std::string, SpriteUv> uvs_;
    std::set<std::string> reported_;
};

}  // namespace engine::render
