/*
 * Turns a plain chain of convolution, ReLU and fully connected layers from an OpenCV dnn net into
 * flat weight arrays, then runs it with SSE on one patch after another. FromNet walks the net
 * once, tracking the shape, and gives nullopt for whatever the loops here cannot reproduce. It
 * stores the weights in the order the loops read them, channel-last, so Forward needs no lookup or
 * reordering. Forward passes each patch through the layers, alternating between two scratch
 * buffers sized by FromNet for the widest layer.
 */
#include "vision/ChainNetwork.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <xmmintrin.h>

#include <opencv2/dnn/all_layers.hpp>

namespace vision {
namespace {

// A fully connected layer's outputs go in blocks of this many, each block's
// sums held in registers over all inputs.
constexpr int kDenseBlock = 16;

// P neighbouring output positions of a row at once, OC channels each (OC a
// multiple of 4): P * OC / 4 independent sums in registers, enough to hide
// an addition's latency.
template <int OC, int P>
void ConvolvePositions(const float* in, int inC, int inW, int k, int stride, int oy, int ox, const float* weights,
                       const float* bias, float* dst) {
    // Each sum starts at its bias and gains its products in kernel order, whatever P is, so a
    // position gets the same sequence of additions in a block as alone.
    __m128 acc[P][OC / 4];
    for (int p = 0; p < P; ++p)
        for (int v = 0; v < OC / 4; ++v) acc[p][v] = _mm_loadu_ps(bias + 4 * v);
    const float* w = weights;
    // Channel-last storage makes one kernel row a single run of k * inC floats, and the next
    // output position's run starts stride * inC floats later. With k = 3, inC = 8 and stride 1,
    // that is 24 taps at a step of 8.
    const int taps = k * inC, step = stride * inC;
    for (int ky = 0; ky < k; ++ky) {
        const float* row = in + (size_t(oy * stride + ky) * inW + size_t(ox * stride)) * inC;
        // The weights are read strictly forwards: OC of them per tap, one for each output channel.
        // This relies on the layout FromNet writes.
        for (int t = 0; t < taps; ++t, w += OC) {
            __m128 wv[OC / 4];
            for (int v = 0; v < OC / 4; ++v) wv[v] = _mm_loadu_ps(w + 4 * v);
            for (int p = 0; p < P; ++p) {
                const __m128 x = _mm_set1_ps(row[t + p * step]);
                for (int v = 0; v < OC / 4; ++v) acc[p][v] = _mm_add_ps(acc[p][v], _mm_mul_ps(x, wv[v]));
            }
        }
    }
    for (int p = 0; p < P; ++p)
        for (int v = 0; v < OC / 4; ++v) _mm_storeu_ps(dst + p * OC + 4 * v, acc[p][v]);
}

// One convolution (no padding) from a channel-last input to a channel-last
// output, OC channels (a multiple of 4, at most 32).
template <int OC>
void Convolve(const float* in, int inC, int inW, int k, int stride, int outH, int outW, const float* weights,
              const float* bias, float* out) {
    // P is picked to keep eight sums of four floats going: OC = 8 gives 4 positions, 16 gives 2,
    // 32 gives 1.
    constexpr int P = OC >= 32 ? 1 : 32 / OC;
    for (int oy = 0; oy < outH; ++oy) {
        float* dst = out + size_t(oy) * outW * OC;
        int ox = 0;
        for (; ox + P <= outW; ox += P)
            ConvolvePositions<OC, P>(in, inC, inW, k, stride, oy, ox, weights, bias, dst + size_t(ox) * OC);
        // Positions left over when P does not divide outW go singly, since a full block would read
        // and write past the row. With outW = 18 and P = 4, the blocks cover 0 to 15 and this loop
        // 16 and 17.
        for (; ox < outW; ++ox)
            ConvolvePositions<OC, 1>(in, inC, inW, k, stride, oy, ox, weights, bias, dst + size_t(ox) * OC);
    }
}

// Any channel count, one sum at a time.
void ConvolveAny(const float* in, int inC, int inW, int k, int stride, int outH, int outW, const float* weights,
                 const float* bias, int outC, float* out) {
    for (int oy = 0; oy < outH; ++oy)
        for (int ox = 0; ox < outW; ++ox) {
            float* const dst = out + (size_t(oy) * outW + ox) * size_t(outC);
            // Same weight layout as the vector version, so FromNet need not know which of the two
            // will run. It serves channel counts such as 12 that have no Convolve instance.
            const float* w = weights;
            for (int o = 0; o < outC; ++o) dst[o] = bias[o];
            for (int ky = 0; ky < k; ++ky) {
                const float* row = in + (size_t(oy * stride + ky) * inW + size_t(ox * stride)) * inC;
                for (int t = 0; t < k * inC; ++t, w += outC)
                    for (int o = 0; o < outC; ++o) dst[o] += row[t] * w[o];
            }
        }
}

// W outputs of a fully connected layer from its n listed inputs.
template <int W>
void DenseOutputs(const float* in, const int* nonzero, int n, const float* weights, int outPad, const float* bias,
                  float* sums) {
    __m128 acc[W / 4];
    for (int v = 0; v < W / 4; ++v) acc[v] = _mm_loadu_ps(bias + 4 * v);
    for (int j = 0; j < n; ++j) {
        const int i = nonzero[j];
        const __m128 x = _mm_set1_ps(in[i]);
        // The weights are stored by input, outPad floats each, so skipping a zero input skips its
        // whole row. The caller has already moved the pointer to the block's first output.
        const float* w = weights + size_t(i) * outPad;
        for (int v = 0; v < W / 4; ++v) acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(x, _mm_loadu_ps(w + 4 * v)));
    }
    for (int v = 0; v < W / 4; ++v) _mm_storeu_ps(sums + 4 * v, acc[v]);
}

// A fully connected layer over the inputs that are not zero (after a ReLU
// about half are; a zero adds nothing to any sum). Outputs 32 at a time
// (eight independent sums), the last 16.
void Dense(const float* in, int inC, const float* weights, const float* bias, int outC, int outPad, int* nonzero,
           float* out) {
    int n = 0;
    for (int i = 0; i < inC; ++i) {
        // The index is written unconditionally and kept only if n advances, which avoids a
        // hard-to-predict branch. Inputs 0, 2, 0, 5 leave the list 1, 3 with n = 2. The list needs
        // room for inC entries.
        nonzero[n] = i;
        n += in[i] != 0.0f;
    }
    alignas(16) float sums[2 * kDenseBlock];
    for (int ob = 0; ob < outPad;) {
        const int wide = outPad - ob >= 2 * kDenseBlock ? 2 * kDenseBlock : kDenseBlock;
        if (wide == 2 * kDenseBlock)
            DenseOutputs<2 * kDenseBlock>(in, nonzero, n, weights + ob, outPad, bias + ob, sums);
        else
            DenseOutputs<kDenseBlock>(in, nonzero, n, weights + ob, outPad, bias + ob, sums);
        // Blocks run to outPad, but only real outputs are copied, so out needs just outC floats.
        // For outC = 40, outPad is 48: a block of 32, then one of 16 of which 8 are kept.
        std::copy_n(sums, std::max(0, std::min(wide, outC - ob)), out + ob);
        ob += wide;
    }
}

}  // namespace

// Layers are taken in the order getLayerNames lists them, each fed by the one before; connections
// are not examined, so the net must be a plain chain. The input is one channel of height x width.
std::optional<ChainNetwork> ChainNetwork::FromNet(cv::dnn::Net& net, int height, int width) {
    ChainNetwork chain;
    // the shape flowing down the chain; chw: still the dnn module's order
    // (channel-major), false once a convolution made it channel-last
    int c = 1, h = height, w = width;
    bool channelLast = true;  // one channel: both orders are the same
    bool flat = false;
    try {
        for (const std::string& name : net.getLayerNames()) {
            const cv::Ptr<cv::dnn::Layer> layer = net.getLayer(name);
            const std::string& type = layer->type;
            if (type == "Identity" || type == "Flatten") {
                // The shape is left as it was, because a later fully connected layer still needs
                // c, h and w to map its weights. The flag only bars convolutions from then on.
                flat = flat || type == "Flatten";
                continue;
            }
            Layer l;
            l.inC = c, l.inH = h, l.inW = w;
            if (type == "ReLU") {
                // a leaky ReLU has a slope other than 0
                if (layer->blobs.size() != 0) return std::nullopt;
                auto* relu = dynamic_cast<cv::dnn::ReLULayer*>(layer.get());
                if (relu == nullptr || relu->negativeSlope != 0.0f) return std::nullopt;
                l.kind = Layer::Relu;
                l.outC = c, l.outH = h, l.outW = w;
            } else if (type == "Convolution") {
                auto* conv = dynamic_cast<cv::dnn::BaseConvolutionLayer*>(layer.get());
                if (conv == nullptr || flat || layer->blobs.size() < 1 || layer->blobs.size() > 2) return std::nullopt;
                const cv::Mat& wt = layer->blobs[0];
                // The blob is outputs x inputs x rows x columns. A grouped convolution has fewer
                // than c in its second dimension and is refused here.
                if (wt.dims != 4 || wt.type() != CV_32F || wt.size[1] != c || wt.size[2] != wt.size[3])
                    return std::nullopt;
                if (conv->kernel_size.size() != 2 || conv->strides.size() != 2 || conv->kernel_size[0] != conv->kernel_size[1] ||
                    int(conv->kernel_size[0]) != wt.size[2] || conv->strides[0] != conv->strides[1])
                    return std::nullopt;
                for (const size_t p : conv->pads_begin)
                    if (p != 0) return std::nullopt;
                for (const size_t p : conv->pads_end)
                    if (p != 0) return std::nullopt;
                for (const size_t d : conv->dilations)
                    if (d != 1) return std::nullopt;
                // With "SAME", OpenCV works out the padding when it runs, so zero pads alone do
                // not prove there is none.
                if (!conv->padMode.empty() && conv->padMode != "VALID") return std::nullopt;
                l.kind = Layer::Conv;
                l.k = wt.size[2];
                l.stride = int(conv->strides[0]);
                l.outC = wt.size[0];
                // These bounds keep the divisions below valid and both output sides at least 1.
                if (l.k > h || l.k > w || l.stride < 1 || l.outC > 256) return std::nullopt;
                // Without padding, input that does not fill a last step is ignored: h = 20, k = 3,
                // stride 2 gives 9 rows, and input row 19 is never read.
                l.outH = (h - l.k) / l.stride + 1;
                l.outW = (w - l.k) / l.stride + 1;
                const float* src = wt.ptr<float>();
                l.weights.resize(size_t(l.k) * l.k * c * l.outC);
                // Reorders from output, input, row, column to row, column, input, output, the
                // order in which the convolution loops advance.
                for (int o = 0; o < l.outC; ++o)
                    for (int ic = 0; ic < c; ++ic)
                        for (int ky = 0; ky < l.k; ++ky)
                            for (int kx = 0; kx < l.k; ++kx)
                                l.weights[((size_t(ky) * l.k + kx) * c + ic) * l.outC + o] =
                                    src[((size_t(o) * c + ic) * l.k + ky) * l.k + kx];
                // Stays zero when the layer has no bias blob, so the loops can add a bias
                // unconditionally.
                l.bias.assign(size_t(l.outC), 0.0f);
                if (layer->blobs.size() == 2) {
                    const cv::Mat& b = layer->blobs[1];
                    if (b.type() != CV_32F || b.total() != size_t(l.outC)) return std::nullopt;
                    std::copy_n(b.ptr<float>(), l.outC, l.bias.begin());
                }
                channelLast = true;
            } else if (type == "InnerProduct") {
                if (layer->blobs.size() < 1 || layer->blobs.size() > 2) return std::nullopt;
                const cv::Mat& wt = layer->blobs[0];
                const int inputs = c * h * w;
                if (wt.dims != 2 || wt.type() != CV_32F || wt.size[1] != inputs || wt.size[0] < 1) return std::nullopt;
                // the dnn module's bias term is switched by a blob of its own
                l.kind = Layer::Dense;
                l.inC = inputs, l.inH = 1, l.inW = 1;
                l.outC = wt.size[0], l.outH = 1, l.outW = 1;
                // Rounded up to whole blocks, 10 outputs becoming 16; the extra weights and biases
                // are zero, so vector loads stay inside the arrays.
                l.outPad = (l.outC + kDenseBlock - 1) / kDenseBlock * kDenseBlock;
                l.weights.assign(size_t(inputs) * l.outPad, 0.0f);
                const float* src = wt.ptr<float>();
                for (int o = 0; o < l.outC; ++o)
                    for (int i = 0; i < inputs; ++i) {
                        // input i in this chain's order is the dnn module's
                        // (channel-major) input at
                        int at = i;
                        if (channelLast && c > 1) {
                            // For c = 2, h = w = 3, input 5 is channel 1 at position 2, which the
                            // dnn module numbers 1 * 9 + 2 = 11.
                            const int ch = i % c, pos = i / c;
                            at = ch * h * w + pos;
                        }
                        l.weights[size_t(i) * l.outPad + o] = src[size_t(o) * inputs + at];
                    }
                l.bias.assign(size_t(l.outPad), 0.0f);
                if (layer->blobs.size() == 2) {
                    const cv::Mat& b = layer->blobs[1];
                    if (b.type() != CV_32F || b.total() != size_t(l.outC)) return std::nullopt;
                    std::copy_n(b.ptr<float>(), l.outC, l.bias.begin());
                }
                channelLast = false;  // one row: every order is the same
                flat = true;
            } else {
                return std::nullopt;
            }
            c = l.outC, h = l.outH, w = l.outW;
            // Covers every layer's input and output, so either scratch buffer can hold any result
            // and the nonzero list can hold any fully connected layer's inputs.
            chain.widest_ = std::max({chain.widest_, l.inC * l.inH * l.inW, l.outC * l.outH * l.outW,
                                      l.kind == Layer::Dense ? l.outPad : 0});
            chain.layers_.push_back(std::move(l));
        }
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (chain.layers_.empty() || chain.layers_.back().kind == Layer::Conv) return std::nullopt;
    chain.inputs_ = height * width;
    chain.outputs_ = c * h * w;
    return chain;
}

void ChainNetwork::Forward(const float* patches, int n, float* scores) const {
    // The buffers outlive the call, so later calls need no allocation, but overlapping calls on
    // one object would overwrite each other's values.
    a_.resize(size_t(widest_));
    b_.resize(size_t(widest_));
    nonzero_.resize(size_t(widest_));
    float* const a = a_.data();
    float* const b = b_.data();
    for (int s = 0; s < n; ++s) {
        // The first layer reads the caller's patch in place; results go only to the scratch
        // buffers, so the patch is not modified.
        const float* in = patches + size_t(s) * inputs_;
        float* out = a;
        for (const Layer& l : layers_) {
            switch (l.kind) {
            case Layer::Relu: {
                const int count = l.outC * l.outH * l.outW;
                // A NaN fails the comparison and becomes 0.
                for (int i = 0; i < count; ++i) out[i] = in[i] > 0.0f ? in[i] : 0.0f;
                break;
            }
            case Layer::Conv: {
                // This b hides the scratch buffer b only inside these braces; the swap after the
                // switch sees the buffer.
                const float *w = l.weights.data(), *b = l.bias.data();
                if (l.outC == 8) Convolve<8>(in, l.inC, l.inW, l.k, l.stride, l.outH, l.outW, w, b, out);
                else if (l.outC == 16) Convolve<16>(in, l.inC, l.inW, l.k, l.stride, l.outH, l.outW, w, b, out);
                else if (l.outC == 32) Convolve<32>(in, l.inC, l.inW, l.k, l.stride, l.outH, l.outW, w, b, out);
                else ConvolveAny(in, l.inC, l.inW, l.k, l.stride, l.outH, l.outW, w, b, l.outC, out);
                break;
            }
            case Layer::Dense:
                Dense(in, l.inC, l.weights.data(), l.bias.data(), l.outC, l.outPad, nonzero_.data(), out);
                break;
            }
            in = out;
            // The result becomes the next input and the other buffer the next target, so no layer
            // reads and writes the same memory.
            out = out == a ? b : a;
        }
        // After the last swap, in points at the final layer's output.
        std::copy_n(in, outputs_, scores + size_t(s) * outputs_);
    }
}

}  // namespace vision
