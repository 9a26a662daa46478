#pragma once
// Video files of played animations, on FFmpeg's libraries: an AVI file
// written frame by frame (H.264 through libx264 where the libraries have it,
// otherwise MPEG-4 part 2), the numbered bitmap files a recording leaves,
// and the media manager that turns such numbered files into a video.
//
// The encoder is a module of its own (libChronobarVideo.so in the module
// folder), loaded the first time a video is opened: programs that never
// write a video never load the codec libraries. Without the module no video
// can be opened, and the writer says why.
//
// A video is written under a temporary name beside its target and takes the
// target's place only when it was closed complete, so a failed recording
// never leaves a half-written file over a good one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChronobarExport.h"

// A picture of 8-bit red, green and blue, rows from the top, no padding.
struct CHRONOBAR_API VyRgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Uncompressed 24-bit Windows bitmap files (rows bottom-up, padded to four
// bytes). Reading also takes top-down and 32-bit files; anything else, or a
// file shorter than its header says, is refused.
CHRONOBAR_API bool VyWriteBmp(const std::wstring& path, const VyRgbImage& image);
CHRONOBAR_API bool VyReadBmp(const std::wstring& path, VyRgbImage& image);

class CHRONOBAR_API VyVideoWriter {
public:
    VyVideoWriter();
    ~VyVideoWriter(); // an unclosed video is discarded
    VyVideoWriter(const VyVideoWriter&) = delete;
    VyVideoWriter& operator=(const VyVideoWriter&) = delete;

    // Opens the video of width x height pixels (odd sizes are cut to the
    // even size the encoder needs) at fps frames per second. `codec` names
    // an encoder to try first ("libx264", "mpeg4"); empty for the default
    // order. False when no encoder could be opened or the folder cannot be
    // written.
    bool Open(const std::wstring& path, int width, int height, int fps,
              const std::string& codec = std::string());
    // Appends a frame of 8-bit RGB rows (stride bytes apart, the first row
    // at the top unless bottomUp); a frame of another size is scaled.
    bool AddFrame(const uint8_t* rgb, int width, int height, int stride, bool bottomUp);
    bool AddFrame(const VyRgbImage& image)
    {
        return AddFrame(image.rgb.data(), image.width, image.height, image.width * 3, false);
    }
    // Flushes the encoder, completes the file and puts it in place.
    bool Close();
    bool IsOpen() const;
    int FrameCount() const;
    int Width() const;
    int Height() const;
    // The encoder in use ("libx264", "mpeg4"); empty while closed.
    std::string CodecName() const;
    // Why the last Open failed (for example, the encoder module is missing);
    // empty after a successful one.
    std::wstring ErrorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The frames a video is made from.
class CHRONOBAR_API VyVideo {
public:
    std::vector<std::wstring> frames; // the files in number order
    int width = 0;
    int height = 0;
};

class CHRONOBAR_API VyMediaManager {
public:
    VyMediaManager();
    ~VyMediaManager();
    // Collects the numbered files prefix0.bmp, prefix1.bmp, ... up to the
    // first number missing; null when there is none or the first cannot be
    // read. The video belongs to the manager.
    VyVideo* CreateVideo(const std::wstring& prefix);
    // Writes the collected frames as a video file; false without frames or
    // when a frame cannot be read or written.
    bool DeriveVideo(const std::wstring& path, int fps = 24);

private:
    std::unique_ptr<VyVideo> m_video;
};
