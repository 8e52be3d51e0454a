/*
 * Answers a track's channel calls without any network: calls are counted, remembered or passed to
 * a callback, and each KroResult comes from one preset field, so a test can make them fail. The
 * stored hook and sink are plain pointers through which the test itself plays the incoming side.
 */
#pragma once

#include <functional>

#include "platform/rtp/RTPChannel.h"

namespace kro::test {

/// A channel on the test's stack that shows what a track does with it. For one thread.
class FakeRTPChannel final : public nasp::IRTPChannel {
public:
    ~FakeRTPChannel() override = default;

    // Only counts. Reaching zero deletes nothing, so the object can live on the stack, and a final
    // zero shows that references were given back.
    uint32_t AddReference() override { return ++uReferences; }
    uint32_t ReleaseReference() override { return --uReferences; }

    KroResult ReceiveRTPPacket(const uint8_t*, uint32_t uLength, uint8_t) override {
        uReceivedBytes += uLength;
        return result;
    }

    KroResult ReceiveRTPPackage(IKroMediaPackage*) override { return result; }
    KroResult SendDTMF(uint8_t, uint16_t, uint8_t) override { return result; }
    KroResult Configure(const KroRTPChannelConfig*) override { return result; }

    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, bool bDataTerminated, bool bAlternateKind) override {
        hook = {pRenderer, bDataTerminated, bAlternateKind};
        return result;
    }

    KroResult RemoveExternalRenderer() override {
        hook = {};
        return result;
    }

    KroResult SendMediaData(nasp::RTPMediaData* pData) override {
        // The callback runs before the result is read, so it can choose the answer to this very
        // call by setting that field.
        if (onSend) {
            onSend(*pData);
        }
        return result;
    }

    KroResult SetMediaDataRecvSink(nasp::IMediaDataRecvSink* pNewSink) override {
        pSink = pNewSink;
        return result;
    }

    KroResult EndSending() override {
        ++uEnds;
        return result;
    }

    struct Hook {
        IKroExternalRenderer* pRenderer = nullptr;
        bool bDataTerminated = false;
        bool bAlternateKind = false;
    };

    KroResult result = KRO_S_OK;  ///< What every call answers.
    std::function<void(nasp::RTPMediaData&)> onSend;
    uint32_t uReferences = 0;
    uint32_t uReceivedBytes = 0;
    uint32_t uEnds = 0;  ///< Calls of EndSending.
    Hook hook;
    nasp::IMediaDataRecvSink* pSink = nullptr;
};

}  // namespace kro::test
