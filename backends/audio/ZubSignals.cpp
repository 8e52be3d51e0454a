/*
 * Supplies sound as functions from a sample index and a rate to a sample, and collects what calls
 * play. One locked, process-wide record holds the signals by call and flow, and the recordings by
 * call; without a signal of its own, a call hears a default tone. Each reader keeps its own index
 * and shares ownership of its signal, so a signal can be replaced while a block is being read from
 * it.
 */
#include "backends/audio/ZubSignals.h"

#include <cmath>
#include <map>
#include <numbers>

#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"

namespace zub {
namespace {

using SignalPtr = std::shared_ptr<const zubControl::Signal>;

SignalPtr Share(zubControl::Signal signal) {
    return std::make_shared<const zubControl::Signal>(std::move(signal));
}

/// Only tests put entries into the maps.
struct Surroundings {
    SignalPtr pMicrophoneTone = Share(zubControl::Tone(zubControl::kMicrophoneToneHz));
    SignalPtr pSharingTone = Share(zubControl::Tone(zubControl::kSharingToneHz));
    std::map<std::pair<uint32_t, ZubFlow>, SignalPtr> signals;
    std::map<uint32_t, std::vector<int16_t>> recordings;
};

CYqGuarded<Surroundings>& TheSurroundings() {
    static CYqNeverDestroyed<CYqGuarded<Surroundings>> s_surroundings;
    return *s_surroundings;
}

SignalPtr SignalOf(uint32_t uCallId, ZubFlow eFlow) {
    const auto surroundings = TheSurroundings().Lock();
    if (const auto it = surroundings->signals.find({uCallId, eFlow}); it != surroundings->signals.end()) {
        return it->second;
    }
    return eFlow == ZubFlow_Capture ? surroundings->pMicrophoneTone : surroundings->pSharingTone;
}

void SetSignal(uint32_t uCallId, ZubFlow eFlow, zubControl::Signal signal) {
    TheSurroundings().Lock()->signals.insert_or_assign({uCallId, eFlow}, Share(std::move(signal)));
}

}  // namespace

void CSignalReader::Read(std::span<int16_t> block, uint32_t uRate) {
    SignalPtr pSignal = SignalOf(m_uCallId, m_eFlow);
    // The exchange stands first so that it always consumes the flag. After the comparison it would
    // be skipped when the signal had changed, and the new signal would start over again one block
    // later. The first Read starts here too, as m_pSignal is still null.
    if (m_bRestart.exchange(false) || pSignal != m_pSignal) {
        m_pSignal = std::move(pSignal);
        m_uIndex = 0;
    }
    for (int16_t& iSample : block) {
        iSample = (*m_pSignal)(m_uIndex++, uRate);
    }
}

void PlayOnSpeaker(uint32_t uCallId, std::span<const int16_t> block) {
    const auto surroundings = TheSurroundings().Lock();
    // Samples are kept only for calls that have an entry, which ListenToSpeaker or
    // TakeSpeakerOutput makes.
    if (const auto it = surroundings->recordings.find(uCallId); it != surroundings->recordings.end()) {
        it->second.insert(it->second.end(), block.begin(), block.end());
    }
}

void ResetSignals() {
    // This also builds new tone objects, so a running reader sees a different pointer and goes
    // back to index 0.
    TheSurroundings().Store({});
}

}  // namespace zub

namespace zubControl {

Signal Tone(double dHertz, int16_t iAmplitude) {
    return [=](uint64_t uIndex, uint32_t uRate) {
        // Dropping whole cycles keeps the sine's argument small however long the tone runs. For
        // 1000 Hz at a rate of 16000, index 20 is 1.25 cycles; 0.25 remains, the positive peak.
        const double dCycles = std::fmod(dHertz * static_cast<double>(uIndex) / uRate, 1.0);
        return static_cast<int16_t>(std::round(iAmplitude * std::sin(2 * std::numbers::pi * dCycles)));
    };
}

Signal Clip(std::vector<int16_t> samples) {
    // Plays one sample per index whatever the rate, once through, and then silence.
    return [clip = std::move(samples)](uint64_t uIndex, uint32_t) {
        return uIndex < clip.size() ? clip[uIndex] : int16_t{0};
    };
}

void SetMicrophoneSignal(uint32_t uCallId, Signal signal) {
    zub::SetSignal(uCallId, ZubFlow_Capture, std::move(signal));
}

void SetSharingSignal(uint32_t uCallId, Signal signal) {
    zub::SetSignal(uCallId, ZubFlow_Sharing, std::move(signal));
}

void ListenToSpeaker(uint32_t uCallId) {
    zub::TheSurroundings().Lock()->recordings.try_emplace(uCallId);
}

std::vector<int16_t> TakeSpeakerOutput(uint32_t uCallId) {
    // Leaves an empty recording behind, or creates one, so the call goes on being recorded after
    // each take.
    return std::exchange(zub::TheSurroundings().Lock()->recordings[uCallId], {});
}

}  // namespace zubControl
