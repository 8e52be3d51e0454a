#pragma once

#include "CaptureDoubles.h"
#include "kro/KroMediaEngine.h"
#include "kro/KroScreenSource.h"
#include "support/ShareModule.h"

namespace kro::test {

/// A media engine, and a capture engine on the real sharing module.
class CaptureEngineTest : public CaptureTest {
protected:
    CaptureEngineTest() {
        EXPECT_OK(KroCreateMediaEngine(pMediaEngine.Receive()));
        EXPECT_OK(pEngine->AddObserver(&events));
    }

    RefPtr<IKroScreenSourceEnumerator> Enumerate(eKroScreenSourceType eType) {
        RefPtr<IKroScreenSourceEnumerator> pEnumerator;
        EXPECT_OK(pMediaEngine->CreateScreenSourceEnumerator(pEnumerator.Receive(), eType, false));
        return pEnumerator;
    }

    RefPtr<IKroScreenSource> Source(eKroScreenSourceType eType, int32_t iIndex) {
        RefPtr<IKroScreenSource> pSource;
        EXPECT_OK(Enumerate(eType)->GetSource(iIndex, pSource.Receive()));
        return pSource;
    }

    /// A picture captured now; starts the engine if need be.
    CapturedPicture Capture() {
        EXPECT_TRUE(KroSucceeded(pEngine->Start()));
        EXPECT_OK(pEngine->RefreshCapture());
        yqControl::Settle();
        const std::vector<CapturedPicture> pictures = pSink->pictures.Take();
        return pictures.at(pictures.size() - 1);
    }

    /// The calls that capturers have received since the last time, without their class name.
    std::vector<std::string> TakeCapturerCalls() {
        const std::string prefix = "IShareCaptureEngine::";
        std::vector<std::string> calls;
        for (const std::string& call : probe.Calls()) {
            if (call.starts_with(prefix)) {
                calls.push_back(call.substr(prefix.size()));
            }
        }
        probe.Clear();
        return calls;
    }

    ShareModule module;
    CaptureLog events;
    RefPtr<PictureSink> pSink = MakeRef<PictureSink>();
    RefPtr<IKroMediaEngine> pMediaEngine;
    RefPtr<IKroScreenCaptureEngine> pEngine =
        RefPtr<IKroScreenCaptureEngine>::Adopt(KroCreateScreenCaptureEngine(pSink.Get()));
};

}  // namespace kro::test
