/*
 * Runs the shared base of the local video tracks through its life: creating the source channel,
 * starting, stopping and Uninit. BareTrack fills in the capturer with calls that go to the probe's
 * journal, where a test can also force their results. The tests then compare the order of the
 * journal entries, the track's state and the parameters that reached the source channel.
 * InitEngineAndSourceChannel has to succeed before Start can.
 */
#include <gmock/gmock.h>

#include "backends/util/YqProbe.h"
#include "backends/video/DaxControl.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"
#include "video_encode/KroLocalVideoTrackBase.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;

/// The base with a capturer that only shows in the journal.
class BareTrack final : public CKroLocalVideoTrackBase<IKroVideoTrack> {
public:
    BareTrack() : CKroLocalVideoTrackBase("IKroVideoTrack") {}
    // Uninit is called here because virtual calls made from a base destructor would no longer
    // reach the overrides of this class.
    ~BareTrack() override { Uninit(); }

    using CKroLocalVideoTrackBase::InitEngineAndSourceChannel;

    KroTrackState State() const { return m_eState; }

private:
    KroVideoSourceType GetSourceType() const override { return Kro_SourceType_ScreenShare; }
    uint32_t SourceKindMethod() const override { return kSourceKindScreenShare; }
    // Gives the result that a test forced for this name, or success if there is none.
    KroResult StartCapturer() override { return YqJournal("StartCapturer").value_or(KRO_S_OK); }
    KroResult StopCapturer() override { return YqJournal("StopCapturer").value_or(KRO_S_OK); }
    KroResult appendVideoRender(tolan::IDaxVideoDeliverer*) override { return KRO_S_OK; }
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer*) override { return KRO_S_OK; }
};

class LocalVideoTrackBaseTest : public ::testing::Test {
protected:
    CYqProbe m_probe;
    RefPtr<BareTrack> m_pTrack = MakeRef<BareTrack>();
};

TEST_F(LocalVideoTrackBaseTest, CapturesBeforeItSendsAndStopsInReverse) {
    ASSERT_OK(m_pTrack->InitEngineAndSourceChannel());
    const auto config = Get<KroVideoEncodeConfiguration>(m_pTrack, KroTrackOption_VideoEncodeConfiguraion);
    EXPECT_THAT(config, ::testing::FieldsAre(1280, 720, 4, 30.0F));

    EXPECT_OK(m_pTrack->Start(true));
    // A repeated Start or Stop succeeds but adds nothing: the journal below has one entry for each
    // step.
    EXPECT_OK(m_pTrack->Start(true));
    EXPECT_EQ(m_pTrack->State(), KroTrackState_Live);
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_OK(m_pTrack->Stop());
    // The names passed in just filter the journal; the result is in the order of the calls, so
    // sending lies wholly within capturing.
    EXPECT_THAT(m_probe.Names({"StartCapturer", "StopCapturer", "SourceChannel::StartSend", "SourceChannel::StopSend"}),
                ElementsAre("StartCapturer", "SourceChannel::StartSend", "SourceChannel::StopSend", "StopCapturer"));

    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(m_pTrack->State(), KroTrackState_Stopped);
    EXPECT_TRUE(daxControl::SourceChannels().empty());
    EXPECT_EQ(m_pTrack->Start(true), KRO_E_INVALIDPOINTER);
}

TEST_F(LocalVideoTrackBaseTest, OnlyTheEncodersFailuresSetTheErrorState) {
    m_probe.Force("Engine::CreateVideoSourceChannel", KRO_E_OUTOFMEMORY, 1);
    EXPECT_EQ(m_pTrack->InitEngineAndSourceChannel(), KRO_E_OUTOFMEMORY);
    EXPECT_EQ(m_pTrack->State(), KroTrackState_Error);
    // A failed creation is not final: the same track can be initialised again.
    ASSERT_OK(m_pTrack->InitEngineAndSourceChannel());
    EXPECT_OK(m_pTrack->Stop());

    m_probe.Force("StartCapturer", KRO_E_NOTREADY, 1);
    EXPECT_EQ(m_pTrack->Start(true), KRO_E_NOTREADY);
    // A capturer that fails to start leaves the track Ready, whereas a channel that fails to send,
    // below, puts it into the error state.
    EXPECT_EQ(m_pTrack->State(), KroTrackState_Ready);
    m_probe.Force("SourceChannel::StartSend", KRO_E_FAIL, 1);
    EXPECT_EQ(m_pTrack->Start(true), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->State(), KroTrackState_Error);
}

TEST_F(LocalVideoTrackBaseTest, TakesItsOwnIdsAndTagsItsLines) {
    ASSERT_OK(m_pTrack->InitEngineAndSourceChannel());
    const TraceRecorder trace;
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoEncodeMaxCapability,
                  KroVideoCapabilityRecord{.MaxFS = 3600, .MaxNumRef = 2, .uTier = 1, .maxHSize = 9}));
    const auto sent =
        daxControl::SourceChannels().at(0).params.at(tolan::DAX_MAX_ENCODER_CAPABILITY).As<KroVideoCapabilityRecord>();
    // MaxFS and uTier arrive as given, while MaxNumRef 2 and maxHSize 9 arrive as 0: the track
    // passes on part of the record and clears these two fields.
    EXPECT_THAT((std::vector<uint32_t>{sent.MaxFS, sent.MaxNumRef, sent.uTier, sent.maxHSize}),
                ElementsAre(3600, 0, 1, 0));
    EXPECT_TRUE(trace.Has(", uMaxDPB = 0,[ScreenShare][share] [this="));

    EXPECT_OK(Set(m_pTrack, KroTrackOption_Disable90P, true));
    // This base refuses the option, as it does the next one, although it accepts Disable90P.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_Enable4KP, true), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_SetImmersiveShareEn, 1), KRO_E_INVALIDARG);
}

}  // namespace
}  // namespace kro::test
