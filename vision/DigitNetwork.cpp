#include "vision/DigitNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace vision {
namespace {

constexpr float kTurnFloor = 1e-4f;  // one odd cell must not veto a turn outright

}  // namespace

std::string DigitNetwork::DefaultModelPath() {
    const std::string built = std::string(NINELIGHT_MODEL_DIR) + "/digits.onnx";
    if (std::ifstream(built, std::ios::binary).good()) return built;
    const std::string installed = std::string(NINELIGHT_INSTALLED_MODEL_DIR) + "/digits.onnx";
    // Neither readable: the source tree's path is the one the error names.
    return std::ifstream(installed, std::ios::binary).good() ? installed : built;
}

std::unique_ptr<DigitNetwork> DigitNetwork::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot load the digit model " + path + ": " + why;
        return std::unique_ptr<DigitNetwork>();
    };
    if (!std::ifstream(path, std::ios::binary).good()) return fail("no such file or not readable");
    std::unique_ptr<DigitNetwork> d(new DigitNetwork());
    try {
        for (Shaped& shaped : d->nets_) {
            cv::dnn::Net& net = shaped.net;
            net = cv::dnn::readNetFromONNX(path);
            if (net.empty()) return fail("not a network");
            net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            // one blank patch through it proves the shapes before a frame depends on them
            std::vector<float> zero(kCellPixels, 0.0f);
            const int dims[4] = {1, 1, kCellSize, kCellSize};
            net.setInput(cv::Mat(4, dims, CV_32F, zero.data()));
            const cv::Mat out = net.forward();
            if (out.total() != size_t(kNetworkClasses) || out.type() != CV_32F)
                return fail("gives " + std::to_string(out.total()) + " outputs per cell, not " +
                            std::to_string(kNetworkClasses));
            for (size_t k = 0; k < out.total(); ++k)
                if (!std::isfinite(out.ptr<float>()[k])) return fail("its outputs are not numbers");
            shaped.cells = 1;
        }
    } catch (const cv::Exception& e) {
        return fail(e.err.empty() ? std::string("unreadable") : e.err);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return d;
}

void DigitNetwork::Classify(const float* patches, int n, float* probabilities) {
    if (n <= 0) return;
    // the net set up for n cells, else the one used less lately (set up again)
    Shaped* shaped = &nets_[0];
    for (Shaped& s : nets_)
        if (s.cells == n || (shaped->cells != n && s.lastUse < shaped->lastUse)) shaped = &s;
    shaped->cells = n;
    shaped->lastUse = ++uses_;
    const int dims[4] = {n, 1, kCellSize, kCellSize};
    // the net only reads its input
    shaped->net.setInput(cv::Mat(4, dims, CV_32F, const_cast<float*>(patches)));
    const cv::Mat out = shaped->net.forward();
    // the network ends in its scores (logits); their softmax here costs a
    // fraction of what the dnn module's own layer does at this shape
    const float* logits = out.ptr<float>();
    for (int i = 0; i < n; ++i) {
        const float* z = logits + size_t(i) * kNetworkClasses;
        float* p = probabilities + size_t(i) * kNetworkClasses;
        float top = z[0];
        bool finite = true;
        for (int k = 0; k < kNetworkClasses; ++k) {
            finite = finite && std::isfinite(z[k]);
            top = std::max(top, z[k]);
        }
        if (!finite) {  // nothing to trust: every class alike
            std::fill(p, p + kNetworkClasses, 1.0f / kNetworkClasses);
            continue;
        }
        float sum = 0.0f;
        for (int k = 0; k < kNetworkClasses; ++k) sum += p[k] = std::exp(z[k] - top);
        for (int k = 0; k < kNetworkClasses; ++k) p[k] /= sum;
    }
}

int DigitNetwork::LatticeCellAtTurn(int cell, int turn) {
    int r = cell / 9, c = cell % 9;
    for (int k = 0; k < ((turn % 4) + 4) % 4; ++k) {
        // the cell form of RotateLattice's step (r, c) <- (9 - c, r)
        const int nr = 8 - c, nc = r;
        r = nr;
        c = nc;
    }
    return 9 * r + c;
}

TurnReading DigitNetwork::Read(const FrameView& frame, const Lattice& lattice) {
    SampleInkedCells(frame, lattice, inked_);
    return ReadPatches(inked_.patches.data(), inked_.cells.data(), inked_.count);
}

TurnReading DigitNetwork::Read(const CellInputs& cells) {
    // the cells worth asking, one after the other
    int inked[81];
    int n = 0;
    for (int k = 0; k < 81; ++k)
        if (Inked(cells, k)) inked[n++] = k;
    batch_.resize(size_t(n) * kCellPixels);
    for (int i = 0; i < n; ++i)
        std::memcpy(batch_.data() + size_t(i) * kCellPixels, cells.values.data() + size_t(inked[i]) * kCellPixels,
                    sizeof(float) * kCellPixels);
    return ReadPatches(batch_.data(), inked, n);
}

TurnReading DigitNetwork::ReadPatches(const float* patches, const int* inked, int n) {
    // stage 1: the cells worth asking, in one batch
    probabilities_.resize(size_t(n) * kNetworkClasses);
    Classify(patches, n, probabilities_.data());

    // stage 2: every lattice cell's classes (blank ones by the ink test)
    std::array<std::array<float, kNetworkClasses>, 81> p;
    for (auto& q : p) {
        q.fill((1.0f - kBlankEmpty) / (kNetworkClasses - 1));
        q[0] = kBlankEmpty;
    }
    for (int i = 0; i < n; ++i)
        std::copy_n(probabilities_.data() + size_t(i) * kNetworkClasses, kNetworkClasses, p[inked[i]].begin());

    // stage 3: each turn's reading, and how well it explains the digits
    TurnReading out;
    out.inkedCells = n;
    for (int t = 0; t < kTurns; ++t) {
        for (int cell = 0; cell < 81; ++cell) {
            const auto& q = p[LatticeCellAtTurn(cell, t)];
            auto& dst = out.cells[t][cell];
            dst[0] = q[0];
            float sum = q[0];
            for (int d = 1; d <= 9; ++d) sum += dst[d] = q[1 + 9 * t + d - 1];
            if (sum > 1e-30f) {
                for (float& v : dst) v /= sum;
            } else {  // nothing at this turn (all of it underflowed): call it empty
                dst.fill(0.0f);
                dst[0] = 1.0f;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const auto& q = p[inked[i]];
        const float digit = 1.0f - q[0];
        if (digit < 0.5f) continue;
        for (int t = 0; t < kTurns; ++t) {
            float mass = 0.0f;
            for (int d = 0; d < 9; ++d) mass += q[1 + 9 * t + d];
            out.turnScore[t] += std::log(std::max(mass / digit, kTurnFloor));
        }
    }
    out.bestTurn = int(std::max_element(out.turnScore.begin(), out.turnScore.end()) - out.turnScore.begin());
    return out;
}

}  // namespace vision
