// What the camera adds to a drawn page: desk texture, uneven light, blur, noise.
// All work on QImage::Format_RGB32 pictures and are deterministic for a seed.
#pragma once

#include <QImage>
#include <QPointF>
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
// A hard shadow: the side of the line through `through` at `angle` (radians,
// picture coordinates) to the left of its direction keeps (1 - strength) of
// its light; the edge softens over about two pixels.
void CastShadowEdge(QImage& image, double strength, QPointF through, double angle);
// A specular highlight: white by `strength` (0..1) over a core of `radius`
// pixels, fading to nothing over another radius.
void AddSpecularSpot(QImage& image, double strength, QPointF centre, double radius);
// The picture encoded as a JPEG of the given quality (1..100) with Qt's
// encoder and decoded again; the picture itself if that fails.
QImage JpegRoundTrip(const QImage& image, int quality);
