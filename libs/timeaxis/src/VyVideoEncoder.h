#pragma once
// The encoder behind VyVideoWriter, on FFmpeg's libraries. It lives in a
// module of its own ("ChronobarVideo.dll", libChronobarVideo.so in the module
// folder) that the writer loads the first time a video is opened, so a
// program that never records one never maps the codec libraries.
//
// The encoder writes the file it is given and nothing else: the temporary
// name, putting the finished file in place and removing a discarded one stay
// with the writer.
#include <cstdint>
#include <string>

class VyVideoEncoder {
public:
    virtual ~VyVideoEncoder() = default; // an unfinished file is closed as it is

    // Opens an AVI file at fsPath (a file-system path) of width x height
    // pixels (even, checked by the caller) at fps frames per second, trying
    // `codec` first when it is not empty, then libx264, then MPEG-4 part 2.
    virtual bool Open(const std::string& fsPath, int width, int height, int fps,
                      const std::string& codec) = 0;
    // Scales one frame of 8-bit RGB rows to the video's size and encodes it
    // as frame number `index`.
    virtual bool AddFrame(const uint8_t* rgb, int width, int height, int stride, bool bottomUp,
                          int index) = 0;
    // Flushes the encoder, writes the trailer and closes the file.
    virtual bool Finish() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual std::string CodecName() const = 0;
};

// The module's one export: a new encoder, or null when the module was built
// for another version of this interface.
constexpr int kVyVideoEncoderVersion = 1;
constexpr const char* kVyVideoEncoderFactory = "VyCreateVideoEncoder";
constexpr const wchar_t* kVyVideoEncoderModule = L"ChronobarVideo.dll";
using VyCreateVideoEncoderFn = VyVideoEncoder* (*)(int version);
