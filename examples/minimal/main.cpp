// Sends five bytes of application data. A real host's transport writes to a socket.
#include <cstdio>
#include <kro/Kro.h>

using namespace kro;

struct Transport : IKroMediaTransport {
    KroResult SendRTPPacket(uint32_t, const uint8_t*, uint32_t uSize) override {
        return std::printf("an RTP packet of %u bytes\n", uSize) > 0 ? KRO_S_OK : KRO_E_FAIL;
    }
    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }
};

int main() {
    Transport transport;
    IKroMediaEngine* pRoot = nullptr;
    IKroMediaSession* pSession = nullptr;
    IKroGamestateTrack* pTrack = nullptr;
    if (KroFailed(KroInit(0)) || KroFailed(KroCreateMediaEngine(&pRoot))) {
        return 1;
    }
    auto* pEngine = static_cast<IKroMediaEngineInternal*>(pRoot);
    if (KroFailed(pEngine->CreateMediaSession(KroSessionType_Gamestate, &pSession)) ||
        KroFailed(pEngine->CreateLocalGamestateTrack(&pTrack))) {
        return 1;
    }
    pSession->SetTransport(&transport);
    pSession->AddTrack(pTrack);
    const KroResult result = pTrack->SendMediaData(reinterpret_cast<const uint8_t*>("hello"), 5, 0);
    pSession->Release();
    pTrack->Release();
    pEngine->Uninit();
    pEngine->Release();
    KroUninit();
    return KroFailed(result) ? 1 : 0;
}
