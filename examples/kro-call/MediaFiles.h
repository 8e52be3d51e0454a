// Setting up the library's media-file capturer and renderer.
#pragma once

#include "Host.h"
#include "kro/KroMediaFile.h"

template <typename Object, typename Value>
void Configure(Object& object, KroMediaFileConfig eConfig, Value value, const std::string& action) {
    Check(object.SetConfig(eConfig, &value, sizeof(value)), action);
}

/// A capturer that will play the file once into the track. It still needs the file's format.
template <typename Track>
Ref<IKroMediaFileCapturer> CreateFileCapturer(const Engine& engine, const std::string& file, Track& track,
                                              KroMediaType eType) {
    const std::string action = "play " + file;
    Ref<IKroMediaFileCapturer> pCapturer;
    Ref<IKroExternalInputter> pInputter;
    Check(engine->CreateMediaFileCapturer(Out(pCapturer)), "create a file capturer");
    Check(track.GetExternalInputter(Out(pInputter)), "reach the track's input");
    Check(pCapturer->SetExternalInputter(eType, pInputter.get()), action);
    Check(pCapturer->SetCaptureFile(file.c_str(), static_cast<int32_t>(file.size())), action);
    Configure(*pCapturer, KroMediaFileConfig_GoLoop, uint8_t{0}, action);
    Configure(*pCapturer, KroMediaFileConfig_TimestampMode, true, action);
    return pCapturer;
}

/// A renderer that writes to the file, which is finished when the renderer is released.
inline Ref<IKroMediaFileRenderer> CreateFileRenderer(const Engine& engine, const std::string& file) {
    Ref<IKroMediaFileRenderer> pRenderer;
    Check(engine->CreateMediaFileRenderer(Out(pRenderer)), "create a file renderer");
    Check(pRenderer->SetTargetFile(file.c_str(), static_cast<int32_t>(file.size())), "write " + file);
    return pRenderer;
}
