// Any packets to a live remote video track: through the depacketiser and the decoder to every kind of renderer.
#include "FuzzedSession.h"
#include "backends/video/DaxControl.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

constexpr size_t kRecordHead = 3;

/// The input is a series of records: one byte of these flags, two of length, and that many bytes. A sound RTP header
/// goes in front of them, as few inputs would otherwise get as far as the decoder.
enum RecordFlag : uint8_t {
    kMarker = 1,
    kSkipSequence = 2,
    kStepBack = 4,
    kOtherSender = 8,
    kOwnHeader = 16,
    kTimePasses = 32,
};

class Sender {
public:
    Packet Wrap(uint8_t uFlags, std::span<const uint8_t> body) {
        constexpr uint8_t kVersion = 0x80;
        constexpr uint8_t kPayloadType = 97;
        constexpr uint32_t kFrameTicks = 3000;
        Packet packet{false, 1, {}};
        const auto put = [&](uint32_t uValue, int iBytes) {
            while (iBytes-- > 0) {
                packet.bytes.push_back(static_cast<uint8_t>(uValue >> (8 * iBytes)));
            }
        };
        if (!(uFlags & kOwnHeader)) {
            m_uSequence += 1U + (uFlags & kSkipSequence ? 1U : 0U) - (uFlags & kStepBack ? 2U : 0U);
            put(kVersion, 1);
            put(kPayloadType | (uFlags & kMarker ? 0x80U : 0U), 1);
            put(m_uSequence, 2);
            put(m_uTimestamp, 4);
            put(uFlags & kOtherSender ? 2 : 1, 4);
            m_uTimestamp += uFlags & kMarker ? kFrameTicks : 0;
        }
        packet.bytes.insert(packet.bytes.end(), body.begin(), body.end());
        return packet;
    }

private:
    // Both are about to wrap.
    uint32_t m_uSequence = 0xFFFD;
    uint32_t m_uTimestamp = 0xFFFFF000;
};

void Feed(Endpoint& side, std::span<const uint8_t> input) {
    constexpr std::chrono::milliseconds kPause(150);
    Sender sender;
    while (input.size() >= kRecordHead) {
        const uint8_t uFlags = input[0];
        const size_t uLength = std::min(size_t{input[1]} << 8 | input[2], input.size() - kRecordHead);
        side.Receive(sender.Wrap(uFlags, input.subspan(kRecordHead, uLength)));
        if (uFlags & kTimePasses) {
            yqControl::AdvanceClock(kPause);
        }
        input = input.subspan(kRecordHead + uLength);
    }
    yqControl::AdvanceClock(kPause);
    yqControl::Settle();
}

void Run(std::span<const uint8_t> input) {
    static void* const s_pWindow = daxControl::CreateSurface(24, 10);
    Endpoint side(FuzzEngine(), KroSessionType_Video);
    RemoteVideoObserver observer(side.pSession.Get());
    VideoRecorder decoded;
    VideoRecorder encoded(KroRenderKind_EncodedVideo);
    // What is kept here must not count as the library's growth.
    decoded.onPicture = [&] { decoded.pictures.Take(); };

    RefPtr<IKroRemoteVideoTrack> pTrack;
    FuzzEngine().CreateRemoteVideoTrack(pTrack.Receive());
    for (const KroResult result :
         {side.Add(pTrack), pTrack->AddObserver(static_cast<IKroRemoteVideoTrackObserver*>(&observer)),
          pTrack->AddRenderWindow(s_pWindow), pTrack->AddExternalRenderer(&decoded, nullptr),
          pTrack->AddExternalRenderer(&encoded, nullptr), pTrack->Start()}) {
        CarefulReader::Require(result == KRO_S_OK);
    }
    Feed(side, input);
    pTrack->Uninit();
}

}  // namespace
}  // namespace kro::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    kro::test::Run({pData, uSize});
    return 0;
}
