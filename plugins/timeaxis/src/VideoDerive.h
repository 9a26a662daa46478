#pragma once
// The recorder of a playback: every played position is captured from the
// document's view into a picture of width x height pixels, kept as a
// numbered bitmap in the recording folder's "temp" folder and appended to
// the video "result.avi" there. A second playback with the same recorder
// goes on counting and appends to the same video; the video is completed
// when the recorder goes.
#include <memory>
#include <string>

#include "VySceneManager.h"
#include "VyVideo.h"

namespace chronoplay {

// Where the pictures come from (the graphics module's view). Called on the
// thread observers run on: the UI thread.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The scene as the view shows it, rendered at width x height; false when
    // nothing could be captured.
    virtual bool Capture(int width, int height, VyRgbImage& image) = 0;
};

class VideoDerive : public VyTimeAxisOb {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kFrameRate = 24;

    // Without a source the recorder ignores every notification.
    VideoDerive(const std::wstring& folder, std::unique_ptr<FrameSource> source);
    ~VideoDerive() override;

    void Update(CommandType type, QnDbEntity* entity) override;

    int FrameCount() const { return m_frames; }
    std::wstring VideoPath() const { return m_folder + L"result.avi"; }
    // The numbered picture of frame n.
    std::wstring ImagePath(int n) const;
    // The prefix the numbered pictures share (for the media manager).
    std::wstring ImagePrefix() const { return m_folder + L"temp/temp-"; }

private:
    std::wstring m_folder; // with a trailing '/'
    std::unique_ptr<FrameSource> m_source;
    VyVideoWriter m_writer;
    VyRgbImage m_image;
    int m_frames = 0;
};

} // namespace chronoplay
