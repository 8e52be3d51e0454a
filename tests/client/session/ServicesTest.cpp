#include <array>

#include "SessionFixture.h"

namespace kro::test {
namespace {

using SessionServices = SessionFixture;

struct Extension : IKroRTPExtensionVisitor, IKroRTPExtensionBuilder, IKroRTPExtensionParser {
    void OnExtension(KroRTPExtensionType, const char* sExtURI) override { seen.emplace_back(sExtURI); }
    uint32_t BuildExtension(uint32_t, uint8_t* pValue, uint32_t) override {
        std::memcpy(pValue, "abc", 3);
        return 3;
    }
    void ParseExtension(uint32_t, const uint8_t* pValue, uint32_t uSize) override {
        seen.emplace_back(pValue, pValue + uSize);
    }

    std::vector<std::string> seen;
};

TEST_F(SessionServices, AHostsHeaderExtensionTravelsUntilItIsSuspended) {
    Extension extension;
    for (const Endpoint* pSide : {&call.a, &call.b}) {
        ASSERT_OK(Set(*pSide, KroSessionOption_RTPExtension, KroRTPExtensionInfo{"urn:test", 5, {}, 0}));
        ASSERT_OK((*pSide)->RegisterRTPExtensionProcessFunc("urn:test", &extension, &extension));
    }
    AddReceiver();
    const auto pSender = AddSender();
    SendBuffers(pSender, 1);
    EXPECT_OK(pSession->RTPHeaderExtensionControl("urn:test", false));
    SendBuffers(pSender, 1);
    call.Pump();
    EXPECT_THAT(extension.seen, ElementsAre("abc"));
}

TEST_F(SessionServices, BuiltInExtensionsDependOnTheSessionType) {
    const TraceRecorder trace;
    const auto pAudio = MakeSession(KroSessionType_AudioSlide);
    Extension extension;
    EXPECT_OK(pSession->EnumBuiltinRTPHeaderExtensions(&extension));
    EXPECT_OK(pAudio->EnumBuiltinRTPHeaderExtensions(&extension));
    EXPECT_THAT(extension.seen, ElementsAre("urn:ietf:params:rtp-hdrext:ssrc-audio-level"));

    const KroRTPExtensionType eLevel = KroRTPExtension_AudioLevel;
    EXPECT_OK(pAudio->TurnOnRTPHeaderExtensions(&eLevel, 1));
    EXPECT_EQ(pSession->TurnOnRTPHeaderExtensions(&eLevel, 1), KRO_E_FAIL);
    EXPECT_EQ(pSession->RegisterRTPExtensionProcessFunc(nullptr, nullptr, nullptr), KRO_E_FAIL);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Info, "EnumBuiltinRTPHeaderExtensions, enum success, m_eSessionType = 3"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "TurnOnRTPHeaderExtensions fail, m_eSessionType = 4"));
    EXPECT_TRUE(trace.Has(", sExtURI = , pBuilder = "));
}

TEST_F(SessionServices, ThePeerLearnsTheCName) {
    std::array<char, kKroCNameSize> name;
    name.fill('?');
    ASSERT_OK(pSession->SetLocalCName("alice"));
    for (const std::string& refused : {std::string(), std::string(256, 'x')}) {
        EXPECT_EQ(pSession->SetLocalCName(refused.c_str()), KRO_E_FAIL);
    }
    EXPECT_EQ(pSession->SetLocalCName(nullptr), KRO_E_FAIL);
    EXPECT_EQ(pSession->GetLocalCName(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->QueryRemoteCName(1, nullptr), KRO_E_INVALIDARG);

    SendBuffers(AddSender(), 1);
    const uint32_t uSsrc = call.a.transport.TakeRtp().at(0).Ssrc();
    EXPECT_EQ(call.b->QueryRemoteCName(uSsrc, name.data()), KRO_E_NOTFOUND);
    EXPECT_THAT(name, ::testing::Each('?'));
    ASSERT_TRUE(call.RunUntil([&] { return call.b->QueryRemoteCName(uSsrc, name.data()) == KRO_S_OK; }));
    EXPECT_EQ(name, (std::array<char, kKroCNameSize>{"alice"}));

    std::array<char, kKroCNameSize> own{};
    EXPECT_OK(pSession->GetLocalCName(own.data()));
    EXPECT_EQ(own, name);
}

TEST_F(SessionServices, EachServiceHasItsOwnAnswerToARefusal) {
    IKroMediaSession& session = *pSession;
    const struct {
        const char* pCall;
        std::function<KroResult()> run;
        KroResult onRefusal;
    } kCases[] = {
        {"Failover", [&] { return session.Failover(); }, KRO_E_FAIL},
        {"OnSend", [&] { return session.OnSend(); }, KRO_E_FAIL},
        {"ResetCodecInfo", [&] { return session.ResetCodecInfo(); }, KRO_E_FAIL},
        {"SendLumeqEyePosition", [&] { return session.SendLumeqEyePosition(1, {}); }, KRO_E_FAIL},
        {"EnableWebRTCAbsCapTimeExtToggle", [&] { return session.EnableWebRTCAbsCapTimeExtToggle(true); }, KRO_S_OK},
        {"EnableTWCCSeqExtToggle", [&] { return session.EnableTWCCSeqExtToggle(true); }, KRO_S_OK},
        {"PassThroughQuery", [&] { return session.PassThroughQuery(1); }, kLibraryFailure},
        {"PassThroughCommand", [&] { return session.PassThroughCommand(1, nullptr, 0); }, KRO_E_INVALIDPOINTER},
        {"PassThroughRequest", [&] { return session.PassThroughRequest(1, nullptr, 0); }, KRO_E_INVALIDPOINTER},
        {"PassThroughCall", [&] { return session.PassThroughCall(1, nullptr, 0); }, kLibraryFailure},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pCall);
        probe.Force(c.pCall, KRO_S_OK);
        EXPECT_OK(c.run());
        probe.Force(c.pCall, kLibraryFailure);
        EXPECT_EQ(c.run(), c.onRefusal);
        EXPECT_EQ(probe.Count(c.pCall), 2U);
    }
}

}  // namespace
}  // namespace kro::test
