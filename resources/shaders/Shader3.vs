#version 330 core
// A quad in clip space; the texture's origin is the picture's top left.
in vec2 vertexIn;
in vec2 textureIn;
out vec2 textureOut;

void main() {
  gl_Position = vec4(vertexIn, 0.0, 1.0);
  textureOut = textureIn;
}
