// help_overlay.cpp -- the key-help picture: its texture, and the quad over the bottom right
#include <GL/gl.h>
#include <GL/glu.h>

#include "frame/frame.h"

// The overlay's side in window pixels: its width, and its height in a window as wide as high.
constexpr int overlaySize = 256;

bool Texture::load(const char* path, bool (*loadImage)(const char* path, RgbImage& image))
{
    // OpenGL never generates the name 0, which therefore marks a record without a texture.
    if (name != 0) {
        GLuint held = name;
        glDeleteTextures(1, &held);
        name = 0;
    }
    GLuint generated = 0;
    glGenTextures(1, &generated);
    name = generated;
    glBindTexture(GL_TEXTURE_2D, generated);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);

    // Without an image the name stays bound with no image: OpenGL then draws untextured.
    RgbImage image;
    if (!loadImage(path, image))
        return false;
    width = image.width;
    height = image.height;

    // GLU's scaling of a side that is not a power of two reads up to a pixel past the last
    // row (valgrind shows it): a row of zeros there keeps its reads inside memory of ours, and
    // the texture the same from run to run.
    image.pixels.resize(image.pixels.size() + 3 * static_cast<size_t>(image.width));

    // The rows are tightly packed, 3 x width bytes each; under the default alignment of four
    // a width that is not a multiple of four would shear the picture.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB,
                                    GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    return built == 0;
}

void Texture::bind() const
{
    // A record that holds nothing binds the default texture.
    glBindTexture(GL_TEXTURE_2D, name);
}

void drawHelpOverlay(const Texture& texture, int windowWidth)
{
    // A window of no width shows nothing, and 2 / 0 would make the matrix meaningless.
    if (windowWidth <= 0)
        return;
    texture.bind();

    // Both axes in units of window width: the quad keeps its shape whatever the window's.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-1.0f, -1.0f, 0.0f);
    float unit = 2.0f / static_cast<float>(windowWidth);
    glScalef(unit, unit, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // Additive: black leaves the traced picture unchanged, bright parts brighten it.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glColor4ub(255, 255, 255, 255);

    int left = windowWidth - overlaySize;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2i(0, 0);
    glVertex3i(left, 0, 0);
    glTexCoord2i(1, 0);
    glVertex3i(windowWidth, 0, 0);
    glTexCoord2i(0, 1);
    glVertex3i(left, overlaySize, 0);
    glTexCoord2i(1, 1);
    glVertex3i(windowWidth, overlaySize, 0);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
