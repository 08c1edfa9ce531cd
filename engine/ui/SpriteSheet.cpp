/*
 * Turns sprite records into self-contained drawings, following `like` references so that a record
 * can start from another's size and shapes, then recolour and add to them. LoadSprites reads the
 * sheet and passes it to ResolveSprites, which indexes all names before resolving any record, so
 * `like` may point forwards. Resolver keeps finished drawings, so a shared base is built once. Bad
 * data throws DataError with the path of the offending field.
 */
#include "engine/ui/SpriteSheet.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/log/Log.h"
#include "engine/scene/AssetRef.h"

namespace engine {

// Only presence is checked here; CheckShape later tests the length of `at` and the ranges of
// radius and width.
void SpriteShape::Reflect(Fields& f) {
    f.Require({"shape", "at"});
    f.Enum("shape", shape, {"rect", "ellipse", "line", "arc", "polygon"});
    f.Field("at", at);
    f.Field("radius", radius);
    f.Field("width", width);
    f.Field("color", color);
    f.Field("part", part);
}

void SpritePartColor::Reflect(Fields& f) {
    f.Require({"part", "color"});
    f.Field("part", part);
    f.Field("color", color);
}

// Neither size nor like is required on its own, but Resolve rejects a record that has neither.
void SpriteRecord::Reflect(Fields& f) {
    f.Require({"name"});
    f.Field("name", name);
    f.Field("size", size);
    f.Field("like", like);
    f.RecordList("parts", parts);
    f.RecordList("shapes", shapes);
}

void SpriteSheet::Reflect(Fields& f) {
    f.Require({"sprites"});
    f.RecordList("sprites", sprites);
}

namespace {

constexpr const char* kSpriteFile = "sprites.json";

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// How many `at` numbers a shape takes (0: polygon, checked on its own).
std::size_t AtCount(ShapeKind k) {
    switch (k) {
        case ShapeKind::Rect:
        case ShapeKind::Ellipse:
        case ShapeKind::Line:
            return 4;
        case ShapeKind::Arc:
            return 5;
        case ShapeKind::Polygon:
            return 0;
    }
    // Reached only for a value outside the enum; CheckShape then applies the polygon rule to it.
    return 0;
}

// Completes the "expected ..." message in CheckShape, so it must agree with AtCount: the arc's
// "from and to degrees" are two of its five numbers.
const char* AtMeaning(ShapeKind k) {
    switch (k) {
        case ShapeKind::Rect:
            return "x, y, width, height";
        case ShapeKind::Ellipse:
            return "centre x, centre y, radius x, radius y";
        case ShapeKind::Line:
            return "x0, y0, x1, y1";
        case ShapeKind::Arc:
            return "centre x, centre y, radius, from and to degrees";
        case ShapeKind::Polygon:
            return "x, y of three corners or more";
    }
    return "";
}

// Holds references to the sheet and file name, so it must not outlive them. The index has to be
// complete before the first Resolve call.
struct Resolver {
    const SpriteSheet& sheet;
    const std::string& file;
    std::map<std::string, std::size_t> index;
    // A map keeps its elements in place on insertion, so references returned by Resolve stay valid
    // while more drawings are added.
    std::map<std::size_t, SpriteDrawing> done;
    // Records on the `like` chain now being followed; meeting one again means a cycle.
    std::set<std::size_t> resolving;

    std::string Field(std::size_t i, const std::string& rest = "") const {
        return "$.sprites[" + std::to_string(i) + "]" + rest;
    }

    void CheckShape(const SpriteShape& s, const std::string& field) const {
        std::size_t want = AtCount(s.shape);
        // A polygon needs at least three x, y pairs: 6 or 8 numbers pass, 7 fails for being odd.
        bool ok = want ? s.at.size() == want : s.at.size() >= 6 && s.at.size() % 2 == 0;
        if (!ok)
            throw DataError(file, field + ".at",
                            std::string("expected ") + AtMeaning(s.shape) + ", got " +
                                std::to_string(s.at.size()) + " numbers");
        if (s.radius < 0) throw DataError(file, field + ".radius", "must not be negative");
        // Written as a negated comparison so that NaN is rejected too.
        if (!(s.width > 0)) throw DataError(file, field + ".width", "must be above 0");
    }

    // Builds the drawing in a fixed order: base copy, size, recolouring, own shapes. The recursion
    // goes one level deeper for each `like` link.
    const SpriteDrawing& Resolve(std::size_t i) {
        if (auto it = done.find(i); it != done.end()) return it->second;
        const SpriteRecord& r = sheet.sprites[i];
        // If A is like B and B like A, resolving A enters B, which asks for A again while it is
        // still in the set, and this throws instead of recursing forever.
        if (resolving.contains(i))
            throw DataError(file, Field(i, ".like"), Quote(r.name) + " is drawn like itself");
        resolving.insert(i);
        SpriteDrawing d;
        d.name = r.name;
        if (!r.like.empty()) {
            auto base = index.find(r.like);
            if (base == index.end())
                throw DataError(file, Field(i, ".like"), "no sprite named " + Quote(r.like));
            const SpriteDrawing& b = Resolve(base->second);
            d.width = b.width;
            d.height = b.height;
            // Copied, so recolouring below leaves the base drawing as it was. These shapes passed
            // CheckShape when the base was resolved.
            d.shapes = b.shapes;
        } else if (r.size.empty()) {
            throw DataError(file, Field(i, ".size"), "missing (or give `like`)");
        }
        // A size given along with `like` replaces the inherited one; the inherited shapes keep
        // their coordinates.
        if (!r.size.empty()) {
            bool ok = r.size.size() == 2;
            // The floor test demands whole pixels: 32 passes, 32.5 fails. A wrong count has
            // already made ok false.
            for (float v : r.size)
                ok = ok && v >= 1 && v <= static_cast<float>(kMaxSpriteSide) && v == std::floor(v);
            if (!ok)
                throw DataError(file, Field(i, ".size"),
                                "expected width and height, whole pixels from 1 to " +
                                    std::to_string(kMaxSpriteSide));
            d.width = static_cast<int>(r.size[0]);
            d.height = static_cast<int>(r.size[1]);
        }
        // Runs before the record's own shapes are added, so it recolours inherited shapes only.
        // Every shape with the part name changes, and an entry that matches none is an error.
        for (std::size_t p = 0; p < r.parts.size(); ++p) {
            const SpritePartColor& pc = r.parts[p];
            bool found = false;
            for (auto& s : d.shapes)
                if (s.part == pc.part) {
                    s.color = pc.color;
                    found = true;
                }
            if (!found)
                throw DataError(file, Field(i, ".parts[" + std::to_string(p) + "].part"),
                                "no shape of " + Quote(r.like.empty() ? r.name : r.like) +
                                    " has the part " + Quote(pc.part));
        }
        for (std::size_t s = 0; s < r.shapes.size(); ++s) {
            CheckShape(r.shapes[s], Field(i, ".shapes[" + std::to_string(s) + "]"));
            d.shapes.push_back(r.shapes[s]);
        }
        resolving.erase(i);
        return done.emplace(i, std::move(d)).first->second;
    }
};

}  // namespace

// Returns drawings in sheet order, one per record, or throws at the first bad record.
std::vector<SpriteDrawing> ResolveSprites(const SpriteSheet& sheet, const std::string& file) {
    Resolver r{sheet, file, {}, {}, {}};
    for (std::size_t i = 0; i < sheet.sprites.size(); ++i) {
        const std::string& name = sheet.sprites[i].name;
        if (name.empty()) throw DataError(file, r.Field(i, ".name"), "must not be empty");
        // emplace leaves an existing entry alone and reports false, which exposes the duplicate
        // name.
        if (!r.index.emplace(name, i).second)
            throw DataError(file, r.Field(i, ".name"), Quote(name) + " is named twice");
    }
    std::vector<SpriteDrawing> out;
    out.reserve(sheet.sprites.size());
    for (std::size_t i = 0; i < sheet.sprites.size(); ++i) out.push_back(r.Resolve(i));
    return out;
}

std::vector<SpriteDrawing> LoadSprites() {
    std::string file = Assets::FullPath(kSpriteFile);
    std::error_code ec;
    // A missing file is allowed and gives an empty list. With the error code, a failed lookup also
    // counts as missing instead of throwing.
    if (!std::filesystem::exists(file, ec)) {
        Log::Info("render: " + file + " not found; images with a sprite draw as plain shapes");
        return {};
    }
    AssetRef<SpriteSheet> sheet;
    sheet.Load(kSpriteFile);
    return ResolveSprites(*sheet, file);
}

}  // namespace engine
