/*
 * Checks the video effects that KroCreateVideoEffect makes, from the host's parameters down to the
 * calls that reach the portrait filter. Create puts an effect into m_pEffect; SetParam and
 * GetParam pass a value along with its size, which the effects compare with what they expect.
 * FilterCalls empties the probe as it reads, so a test calls it after each step it wants to see
 * apart. The last test sets parameters on one thread while version news comes in beside it.
 */
#include <thread>

#include "backends/util/YqProbe.h"
#include "backends/video/DaxControl.h"
#include "kro/KroVideoEffect.h"
#include "kro/KroVideoTrack.h"
#include "support/Effects.h"
#include "support/Engine.h"
#include "support/Recorder.h"

namespace kro::test {
namespace {

using Texts = std::vector<std::string>;

struct ParamRecorder : IKroVideoEffectObserver, Recorder<PortraitParams> {
    KroResult OnEffectParamChange(uint32_t uParamType, void* pData, uint32_t uSize) override {
        // Each notice carries a whole record, 488 bytes of type 3. It is copied, since the tests
        // read it after the callback.
        EXPECT_EQ(std::pair(uParamType, uSize), std::pair(3U, 488U));
        Add(*static_cast<PortraitParams*>(pData));
        return KRO_S_OK;
    }
};

class VideoEffect : public ::testing::Test {
protected:
    void Create(uint32_t uType) { ASSERT_OK(KroCreateVideoEffect(uType, m_pEffect.Receive())); }

    KroResult SetBytes(KroVideoEffect eType, void* pValue, uint32_t uSize) {
        return m_pEffect->SetEffectParam(eType, pValue, &uSize);
    }

    // A named variable goes in by reference and not as a copy, so a test can see what the effect
    // writes back into it.
    template <typename T>
    KroResult SetParam(KroVideoEffect eType, T&& value) {
        return SetBytes(eType, &value, sizeof(value));
    }

    template <typename T>
    T GetParam(KroVideoEffect eType, KroResult expected = KRO_S_OK) {
        T value{};
        uint32_t uSize = sizeof(value);
        EXPECT_EQ(m_pEffect->GetEffectParam(eType, &value, &uSize), expected);
        return value;
    }

    /// The filter's calls since the last time, without the class name.
    Texts FilterCalls() {
        Texts calls;
        for (const std::string& call :
             m_probe.Calls({"PortraitFilter::SetParam", "PortraitFilter::SetBlur", "PortraitFilter::SetGamma",
                            "PortraitFilter::SetBackgroundImage"})) {
            calls.push_back(call.substr(call.find("::") + 2));
        }
        m_probe.Clear();
        return calls;
    }

    // Reads what the newest filter got as parameter 15, so a filter must exist and have been given
    // its settings.
    static tolan::PortraitSettings SentSettings() {
        return daxControl::PortraitFilters().back().params[15].As<tolan::PortraitSettings>();
    }

    static PortraitParams Replacement() {
        PortraitParams params = BlackReplacement();
        params.strategy = 4;
        return params;
    }

    // Members are destroyed from the last to the first: the effect goes while its observer, the
    // probe and the library still exist.
    Library m_library;
    CYqProbe m_probe;
    ParamRecorder m_observer;
    RefPtr<IKroVideoEffect> m_pEffect;
};

TEST_F(VideoEffect, EachTypeHasItsObserversAndInterfaces) {
    for (const uint32_t uType : {0U, 1U, 2U, 3U, 4U, 5U, 7U, 8U, 9U, 11U}) {
        SCOPED_TRACE(uType);
        Create(uType);
        KroVideoEffect eType = KroVideoEffect_Relighting;
        EXPECT_OK(m_pEffect->GetEffectType(&eType));
        EXPECT_EQ(eType, uType);
        // Of the types listed, 3, 7, 8, 9 and 11 take observers, and 3, 8 and 11 also give out the
        // notifier interface. For 3, 9 and 11 setting a null value ends in something other than
        // KRO_E_NOTIMPL.
        const bool bObserved = uType == 3 || uType >= 7;
        EXPECT_EQ(m_pEffect->AddObserver(&m_observer), bObserved ? KRO_S_OK : KRO_E_NOTFOUND);
        EXPECT_EQ(m_pEffect->RemoveObserver(&m_observer), bObserved ? KRO_S_OK : KRO_E_FAIL);
        EXPECT_EQ(static_cast<bool>(Query<IKroMediaEventNotifier>(m_pEffect)), uType == 3 || uType == 8 || uType == 11);
        EXPECT_EQ(SetBytes(eType, nullptr, 4) == KRO_E_NOTIMPL, uType != 3 && uType < 9);
    }
    for (const uint32_t uType : {6U, 10U, 12U, 13U, 16U}) {
        EXPECT_EQ(KroCreateVideoEffect(uType, m_pEffect.Receive()), KRO_E_INVALIDARG);
        // A refused type also leaves the pointer empty, although it held the last effect of the
        // loop above.
        EXPECT_FALSE(m_pEffect);
    }
    EXPECT_EQ(KroCreateVideoEffect(0, nullptr), KRO_E_INVALIDARG);
}

TEST_F(VideoEffect, RetouchKeepsItsLevelUnderAnyType) {
    Create(KroVideoEffect_Retouch);
    // This effect ignores the type it is passed: the level goes in under Gesture and comes out
    // under Portrait. The null in between is refused and leaves 70 in place.
    EXPECT_OK(SetParam(KroVideoEffect_Gesture, 70U));
    EXPECT_EQ(SetBytes(KroVideoEffect_Retouch, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(GetParam<uint32_t>(KroVideoEffect_Portrait), 70U);
}

TEST_F(VideoEffect, OnlyTheMachineLearningEffectNeedsItsFilter) {
    m_probe.Force("TolanDaxCreatePortraitFilter", KRO_E_FAIL);
    m_probe.Force("TolanDaxCreateGestureFilter", KRO_E_FAIL);
    EXPECT_EQ(KroCreateVideoEffect(KroVideoEffect_Fenra, m_pEffect.Receive()), KRO_E_FAIL);
    // These two can be made without their filter. Setting the portrait record then fails for want
    // of one, while reading still answers, with supported at 0 and the reset mode.
    Create(KroVideoEffect_Gesture);
    Create(KroVideoEffect_Portrait);
    EXPECT_EQ(SetParam(KroVideoEffect_Portrait, PortraitParams{}), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(GetParam<FenraEffectInfo>(KroVideoEffect_Fenra).supported, 0);
    EXPECT_EQ(GetParam<PortraitParams>(KroVideoEffect_Portrait).mode, KroPortraitMode_Reset);
}

TEST_F(VideoEffect, BlurWritesItsDefaultsToTheHostButStoresWhatItGot) {
    Create(KroVideoEffect_Portrait);
    PortraitParams params{};
    params.bOutputMask = 1;
    params.uModelType = 9;
    params.uFrameInterval = 3;
    EXPECT_OK(SetParam(KroVideoEffect_Portrait, params));
    // Zeros for blur and edge become 15 and 0.5 in the caller's own record and in what the filter
    // gets, while the stored record read further down keeps its 0.
    EXPECT_EQ(std::tuple(params.blurSigma, params.edgeSigma, params.gamma), std::tuple(15.0F, 0.5F, 0.0F));
    EXPECT_EQ(FilterCalls(), (Texts{"SetParam(15, 36)", "SetParam(27, 4)", "SetBlur(15, 0.5)",
                                    "SetBackgroundImage(0, 0, 0, 0, 0, 0)"}));
    const tolan::PortraitSettings sent = SentSettings();
    EXPECT_EQ(std::tuple(sent.bSmoothMask, sent.bOutputMask, sent.uModelType, sent.uFrameInterval, sent.uVersion),
              std::tuple(0, 1, 9U, 3U, 2U));

    const auto stored = GetParam<PortraitParams>(KroVideoEffect_Portrait);
    EXPECT_EQ(stored.blurSigma, 0.0F);
    EXPECT_STREQ(stored.version, "whole-picture 1.0");

    m_pEffect.Reset();
    EXPECT_EQ(m_probe.Count("PortraitFilter::Stop"), 1U);
}

TEST_F(VideoEffect, ReplacementSendsTheImageWithinTheSizeLimit) {
    Create(KroVideoEffect_Portrait);
    EXPECT_OK(SetParam(KroVideoEffect_Portrait, Replacement()));
    EXPECT_EQ(FilterCalls(), (Texts{"SetParam(15, 36)", "SetParam(27, 4)", "SetBlur(15, 0.5)", "SetGamma(2)",
                                    "SetBackgroundImage(11, 2, 2, 8, 16, 4)"}));
    EXPECT_OK(SetParam(KroVideoEffect_BackgroundImage, Replacement()));
    // Set under its own type, the image goes out alone and the call ends in 0; with the full
    // record it ended in 4, the value that Replacement gives strategy.
    EXPECT_EQ(FilterCalls(), Texts{"SetBackgroundImage(11, 2, 2, 8, 16, 0)"});

    PortraitParams params = Replacement();
    params.width = kKroMaxBackgroundSize + 1;
    EXPECT_EQ(SetParam(KroVideoEffect_Portrait, params), KRO_E_INVALIDARG);
    // The width is checked after blur and gamma have gone out, so the filter already has those
    // when the image is refused.
    EXPECT_EQ(FilterCalls().back(), "SetGamma(2)");
    // The limit does not hold for this format: the same width passes, and the mode changes to the
    // animated one in the caller's record as well as in the stored one.
    params.imageFormat = KroBackgroundVideo;
    EXPECT_OK(SetParam(KroVideoEffect_Portrait, params));
    EXPECT_EQ(params.mode, KroPortraitMode_ReplaceAnimated);
    EXPECT_EQ(GetParam<PortraitParams>(KroVideoEffect_Portrait).mode, KroPortraitMode_ReplaceAnimated);

    m_probe.Force("PortraitFilter::SetBackgroundImage", KRO_E_OUTOFMEMORY);
    EXPECT_EQ(SetParam(KroVideoEffect_Portrait, Replacement()), KRO_E_OUTOFMEMORY);
}

TEST_F(VideoEffect, ThePlainPortraitEffectTakesOnlyItsRecord) {
    Create(KroVideoEffect_Portrait);
    PortraitParams params{};
    EXPECT_EQ(m_pEffect->SetEffectParam(KroVideoEffect_Portrait, &params, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(SetBytes(KroVideoEffect_Portrait, nullptr, sizeof(params)), KRO_E_INVALIDARG);
    EXPECT_EQ(SetBytes(KroVideoEffect_Portrait, &params, 487), KRO_E_INVALIDARG);
    EXPECT_EQ(SetParam(KroVideoEffect_Fenra, params), KRO_E_INVALIDARG);
    // The refusals above come before the filter is touched.
    EXPECT_EQ(FilterCalls(), Texts{});
    GetParam<PortraitParams>(KroVideoEffect_BackgroundImage, KRO_E_INVALIDARG);
    for (const auto eType : {KroVideoEffect_Portrait, KroVideoEffect_Fenra, KroVideoEffect_Relighting}) {
        GetParam<uint32_t>(eType, KRO_E_INVALIDARG);
    }
}

TEST_F(VideoEffect, TheMachineLearningEffectTakesFurtherParameters) {
    Create(KroVideoEffect_Fenra);
    EXPECT_OK(SetParam(KroVideoEffect_Relighting, uint8_t{1}));
    EXPECT_EQ(GetParam<uint8_t>(KroVideoEffect_Relighting), 1);
    EXPECT_EQ(SentSettings().uModelType, 6U);
    // Two bytes are accepted but read back as 0, although the value is 1; the one-byte form above
    // did switch it on.
    EXPECT_OK(SetParam(KroVideoEffect_Relighting, uint16_t{1}));
    EXPECT_EQ(GetParam<uint8_t>(KroVideoEffect_Relighting), 0);

    EXPECT_OK(SetParam(KroVideoEffect_Fenra, FenraEffectInfo{5, 0, {}}));
    EXPECT_EQ(SetParam(KroVideoEffect_Fenra, 6U), KRO_E_INVALIDARG);
    const auto info = GetParam<FenraEffectInfo>(KroVideoEffect_Fenra);
    // The host passed 0 for supported, so the 1 comes from the effect. The bare 6 was refused,
    // hence value is still 5.
    EXPECT_EQ(std::tuple(info.value, info.supported), std::tuple(5U, 1));

    EXPECT_OK(SetParam(KroVideoEffect_Portrait, PortraitParams{}));
    // Here null with size 0 is no error but puts the portrait record back to the reset mode.
    EXPECT_OK(SetBytes(KroVideoEffect_Portrait, nullptr, 0));
    EXPECT_EQ(FilterCalls().back(), "SetParam(19, 0)");
    EXPECT_EQ(GetParam<PortraitParams>(KroVideoEffect_Portrait).mode, KroPortraitMode_Reset);

    m_probe.Force("PortraitFilter::SetParam", KRO_E_FAIL);
    EXPECT_OK(SetParam(KroVideoEffect_Gesture, 1U));
    EXPECT_EQ(SetParam(KroVideoEffect_FenraOption13, 1U), KRO_E_FAIL);
    // Each of the two sets sends parameter 15 again before its own. The filter fails all four
    // calls, yet the Gesture set reports success and the other one the failure.
    EXPECT_EQ(FilterCalls(), (Texts{"SetParam(15, 36)", "SetParam(18, 4)", "SetParam(15, 36)", "SetParam(36, 4)"}));
}

TEST_F(VideoEffect, ObserversHearTheVersionWithAWholeRecord) {
    Create(KroVideoEffect_Portrait);
    EXPECT_OK(m_pEffect->AddObserver(&m_observer));
    ASSERT_TRUE(RunUntil([&] { return m_observer.Count() == 1; }));
    EXPECT_STREQ(m_observer.Take()[0].version, "whole-picture 1.0");

    std::thread setter([&] {
        for (uint32_t u = 0; u < 200; ++u) {
            PortraitParams params{};
            // Both fields get the same number, so a record read halfway through a set would show
            // two different ones.
            params.imageLength = params.uFrameInterval = u;
            SetParam(KroVideoEffect_Portrait, params);
        }
    });
    daxControl::RaiseOnMLEngineSinks([](tolan::IDaxMLEngineSink& sink) {
        for (int i = 0; i < 100; ++i) {
            // A text of 256 characters and a null are both heard as an empty version. 100 rounds
            // of the two make the 200 notices counted below.
            sink.OnVersionInfo(std::string(256, 'v').c_str());
            sink.OnVersionInfo(nullptr);
        }
    });
    setter.join();
    EXPECT_EQ(m_observer.Count(), 200U);
    for (const PortraitParams& heard : m_observer.Take()) {
        EXPECT_STREQ(heard.version, "");
        EXPECT_EQ(heard.imageLength, heard.uFrameInterval);
    }
}

}  // namespace
}  // namespace kro::test
