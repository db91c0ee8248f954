// What the camera adds to a drawn page: desk texture, uneven light, blur, noise.
// All work on QImage::Format_RGB32 pictures and are deterministic for a seed.
#pragma once

#include <QImage>
#include <cstdint>

// A dark wooden-grey desk: a base colour with smooth seeded blotches and grain.
void PaintDeskTexture(QImage& image, uint32_t seed);
// Light falling off linearly towards the bottom-right corner of the picture,
// where it is (1 - strength) of the full light; strength clamped to 0..1.
void DarkenTowardsCorner(QImage& image, double strength);
// Separable Gaussian blur with standard deviation `radius` pixels; edges clamp.
void GaussianBlur(QImage& image, double radius);
// Independent Gaussian noise of the given standard deviation on every channel.
void AddSensorNoise(QImage& image, double sigma, uint32_t seed);
