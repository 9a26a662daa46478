/*
 * Records a playback: each played position the source can capture becomes a numbered bitmap and a
 * frame of one video, which is opened at the first good picture and closed with the recorder.
 */
#include "VideoDerive.h"

#include "vyplat/Folders.h"

namespace chronoplay {

VideoDerive::VideoDerive(const std::wstring& folder, std::unique_ptr<FrameSource> source)
    : m_folder(folder),
      m_source(std::move(source))
{
    if (!m_folder.empty() && m_folder.back() != L'/')
        m_folder += L'/';
    vyplat::makeFolderPath(m_folder + L"temp");
}

VideoDerive::~VideoDerive()
{
    if (m_writer.IsOpen())
        m_writer.Close();
}

std::wstring VideoDerive::ImagePath(int n) const
{
    return ImagePrefix() + std::to_wstring(n) + L".bmp";
}

void VideoDerive::Update(CommandType type, QnDbEntity*)
{
    if (!m_source || type != kPlayedPosition)
        return;
    // The picture is sized by what was captured, never by a header.
    if (!m_source->Capture(kWidth, kHeight, m_image) || m_image.width < 1 || m_image.height < 1 ||
        m_image.rgb.size() != size_t(m_image.width) * m_image.height * 3)
        return;
    if (!m_writer.IsOpen() && !m_writer.Open(VideoPath(), kWidth, kHeight, kFrameRate))
        return;
    VyWriteBmp(ImagePath(m_frames), m_image);
    // Only a frame the video accepted is counted, so bitmap n matches video frame n, from 0; after
    // a refusal the next picture reuses the number.
    if (m_writer.AddFrame(m_image))
        ++m_frames;
}

} // namespace chronoplay
