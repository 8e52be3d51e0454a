#pragma once

#include "audio_send/KroAudioOptionCall.h"
#include "audio_send/KroLocalAudioTrackImp.h"

namespace kro {

/// The owner of the microphone track's option tables. Its engine is never null.
struct CKroLocalAudioTrack::OptionCall : AudioOptionCall {
    using Table = OptionTable<OptionCall>;

    static Table ProcessingSetters();
    static Table ProcessingGetters();
    static Table SendingSetters();
    static Table SendingGetters();
    static Table DumpSetters();

    /// Applies the row of that id from the first table that has one.
    std::optional<KroResult> Apply(std::initializer_list<Table> tables, KroTrackOption eOption);

    KroResult SetMusicMode(bool bMusic);
    void RetuneOpus();
    uint32_t EncodeSampleRate(uint32_t uUnlessFullband) const;
    KroResult SetVad(uint8_t uEnable);
    KroResult SetDropSeconds(bool bEnable);
    void SetQSBId(uint32_t uId);
    KroResult SetCid(void* pText, uint32_t uLength);
    void SetFullbandMusic(uint8_t enable);
    KroResult SetFullbandSpeech(uint8_t enable);
    void GetBandwidth(KroTrackBandwidth& bandwidth);

    CKroLocalAudioTrack& track;
};

}  // namespace kro
