// icon.cpp -- the programs' icon, drawn in code: the window's icon, and the installed icons of
// every size made from it at build time
#include <cmath>

#include "shell/shell.h"

// The picture is laid out on a grid of 32 x 32, the window icon's size; other sizes sample it
// at their own pixels' centres, so that each is drawn, not scaled.
constexpr float layoutSize = 32.0f;

void drawProgramIcon(int size, unsigned char* rgba)
{
    const float ballX = 16.0f, ballY = 12.5f, ballRadius = 9.5f;
    const float lightX = -0.45f, lightY = 0.55f, lightZ = 0.70f;
    const float unit = layoutSize / static_cast<float>(size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
            float px = (float(x) + 0.5f) * unit, py = (float(y) + 0.5f) * unit;
            if (py >= 21.0f) {
                // Floor tiles shrink towards the horizon.
                float depth = py - 17.0f;
                int column = int(std::floor((px - 16.0f) * 3.0f / depth + 8.0f));
                int row = int(std::floor(24.0f / depth));
                bool light = ((column + row) & 1) == 0;
                red = light ? 0.80f : 0.35f;
                green = light ? 0.84f : 0.40f;
                blue = light ? 0.92f : 0.55f;
                alpha = 1.0f;
                float shadowX = (px - 18.0f) / 9.0f, shadowY = (py - 24.5f) / 2.5f;
                if (shadowX * shadowX + shadowY * shadowY < 1.0f) {
                    red *= 0.45f;
                    green *= 0.45f;
                    blue *= 0.45f;
                }
            }
            float dx = (px - ballX) / ballRadius, dy = (py - ballY) / ballRadius;
            float rr = dx * dx + dy * dy;
            if (rr <= 1.0f) {
                float nz = std::sqrt(1.0f - rr);
                float diffuse = std::fmax(0.0f, dx * lightX - dy * lightY + nz * lightZ);
                float highlight = std::pow(diffuse, 24.0f);
                red = std::fmin(1.0f, 0.95f * (0.2f + 0.8f * diffuse) + highlight);
                green = std::fmin(1.0f, 0.35f * (0.2f + 0.8f * diffuse) + highlight);
                blue = std::fmin(1.0f, 0.15f * (0.2f + 0.8f * diffuse) + highlight);
                alpha = 1.0f;
            }
            unsigned char* pixel = rgba + (y * size + x) * 4;
            pixel[0] = static_cast<unsigned char>(red * 255.0f + 0.5f);
            pixel[1] = static_cast<unsigned char>(green * 255.0f + 0.5f);
            pixel[2] = static_cast<unsigned char>(blue * 255.0f + 0.5f);
            pixel[3] = static_cast<unsigned char>(alpha * 255.0f + 0.5f);
        }
    }
}
