// Prepares the audio engine's information records and copies them into the host's, whose layouts differ. A copy
// leaves every part of the host's record alone that the audio engine's has no value for. Pure functions.
#pragma once

#include "kro/KroAudioEngineInfo.h"
#include "platform/audio/ZubInfoRecords.h"

namespace kro {

/// These give a value-initialised record the values that mean "not measured".
void PrepareAudioEngineInfoRecord(AudioEngineInfoRecord& record);
void PrepareAudioEngineDetailRecord(AudioEngineDetailRecord& record);
void PrepareAudioEngineInfo16Source(AudioEngineInfo16Source& record);

void ConvertAudioEngineInfo4(const AudioEngineInfo4Record& source, AudioEngineInfo4Record& host);
void ConvertAudioEngineInfo5(const AudioEngineInfo5Source& source, AudioEngineInfo5Record& host);
void ConvertAudioEngineInfo9(const AudioEngineInfoRecord& source, AudioEngineInfo9Record& host);
void ConvertAudioEngineInfo15(const AudioEngineDetailRecord& source, AudioEngineInfo15Record& host);
void ConvertAudioEngineInfo16(const AudioEngineInfo16Source& source, AudioEngineInfo16Record& host);
void ConvertAudioEngineTexts(const AudioEngineInfoTexts& source, AudioEngineInfoTexts& host);
/// All but the burst loss counts.
void ConvertConcealment(const audio_jitter_buffer::AudioConcealmentInfo& source, ConcealmentStatsRecord& host);

}  // namespace kro
