// The cell sampler's vector paths: the widest this processor has runs unless
// a test asks for another. Every path gives the same bytes.
#pragma once

namespace vision {

enum class SamplerPath {
    Sse2,  // two coordinates and one sample's pixels at a time
    Avx2,  // four samples at a time
};

// Switches to `path`; false (and no change) when this processor lacks it.
bool UseSamplerPath(SamplerPath path);
SamplerPath CurrentSamplerPath();

}  // namespace vision
