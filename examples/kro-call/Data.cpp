// The application's own messages.
#include <string_view>

#include "Media.h"
#include "kro/KroGamestateTrack.h"

namespace {

/// Each message repeats its timestamp, so that the receiver can check it.
std::string MessageFor(uint32_t uTimestamp) {
    return "message " + std::to_string(uTimestamp);
}

class Inbox final : public IKroRemoteGamestateTrackObserver {
public:
    KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t uTimestamp, uint32_t) override {
        // The bytes carry no terminating zero, so the view takes its length from uSize. A message
        // that differs in length or content is passed over without an error and simply not
        // counted.
        if (std::string_view(reinterpret_cast<const char*>(pData), uSize) == MessageFor(uTimestamp)) {
            ++uIntact;
        }
        return KRO_S_OK;
    }

    std::atomic<uint32_t> uIntact{0};
};

}  // namespace

Report CallWithData(const Engine& caller, const Engine& callee) {
    Ref<IKroGamestateTrack> pLocal;
    Check(caller->CreateLocalGamestateTrack(Out(pLocal)), "create a data track");

    Ref<IKroGamestateTrack> pRemote;
    Inbox inbox;
    Check(callee->CreateRemoteGamestateTrack(Out(pRemote)), "create a remote data track");
    Check(pRemote->AddObserver(&inbox), "observe the data track");
    // Declared after the inbox and so run before the inbox is destroyed, also when an exception
    // leaves the function.
    const Finally remove([&] { pRemote->RemoveObserver(&inbox); });

    Loopback call(caller, callee, KroSessionType_Gamestate);
    uint32_t uSent = 0;
    // The condition also does the sending: each time it is evaluated, one more message goes out,
    // numbered 1, 2, 3 and so on. A lost message is thus followed by another, and one intact
    // arrival is enough to make it true.
    Report report = call.Run(*pLocal, *pRemote, [&] {
        const std::string message = MessageFor(++uSent);
        const auto* pBytes = reinterpret_cast<const uint8_t*>(message.data());
        Check(pLocal->SendMediaData(pBytes, static_cast<uint32_t>(message.size()), uSent), "send a message");
        return inbox.uIntact > 0;
    });
    report.text = "delivered " + std::to_string(inbox.uIntact) + " messages";
    return report;
}
