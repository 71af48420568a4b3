#version 330 core
// 4:2:0 pictures to RGB. Three-plane pictures bind Cb to tex_u and Cr to
// tex_v; bi-planar ones bind the interleaved Cb, Cr pairs to tex_u as a
// two-channel texture.
in vec2 textureOut;
layout(location = 0) out vec4 fragColor;
uniform sampler2D tex_y;
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform int biPlanar;

// BT.601 with video (limited) range: luma 16..235, chroma 16..240 about 128.
vec3 yuvToRGB(float y, float cb, float cr) {
  float l = 1.164384 * (y - 16.0 / 255.0);
  float u = cb - 128.0 / 255.0;
  float v = cr - 128.0 / 255.0;
  return clamp(vec3(l + 1.596027 * v, l - 0.391762 * u - 0.812968 * v, l + 2.017232 * u), 0.0, 1.0);
}

void main() {
  float y = texture(tex_y, textureOut).r;
  vec2 c = biPlanar != 0 ? texture(tex_u, textureOut).rg
                         : vec2(texture(tex_u, textureOut).r, texture(tex_v, textureOut).r);
  fragColor = vec4(yuvToRGB(y, c.x, c.y), 1.0);
}
