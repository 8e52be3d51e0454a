#pragma once

#include <cstring>

#include <gmock/gmock.h>

#include "backends/audio/ZubControl.h"
#include "backends/util/YqControl.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubCallbacks.h"
#include "platform/audio/ZubChannelManager.h"
#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubEngineWrapper.h"
#include "platform/audio/ZubPlatforms.h"
#include "support/AudioSignal.h"
#include "support/Recorder.h"
#include "support/Results.h"

namespace kro::test {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

inline constexpr uint32_t kCall = 71;
inline constexpr uint32_t kRate = kZubHDSampleRate;

// The length counts bytes and must be even, because all of them are copied into half as many
// samples: 960 bytes give 480 samples.
inline Samples ToSamples(const uint8_t* pData, uint32_t uLength) {
    Samples samples(uLength / sizeof(int16_t));
    std::memcpy(samples.data(), pData, uLength);
    return samples;
}

inline AudioCodecEntry Codec(int32_t iPayloadType) {
    return {.iPayloadType = iPayloadType};
}

/// What the two stand-in devices have in common.
template <typename Platform, typename Sink>
struct FakePlatform : Platform {
    ZubResult GetDefaultFormat(EngineAudioFormat* pFormat) override {
        *pFormat = format;
        return ZUB_OK;
    }
    ZubResult OpenDevice(const AudioDeviceDescriptor*) override { return ZUB_OK; }
    ZubResult CloseDevice() override { return ZUB_OK; }
    ZubResult SetDevice(const AudioDeviceDescriptor*) override { return ZUB_OK; }
    ZubResult SetSink(Sink* pNewSink) override {
        pSink = pNewSink;
        return ZUB_OK;
    }

    // A test may change this before the engine asks for the default format.
    EngineAudioFormat format = MakeEngineAudioFormat(1, 8000, 16);
    // Null until the engine sets its sink. Push and Pull use it unchecked, so the device must be
    // attached to an engine first.
    Sink* pSink = nullptr;
};

struct Pusher : FakePlatform<IZubAeAudioCapturePlatform, IZubAeAudioCaptureSink> {
    ZubResult StartCapture() override {
        bOpen = true;
        return ZUB_OK;
    }
    ZubResult StopCapture() override {
        bOpen = false;
        return ZUB_OK;
    }
    ZubResult Push(std::span<const int16_t> samples) {
        // The sink counts in bytes, so 480 samples are announced as 960.
        return pSink->OnCaptureData(samples.data(), static_cast<uint32_t>(samples.size_bytes()));
    }

    bool bOpen = false;
};

struct Puller : FakePlatform<IZubAeAudioPlayPlatform, IZubAePlaybackDataSink> {
    ZubResult StartPlayback() override { return ZUB_OK; }
    ZubResult StopPlayback() override { return ZUB_OK; }

    template <typename Sample = int16_t>
    std::vector<Sample> Pull(size_t uCount) {
        // Filled with ones, so that silence written by the engine can be told from a buffer it
        // left alone.
        std::vector<Sample> samples(uCount, Sample{1});
        const auto uLength = static_cast<uint32_t>(uCount * sizeof(Sample));
        EXPECT_EQ(pSink->RequestPlaybackData(samples.data(), uLength, true), uLength);
        return samples;
    }
};

struct Transport : IZubAeTransport {
    ZubResult SendPacket(uint32_t, const ZubAudioPacket* pPacket) override {
        // Recorded before the callback runs, so the packet is counted even if the callback
        // releases the engine. The payload can be read inside onPacket.
        packets.Add(*pPacket);
        if (onPacket) {
            onPacket(*pPacket);
        }
        return ZUB_OK;
    }
    ZubResult TransportReserved() override { return ZUB_OK; }

    Recorder<ZubAudioPacket> packets;  ///< Their payloads are gone.
    std::function<void(const ZubAudioPacket&)> onPacket;
};

struct Tap : IZubAeAudioDataExternalTransport {
    struct Block {
        Samples samples;
        EngineAudioFormat format;
    };

    ZubResult SendData(const uint8_t* pData, uint32_t uLength, const EngineAudioFormat* pFormat, uint32_t) override {
        // Samples and format are copied during the call, so a test can look at them after the
        // engine has moved on.
        blocks.Add({ToSamples(pData, uLength), *pFormat});
        return ZUB_OK;
    }

    Recorder<Block> blocks;
};

/// Adds its amount to every sample.
struct Adder : IZubAeMediaExternalProcessing {
    explicit Adder(int16_t iAmount) : iAmount(iAmount) {}

    ZubResult OnMediaProcessing(uint8_t* pData, uint32_t uLength, const EngineAudioFormat*, uint64_t,
                                uint32_t) override {
        Samples samples = ToSamples(pData, uLength);
        for (int16_t& iSample : samples) {
            // The sum is made as an int and cast back, so it wraps instead of saturating: 32767
            // plus 1 becomes -32768.
            iSample = static_cast<int16_t>(iSample + iAmount);
        }
        std::memcpy(pData, samples.data(), uLength);
        return ZUB_OK;
    }

    const int16_t iAmount;
};

inline zubControl::Signal Constant(int16_t iValue) {
    return [=](uint64_t, uint32_t) { return iValue; };
}

/// One started engine under a frozen clock, with a record channel that goes to m_transport.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts at a value that the check below refuses, so a zero must have come from
        // Initialize.
        int32_t iState = -1;
        ASSERT_OK(m_pWrapper->Initialize(kZubHDSampleRate, false, false, true, &iState));
        ASSERT_EQ(iState, 0);
        ASSERT_OK(m_pEngine->RegisterSendTransport(m_iRecord, &m_transport));
        zubControl::ListenToSpeaker(kCall);
    }

    void TearDown() override { CZubAudioEngineWrapperManager::DestroyInstance(); }

    /// Plays what the transport gets on a new playback channel of the same engine, on the sending stack.
    int32_t LoopBack(Transport& transport) {
        const int32_t iChannel = m_pEngine->CreatePlayChannel();
        // The callback holds a plain pointer, since a share would keep the engine alive for as
        // long as the transport. The packet comes by value, so renumbering it from 0 leaves the
        // sender's packet as it was. The counter belongs to this one loop.
        transport.onPacket = [pEngine = m_pEngine.get(), iChannel,
                              uSequence = uint16_t{0}](ZubAudioPacket packet) mutable {
            packet.uSequence = uSequence++;
            pEngine->InsertPlayChannelPacket(iChannel, &packet, 0, nullptr);
        };
        return iChannel;
    }

    /// 100 ms of the speaker, after whatever was under way has passed.
    static Samples Listen() {
        RunFor(100ms);
        // Throws away the first 100 ms, which may still hold sound from before the call.
        zubControl::TakeSpeakerOutput(kCall);
        RunFor(100ms);
        return zubControl::TakeSpeakerOutput(kCall);
    }

    // Members are built from top to bottom and destroyed in reverse. The reset and the frozen
    // clock therefore come before the engine, and the wrapper before the engine, managers and
    // record channel that are obtained through it.
    zubControl::ScopedReset m_reset;
    yqControl::FrozenClock m_clock;
    Transport m_transport;
    Pusher m_pusher;
    Puller m_puller;
    std::shared_ptr<CZubAudioEngineWrapper> m_pWrapper = CZubAudioEngineWrapperManager::CreateInstance(kCall);
    std::shared_ptr<IZubAudioEngine> m_pEngine = m_pWrapper->GetAudioEngineInstance().lock();
    std::shared_ptr<AudioChannelManagerInterface> m_pChannels =
        AudioChannelManagerInterface::GetChannelManagerInterfaceV11(m_pEngine);
    std::shared_ptr<DeviceManagerInterface> m_pDevices = DeviceManagerInterface::GetInterfaceV11(m_pEngine);
    int32_t m_iRecord = m_pEngine->CreateRecordChannel(0);
};

}  // namespace kro::test
