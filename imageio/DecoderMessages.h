// Catches what image decoders say while a picture is read (their own lines
// on the standard error stream and Qt's warnings), so a failed picture is
// reported once, in the program's own words, with the decoder's reason.
#pragma once

#include <string>
#include <vector>

class DecoderMessages {
public:
    DecoderMessages();   // starts catching
    ~DecoderMessages();  // gives the stream and Qt's messages back
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // What was said so far, one message a line.
    std::vector<std::string> Said();
    // The first message that means the picture is damaged: anything but a
    // libpng warning (an odd colour profile, say), which leaves the picture whole.
    std::string FirstComplaint();
};
