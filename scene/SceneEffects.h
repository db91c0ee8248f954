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
// A soft reflection: towards a seeded spot the picture fades to white, by up
// to `strength` (0..1) of the way, over about a third of the picture.
void AddGlare(QImage& image, double strength, uint32_t seed);
// The picture encoded as a JPEG of the given quality (1..100) with Qt's
// encoder and decoded again; the picture itself if that fails.
QImage JpegRoundTrip(const QImage& image, int quality);
