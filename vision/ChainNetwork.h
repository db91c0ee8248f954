// A chain of convolutions, ReLUs and fully connected layers over one grey
// patch, run directly in float: the digit network's shape, where cv::dnn
// spends most of its time on per-sample bookkeeping (about 9 us a cell here,
// against about 3 for the same sums written out).
//
// Built from a loaded cv::dnn::Net, whose layers and weights it copies; only
// a plain chain is taken (Convolution without padding, groups or dilation,
// ReLU, Flatten, InnerProduct, Identity). The sums run in another order than
// the dnn module's, so the scores agree to rounding, not to the bit: the
// owner compares the two on probe patches before trusting this one.
//
// Layout: a convolution's output is kept channel-last (y, x, c), so that each
// tap's weights for all output channels lie side by side; the first fully
// connected layer's weights are reordered at load time to match, which makes
// Flatten free.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/dnn.hpp>

namespace vision {

class ChainNetwork {
public:
    // The chain of `net` for an input of 1 x height x width, or nullopt when
    // any layer is not one of the above or the shapes do not follow on.
    static std::optional<ChainNetwork> FromNet(cv::dnn::Net& net, int height, int width);

    int Outputs() const { return outputs_; }

    // n patches of height x width floats -> n x Outputs() scores. Not safe
    // from two threads at once (its work buffers are its own).
    void Forward(const float* patches, int n, float* scores) const;

private:
    struct Layer {
        enum Kind { Conv, Relu, Dense } kind;
        int inC = 0, inH = 0, inW = 0;     // the input's shape (a dense layer: inC values)
        int outC = 0, outH = 0, outW = 0;  // the output's
        int k = 0, stride = 1;             // a convolution's square kernel
        // Conv: [ky][kx][ic][oc]; Dense: [i][o] with o padded to outPad
        std::vector<float> weights, bias;
        int outPad = 0;
    };

    std::vector<Layer> layers_;
    int inputs_ = 0, outputs_ = 0, widest_ = 0;
    // the layers' work buffers, kept from call to call
    mutable std::vector<float> a_, b_;
    mutable std::vector<int> nonzero_;
};

}  // namespace vision
