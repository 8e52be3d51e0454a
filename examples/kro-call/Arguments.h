#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "UdpSocket.h"

/// A checked command line.
struct Arguments {
    enum class Command { Demo, Help, Send, Receive };
    enum class Media { Wav, Yuv, H264 };

    Command eCommand = Command::Demo;
    Address address;  ///< To send to, or to listen on.
    Media eMedia = Media::Wav;
    std::string file;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    int32_t iFps = 15;
    std::chrono::seconds duration{};
};

extern const char* const kHelp;

/// Takes the words after the program's name. Throws std::invalid_argument with one line that says what is wrong.
Arguments ParseArguments(const std::vector<std::string>& words);
