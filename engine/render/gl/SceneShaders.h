#pragma once
// GLSL sources of the scene passes.

namespace engine::render::shaders {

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
out vec3 vNormal;
// One colour per instance: flat, so the rasterizer does not interpolate it per pixel.
flat out vec4 vColor;
out vec3 vToEye;
out vec3 vLight;
out vec2 vLocal;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    mat3 m = mat3(iModel);
    // Inverse-transpose of rotation x scale without inverting a matrix per vertex.
    vec3 s2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-8));
    vNormal = m * (aNormal / s2);
    vColor = iColor;
    vToEye = w.xyz - uEye;
    vLight = (uShadowMatrix * w).xyz;
    vLocal = aPos.xy;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
flat in vec4 vColor;
in vec3 vToEye;
in vec3 vLight;
in vec2 vLocal;
uniform sampler2DShadow uShadow;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uFogColor;
// Squared fog density over ln 2, for exp2.
uniform float uFogScale;
out vec4 fragColor;

float Shadow(vec3 n) {
    // Outside the map sideways the border (depth 1) lights the pixel.
    vec3 p = vLight;
    if (p.z >= 1.0) return 1.0;
    float bias = 0.0025 + 0.005 * (1.0 - max(dot(n, uToSun), 0.0));
    // One comparison tap: linear filtering of the depth map already blends four texels.
    return texture(uShadow, vec3(p.xy, p.z - bias));
}

void main() {
    float alpha = vColor.a;
#ifdef ROUND
    if (dot(vLocal, vLocal) > 0.25) discard;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = dot(n, uToSun);
    float lit = max(ndl, 0.0) * Shadow(n);
    // Wrapped diffuse keeps the shaded sides from going flat.
    float wrap = max((ndl + 0.35) / 1.35, 0.0);
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    vec3 col = vColor.rgb * (ambient + uSunColor * (0.75 * lit + 0.25 * wrap * mix(0.6, 1.0, lit)));
    float fog = 1.0 - exp2(-dot(vToEye, vToEye) * uFogScale);
    fragColor = vec4(mix(col, uFogColor, fog), alpha);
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
    fragColor = vec4(vColor.rgb * a, a);
}
)";

// A lens over the whole view: clear inside a circle around the view centre, the colour at the
// rim. Drawn as a full-view triangle with a shader that does nothing else.
inline constexpr const char* kLensFragment = R"(#version 330 core
uniform vec4 uColor;
uniform vec4 uViewport;
out vec4 fragColor;
void main() {
    vec2 c = uViewport.xy + uViewport.zw * 0.5;
    float d = length(gl_FragCoord.xy - c) / (0.5 * uViewport.w);
    float a = uColor.a * smoothstep(0.78, 0.86, d);
    if (a <= 0.003) discard;
    fragColor = vec4(uColor.rgb, a);
}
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
