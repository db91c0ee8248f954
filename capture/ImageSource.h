// A still photo shown as a live camera (`--camera image:FILE`): every frame
// is the picture, at its own size, as bottom-up BGR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/CaptureDriver.h"

class ImageSource final : public CaptureDriver {
public:
    explicit ImageSource(std::string path);

    // Name: the file's name; version: what the source is.
    std::string Name() const override;
    std::string Version() const override { return "Still image"; }

    // Loads the picture as the command-line tool does (orientation,
    // transparency on white, at most 100 megapixels); false with a readable
    // LastError naming the file otherwise.
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }

    CaptureFormat Format() const override { return format_; }
    // Only the picture's own size, at 24 or 32 bits (any other depth settles
    // on 24).
    bool SetFormat(const CaptureFormat& requested) override;
    bool ReadFrame(uint8_t* dst, size_t size) override;

    const std::string& LastError() const { return lastError_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string lastError_;
    bool open_ = false;
    CaptureFormat format_;
    std::vector<uint8_t> pixels_;  // bottom-up BGR24
};
