// A complete host: it sends five bytes of application data. A real host's transport writes to a socket.
#include <cstdio>
#include <kro/Kro.h>

using namespace kro;

struct Transport : IKroMediaTransport {
    KroResult SendRTPPacket(uint32_t, const uint8_t*, uint32_t uSize) override {
        return std::printf("an RTP packet of %u bytes\n", uSize) > 0 ? KRO_S_OK : KRO_E_FAIL;
    }
    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }
} transport;

int main() {
    IKroMediaEngine* pRoot = nullptr;
    IKroMediaSession* pSession = nullptr;
    IKroGamestateTrack* pTrack = nullptr;
    KroInit(0);  // Each call but Release answers a KroResult: test it with KroFailed. This host tests the last.
    KroCreateMediaEngine(&pRoot);
    auto* pEngine = static_cast<IKroMediaEngineInternal*>(pRoot);  // The engine has both interfaces.
    pEngine->CreateMediaSession(KroSessionType_Gamestate, &pSession);
    pEngine->CreateLocalGamestateTrack(&pTrack);
    pSession->SetTransport(&transport);
    pSession->AddTrack(pTrack);
    const KroResult result = pTrack->SendMediaData(reinterpret_cast<const uint8_t*>("hello"), 5, 0);
    pSession->Release();  // This also takes the track out of the session.
    pTrack->Release();
    pEngine->Uninit();
    pEngine->Release();
    KroUninit();
    return KroFailed(result) ? 1 : 0;
}
