#pragma once
// ffprobe's account of a video, as an independent reader of what the video
// layer writes: "width=..\nheight=..\nr_frame_rate=..\nnb_read_frames=..\n".
#include <cstdio>
#include <string>

inline std::string ffprobeSummary(const std::string& path)
{
    const std::string command = std::string(VY_FFPROBE) +
                                " -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames,width,height,r_frame_rate -of "
                                "default=noprint_wrappers=1 '" +
                                path + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}
