#pragma once
// GLSL sources of the scene passes.

namespace engine::render::shaders {

// Lit meshes. Everything but the shadow is worked out per vertex: the shading of a flat face is
// the same at every pixel, and fog changes slowly enough over the mesh cells that interpolating
// it is invisible. The pixel then only looks up the sun's shadow map and adds the sunlight it
// lets through. TWO_SIDED shades back faces as seen from behind (quads, see-through meshes);
// ROUND cuts a quad to a disc.
// Instance attributes: 2..5 model matrix, 6 colour (7: spare flags, unused by these passes).
inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
// The sun's view-projection already mapped to texture space (an orthographic view: w stays 1).
uniform mat4 uShadowMatrix;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uFogColor;
// Squared fog density over ln 2, for exp2.
uniform float uFogScale;
// The colour in full shadow and what the sun adds where it reaches, both fogged.
out vec3 vShade;
out vec3 vSun;
out vec3 vLight;  // shadow map position, depth already biased
flat out float vAlpha;
#ifdef TWO_SIDED
out vec3 vShadeBack;
out vec3 vSunBack;
out float vLightBackZ;
#endif
#ifdef ROUND
out vec2 vLocal;
#endif

// Hemisphere ambient, wrapped diffuse (keeps the shaded sides from going flat) and the direct
// sun, which the shadow scales: shade + sun * shadow.
void Light(vec3 n, vec3 color, float keep, out vec3 shade, out vec3 sun, out float bias) {
    float ndl = dot(n, uToSun);
    float direct = max(ndl, 0.0);
    float wrap = max((ndl + 0.35) / 1.35, 0.0);
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    shade = color * (ambient + 0.15 * wrap * uSunColor) * keep + uFogColor * (1.0 - keep);
    sun = color * uSunColor * (direct * (0.75 + 0.1 * wrap)) * keep;
    bias = 0.0025 + 0.005 * (1.0 - direct);
}

void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    mat3 m = mat3(iModel);
    // Inverse-transpose of rotation x scale without inverting a matrix per vertex.
    vec3 s2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-8));
    vec3 n = normalize(m * (aNormal / s2));
    vec3 toEye = w.xyz - uEye;
    float keep = exp2(-dot(toEye, toEye) * uFogScale);
    vec3 light = (uShadowMatrix * w).xyz;
    float bias;
    Light(n, iColor.rgb, keep, vShade, vSun, bias);
    vLight = vec3(light.xy, light.z - bias);
#ifdef TWO_SIDED
    Light(-n, iColor.rgb, keep, vShadeBack, vSunBack, bias);
    vLightBackZ = light.z - bias;
#endif
#ifdef ROUND
    vLocal = aPos.xy;
#endif
    vAlpha = iColor.a;
    gl_Position = uViewProj * w;
}
)";

// Put into the fragment shaders of the programs seen through a lens: its colour towards the
// rim, worked out there rather than in a pass of its own over the picture.
inline constexpr const char* kLensTint = R"(uniform vec4 uLens;       // colour, strength
uniform vec3 uLensFrame;  // view centre in pixels, 1 / half the view height
uniform vec2 uRim;        // where the tint starts and where it is full, both squared
// Eased over the squared distance: no square root per pixel (a tenth of the opaque pass seen
// through the scope on a software rasterizer).
float LensTint() {
    vec2 d = (gl_FragCoord.xy - uLensFrame.xy) * uLensFrame.z;
    return uLens.a * smoothstep(uRim.x, uRim.y, dot(d, d));
}
)";

inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vShade;
in vec3 vSun;
in vec3 vLight;
flat in float vAlpha;
#ifdef TWO_SIDED
in vec3 vShadeBack;
in vec3 vSunBack;
in float vLightBackZ;
#endif
#ifdef ROUND
in vec2 vLocal;
#endif
uniform sampler2DShadow uShadow;
out vec4 fragColor;

void main() {
#ifdef ROUND
    if (dot(vLocal, vLocal) > 0.25) discard;
#endif
    vec3 shade = vShade, sun = vSun, p = vLight;
#ifdef TWO_SIDED
    if (!gl_FrontFacing) {
        shade = vShadeBack;
        sun = vSunBack;
        p.z = vLightBackZ;
    }
#endif
    // One comparison tap: linear filtering of the depth map already blends four texels.
    // Outside the map sideways the border (depth 1) lights the pixel, beyond its far side too.
    float lit = max(texture(uShadow, p), step(1.0, p.z));
    vec3 col = shade + sun * lit;
#ifdef LENS
    col = mix(col, uLens.rgb, LensTint());
#endif
    fragColor = vec4(col, vAlpha);
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Billboards: attribute 0 corner (-0.5..0.5), 1 centre and size, 2 colour.
inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenterSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 p = iCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iCenterSize.w;
    vUv = aCorner;
    vColor = iColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vUv) * 2.0;
    float a = vColor.a * (1.0 - smoothstep(0.2, 1.0, d));
    if (a <= 0.003) discard;
#ifdef LENS
    // Added light is dimmed as the lens dims what lies under it.
    a *= 1.0 - LensTint();
#endif
    fragColor = vec4(vColor.rgb * a, a);
}
)";

// A lens over the whole view: clear inside a circle around the view centre, the colour at the
// rim. Drawn as rings (corners in units of half the view height), the soft edge carried by the
// corners' tint: the alpha is uAlpha.x + uAlpha.y × tint.
inline constexpr const char* kLensVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in float aTint;
uniform float uAspect;
uniform vec2 uAlpha;
out float vAlpha;
void main() {
    vAlpha = uAlpha.x + uAlpha.y * aTint;
    gl_Position = vec4(aPos.x / uAspect, aPos.y, 0.0, 1.0);
}
)";

inline constexpr const char* kLensFragment = R"(#version 330 core
in float vAlpha;
uniform vec3 uColor;
out vec4 fragColor;
void main() { fragColor = vec4(uColor, vAlpha); }
)";

// The sky inside a lens, drawn over the clear (the sky as tinted at the rim) before the world:
// the colour a blend of the two would give, worked out per corner and written without blending.
inline constexpr const char* kLensSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in float aTint;
uniform float uAspect;
uniform vec3 uPlain;
uniform vec3 uTinted;
out vec3 vColor;
void main() {
    vColor = mix(uPlain, uTinted, aTint);
    gl_Position = vec4(aPos.x / uAspect, aPos.y, 0.0, 1.0);
}
)";

inline constexpr const char* kLensSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A triangle over the whole viewport (scissored to the region of interest).
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Pass 1: horizontal distance (in pixels, up to the thickness) to the nearest mask pixel.
inline constexpr const char* kOutlineRowFragment = R"(#version 330 core
uniform sampler2D uMask;
uniform int uThickness;
out vec4 fragColor;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(uMask, 0);
    int best = 255;
    for (int dx = -uThickness; dx <= uThickness; ++dx) {
        ivec2 q = ivec2(clamp(p.x + dx, 0, size.x - 1), p.y);
        if (texelFetch(uMask, q, 0).r > 0.5) best = min(best, abs(dx));
    }
    fragColor = vec4(float(best) / 255.0, 0.0, 0.0, 1.0);
}
)";

// Pass 2: the outline where the nearest mask pixel lies within the thickness (round ends).
inline constexpr const char* kOutlineColumnFragment = R"(#version 330 core
uniform sampler2D uMask;
uniform sampler2D uRows;
uniform int uThickness;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (texelFetch(uMask, p, 0).r > 0.5) discard;
    ivec2 size = textureSize(uRows, 0);
    float t = float(uThickness);
    float best = 1e9;
    for (int dy = -uThickness; dy <= uThickness; ++dy) {
        ivec2 q = ivec2(p.x, clamp(p.y + dy, 0, size.y - 1));
        float dx = texelFetch(uRows, q, 0).r * 255.0;
        if (dx < 254.5) best = min(best, dx * dx + float(dy * dy));
    }
    float d = sqrt(best);
    if (d > t + 0.5) discard;
    fragColor = vec4(uColor.rgb, uColor.a * clamp(t + 0.5 - d, 0.0, 1.0));
}
)";

}  // namespace engine::render::shaders
