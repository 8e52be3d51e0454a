/*
 * Checks how a session turns the numbered options of its host into calls on the library, and how
 * values are read back. One long table runs the rules shared by the simple options: the size they
 * demand, the call they make and their answer when the library fails. The other tests take up
 * options with structured values, special readings of a byte, or effects on sent packets. Calls
 * pile up in the probe, so it is cleared before a part whose calls are compared.
 */
#include "SessionFixture.h"

namespace kro::test {
namespace {

// Adds raw access by option number and an audio session to the fixture. The audio session is
// needed because the fixture's own, of type 4, refuses some options in the table, as
// RefusalsSayWhy shows.
class SessionOptions : public SessionFixture {
protected:
    /// The calls that reached the library since the last look.
    std::vector<std::string> TakeCalls() {
        auto calls = probe.Calls();
        probe.Clear();
        return calls;
    }

    /// By number, as a host that was built against other headers would.
    KroResult SetRaw(uint32_t uId, uint32_t uSize, uint8_t uFirstByte = 1) {
        std::vector<uint8_t> bytes(uSize + 1);  // Off by one, so that no handler can rely on alignment.
        // With size 0 the vector holds one byte, so index 1 would lie past its end. That happens
        // in the table test, where a one-byte option is also tried one byte short.
        bytes[uSize == 0 ? 0 : 1] = uFirstByte;
        return pAudio->SetOption(KroSessionOption{uId}, bytes.data() + 1, uSize);
    }

    const RefPtr<IKroMediaSession> pAudio = MakeSession(KroSessionType_Audio);
};

enum SizeCheck { kExact, kAtLeast };
// What SetOption answers when the library call fails: a general failure, the library's own code
// unchanged, or success.
constexpr KroResult kMapped = KRO_E_FAIL;
constexpr KroResult kPassed = kLibraryFailure;
constexpr KroResult kIgnored = KRO_S_OK;

TEST_F(SessionOptions, EachChecksItsSizeMakesItsCallAndAnswersByItsRule) {
    const struct {
        uint32_t uId;
        uint32_t uSize;
        SizeCheck eCheck;
        // A four-byte value therefore reads as 1 on a little-endian machine. In option 1 the
        // leading byte belongs to the mode and the enable byte stays 0, which is why its call is
        // DisableQoS().
        std::string call;  ///< For a value whose first byte is 1 and whose others are 0.
        KroResult onRefusal;
    } kCases[] = {
        {1, 8, kExact, "DisableQoS()", kMapped},
        {2, 8, kExact, "ResumeQoS(0)", kMapped},
        {5, 12, kExact, "SetCodecPayloadTypeMap(1, 0, 0, 3)", kMapped},
        {6, 48, kExact, "SetSecurityConfiguration(0, 0, 0, 0)", kMapped},
        {7, 4, kExact, "SetInitialBandwidth(1)", kMapped},
        {8, 4, kExact, "SetMaxPacketSize(1)", kMapped},
        {9, 4, kExact, "SetPacketizationMode(1)", kPassed},
        {10, 4, kExact, "SetMaxBandwidth(1)", kMapped},
        {11, 1, kExact, "SetSendingFilterSink(1)", kIgnored},
        {13, 1, kExact, "EnableVartoSCR(1)", kIgnored},
        {16, 4, kExact, "SetMaxFecOverhead(1)", kMapped},
        {17, 1, kExact, "EnableFecProbing(1)", kMapped},
        {18, 4, kExact, "SetDynamicFecLevelScheme(1)", kMapped},
        {20, 168, kExact, "SetStreamBandwidth(1)", kPassed},
        {21, 4, kExact, "SetMaxSendingDelay(1)", kMapped},
        {22, 4, kAtLeast, "SetFeatureToggles(1)", kIgnored},
        {23, 1, kExact, "EnableRecordLossData(1)", kIgnored},
        {24, 1, kAtLeast, "SetSessionFlag(1)", kIgnored},
        {25, 1, kExact, "SetMutedStatus(1)", kPassed},
        {26, 1, kExact, "SetVartoSCRVersion(1)", kIgnored},
        {27, 1, kExact, "SetStreamOption(4294967295, 5, 1, 1)", kIgnored},
        {28, 4, kExact, "SetStreamOption(4294967295, 6, 1, 4)", kIgnored},
        {29, 1, kAtLeast, "EnableMSync(1)", kMapped},
        {30, 1, kAtLeast, "DisableResponseMSync(1)", kMapped},
        {31, 1, kAtLeast, "EnableFIR(1)", kMapped},
        {32, 1, kAtLeast, "EnablePLI(1)", kMapped},
        {2002, 16, kExact, "SetOrvaRtxInfo(1, 0, 0, 0, 0)", kMapped},
        {2003, 2, kExact, "EnableRTCPXR(1, 0)", kMapped},
        {2004, 1, kExact, "EnableTMMBR(1)", kIgnored},
        {2005, 1, kExact, "EnableSendingCSRC(1)", kMapped},
        {2006, 1, kAtLeast, "EnableFEC(1)", kIgnored},
        {2007, 1, kExact, "SetStreamOption(4294967295, 10, 1, 1)", kIgnored},
        {2008, 1, kAtLeast, "UseOneSendingSSRC(1)", kPassed},
        {2009, 1, kAtLeast, "EnableBandwidthRollback(1)", kMapped},
        {2010, 8, kAtLeast, "SetUseEpoch(1)", kMapped},
        {2011, 32, kAtLeast, "UpdateEpochKey(1, 0, 0, 0, 0)", kMapped},
        {2012, 4, kAtLeast, "InitSframe(1, 0)", kMapped},
        {2013, 8, kAtLeast, "PurgeKeyBefore(1)", kMapped},
        {2014, 1, kAtLeast, "EnableFECForRTX(1)", kMapped},
        {2015, 1, kAtLeast, "EnableRTXForFEC(1)", kIgnored},
        {2016, 1, kExact, "OnTransportReconnected()", kMapped},
        {2017, 1, kAtLeast, "EnableHybridResilience(1)", kMapped},
        {2018, 1, kAtLeast, "EnableMultiSSRCforSRTP(1)", kMapped},
        {2019, 1, kExact, "EnableAsmRsm(1)", kIgnored},
        {2020, 1, kAtLeast, "EnableRtpPaddingToProbe(1)", kMapped},
        {2021, 2, kAtLeast, "SetRTPShareType(1, 0)", kIgnored},
        {2022, 1, kExact, "EnableAudioDynamicFec(1)", kIgnored},
        {2023, 1, kExact, "EnableOrvaFreshAPI(1)", kIgnored},
        {2024, 24, kAtLeast, "SetSessionBuffer(0, 0)", kIgnored},
        {2025, 1, kAtLeast, "CleanOverlappedStreams(1)", kIgnored},
        {2026, 1, kAtLeast, "SetUsingPellit(1)", kPassed},
        {2027, 16, kExact, "EnableOrvaDREDRecommendation(1)", kIgnored},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.uId);
        const std::string name = c.call.substr(0, c.call.find('('));
        probe.Clear();
        // One byte short must be refused before the library is reached. The Clear above drops the
        // calls left over from the previous row.
        EXPECT_EQ(SetRaw(c.uId, c.uSize - 1), KRO_E_INVALIDARG);
        EXPECT_THAT(TakeCalls(), IsEmpty());

        probe.Force(name, kLibraryFailure, 1);
        EXPECT_EQ(SetRaw(c.uId, c.uSize), c.onRefusal);
        EXPECT_THAT(TakeCalls(), ElementsAre(c.call));

        // Success is forced so that the answer depends on the size alone, whatever the library
        // thinks of the value. A four-byte option is then also tried with 11 bytes: kExact refuses
        // it, kAtLeast takes it.
        probe.Force(name, KRO_S_OK);
        EXPECT_OK(SetRaw(c.uId, c.uSize));
        EXPECT_EQ(SetRaw(c.uId, c.uSize + 7), c.eCheck == kExact ? KRO_E_INVALIDARG : KRO_S_OK);
        // Options 27, 28 and 2007 share SetStreamOption, so a forced result must not outlive its
        // row.
        probe.StopForcing(name);
    }
}

TEST_F(SessionOptions, RefusalsSayWhy) {
    const TraceRecorder trace;
    uint32_t uValue = 0;
    // The first seven refusals have these causes, in turn: no data, size 0, an option that cannot
    // be set, one that cannot be read, and three wrong sizes. All answer KRO_E_INVALIDARG, so only
    // the messages searched for below tell the causes apart.
    EXPECT_EQ(pSession->SetOption(KroSessionOption_EnableRTCP, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetOption(KroSessionOption_RTPFecInfo, &uValue, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pSession, KroSessionOption_MaxRTPPayloadSize, uValue), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetOption(KroSessionOption_SetQosLabel, &uValue, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pSession, KroSessionOption_EnableRTCP, uValue), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetOption(KroSessionOption_DynamicFecLevelScheme, &uValue, 3), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetOption(KroSessionOption_FeatureToggles, &uValue, 3), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pSession, KroSessionOption_PacketizationMode, 2U), KRO_E_INVALIDPOINTER);
    for (const uint32_t uId : {3U, 4U, 5U, 6U, 12U, 16U, 17U}) {
        EXPECT_EQ(pSession->GetOption(KroSessionOption{uId}, &uValue, 1), KRO_E_NOTIMPL) << uId;
    }
    // The caller does not see the library's 0xF000 and gets KRO_E_FAIL instead, but the log keeps
    // it as rv=61440.
    probe.Force("SetMaxFecOverhead", 0xF000);
    EXPECT_EQ(Set(pSession, KroSessionOption_MaxFecOverhead, 5U), KRO_E_FAIL);

    for (const char* pText :
         {"SetOption, Invalid arguments, eOption = 0", "GetOption, Invalid arguments, eOption = 3",
          "SetOption, can't supported option, eOption = 15", "GetOption, can't supported option, eOption = 14",
          "SetOption, KroSessionOption_EnableRTCP, error size, uSize = 4, m_eSessionType = 4",
          "error size, uSize = 3, expect uSize = 4", "can't support packetization mode, ePacketizationMode = 2",
          "GetOption, KroSessionOption_RTPFecInfo is not implemented, m_bFecEnabled = 0", ", rv=61440"}) {
        EXPECT_TRUE(trace.Has(KroTraceLevel_Error, pText)) << pText;
    }
    // The session type is the reason for these two refusals, since the audio session makes both
    // library calls in the table.
    EXPECT_EQ(Set(pSession, KroSessionOption_EnableAudioDynamicFec, uint8_t{0}), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pSession, KroSessionOption_EnableOrvaDREDRecommendation, KroDREDRecommendation{}), KRO_E_INVALIDARG);
}

TEST_F(SessionOptions, ValuesReadBack) {
    EXPECT_EQ(Get<uint8_t>(pSession, KroSessionOption_EnableRTCP), 1);
    EXPECT_EQ(Get<uint32_t>(pSession, KroSessionOption_MaxRTPPayloadSize), 1184U);
    for (const auto eOption :
         {KroSessionOption_EnableRTCP, KroSessionOption_EnableVartoSCR, KroSessionOption_RecordLossData}) {
        // 2 must come back as 2, so the byte is kept as given and not reduced to 0 or 1.
        EXPECT_OK(Set(pSession, eOption, uint8_t{2}));
        EXPECT_EQ(Get<uint8_t>(pSession, eOption), 2) << eOption;
    }
    for (const auto eOption : {KroSessionOption_InitialBandwidth, KroSessionOption_PacketizationMode,
                               KroSessionOption_DynamicFecLevelScheme, KroSessionOption_FeatureToggles}) {
        EXPECT_OK(Set(pSession, eOption, 1U));
        EXPECT_EQ(Get<uint32_t>(pSession, eOption), 1U) << eOption;
    }
    // Only the low 16 bits survive: 70000 - 65536 = 4464.
    EXPECT_OK(Set(pSession, KroSessionOption_MaxPacketSize, 70000U));
    EXPECT_EQ(Get<uint32_t>(pSession, KroSessionOption_MaxPacketSize, UINT32_MAX), 4464U);

    uint32_t uUntouched = 5;
    probe.Force("GetInitialBandwidth", kLibraryFailure);
    EXPECT_EQ(pSession->GetOption(KroSessionOption_InitialBandwidth, &uUntouched, 4), KRO_E_FAIL);
    EXPECT_EQ(uUntouched, 5U);
}

TEST_F(SessionOptions, NoPacketIsLargerThanADatagramCarriesAndTheLargestMessageFitsOne) {
    ASSERT_OK(Set(pSession, KroSessionOption_MaxPacketSize, kKroMaxPacketSize));
    // These are the smallest value over the limit, the largest 16-bit value, and 65536, whose low
    // 16 bits are 0. The old limit must still hold after them.
    for (const uint32_t uTooLarge : {kKroMaxPacketSize + 1, 65535U, 65536U}) {
        EXPECT_EQ(Set(pSession, KroSessionOption_MaxPacketSize, uTooLarge), KRO_E_FAIL) << uTooLarge;
    }
    EXPECT_EQ(Get<uint32_t>(pSession, KroSessionOption_MaxPacketSize), kKroMaxPacketSize);

    const auto pTrack = AddSender();
    uint8_t uVid = 3;  // Which goes into the packet as its CSRC.
    ASSERT_OK(Set(pTrack, KroTrackOption_VID, KroVidList{1, &uVid}));
    // The message starts as long as a whole packet, which cannot fit beside the 12 bytes of the
    // RTP header and the 4 of its CSRC. The loop shortens it byte by byte, so the first accepted
    // length is the largest one. Refused tries must send nothing, which is why exactly one packet
    // is expected.
    const std::vector<uint8_t> message(kKroMaxPacketSize);
    auto uLength = static_cast<uint32_t>(message.size());
    while (pTrack->SendMediaData(message.data(), uLength, 0) != KRO_S_OK) {
        ASSERT_GT(--uLength, 0U);
    }
    const std::vector<Packet> sent = call.a.transport.TakeRtp();
    ASSERT_EQ(sent.size(), 1U) << "what is refused is not sent";
    EXPECT_EQ(sent[0].bytes.size(), kKroMaxPacketSize) << "the largest message fills the largest packet";
    EXPECT_EQ(sent[0].Payload().size(), uLength);
}

TEST_F(SessionOptions, OnlyTheByteOneEnablesQosAndSendQueueFeedback) {
    EXPECT_OK(pSession->InitKroConfig(9, KroSessionType_Application));
    probe.Clear();
    // An unknown mode counts as both; the default label counts its terminator.
    EXPECT_OK(Set(pSession, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode{7}, 1, 0, 0, 0}));
    // The length includes the terminator, so this label changes the last argument of EnableQoS
    // from 15 to 2. The priority below becomes the second argument, and the 9 from InitKroConfig
    // is the fourth.
    char label[] = {'a', '\0'};
    EXPECT_OK(pSession->SetOption(KroSessionOption_SetQosLabel, label, 2));
    EXPECT_OK(Set(pSession, KroSessionOption_SetQosPriority, int8_t{-3}));
    EXPECT_OK(Set(pSession, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode_ReceiverBased, 1, 0, 0, 0}));
    // Pausing takes 5 as yes, while enabling takes 2 as no in the next two lines. The
    // receiver-based mode reaches EnableQoS as 2 but PauseQoS as 1.
    EXPECT_OK(Set(pSession, KroSessionOption_PauseQOS, KroSessionQosPause{KroQosMode_ReceiverBased, 5, {}}));
    EXPECT_OK(Set(pSession, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode_Both, 2, 0, 0, 0}));
    EXPECT_OK(Set(pSession, KroSessionOption_EnableSendingFilterFeedback, uint8_t{2}));
    EXPECT_THAT(TakeCalls(), ElementsAre("EnableQoS(3, 0, 0, 9, 15)", "EnableQoS(2, -3, 0, 9, 2)", "PauseQoS(1)",
                                         "DisableQoS()", "SetSendingFilterSink(0)"));
    EXPECT_EQ(Get<uint8_t>(pSession, KroSessionOption_EnableQOS), 2);
}

TEST_F(SessionOptions, FecIsSetForBothDirectionsWhateverTheFirstSays) {
    const TraceRecorder trace;
    const uint32_t ssrcs[] = {1, 2, 3};
    KroSessionFecInfo info{};
    info.local.uPayloadType = 111;
    info.remote.ssrcs = {ssrcs, ssrcs + 3, nullptr};
    probe.Clear();
    // Only the first of the two calls fails. The second must still be made, and yet the option
    // fails and m_bFecEnabled stays 0. It becomes 1 when the next attempt gets both calls through.
    probe.Force("SetFecInfo", kLibraryFailure, 1);
    EXPECT_EQ(Set(pSession, KroSessionOption_RTPFecInfo, info), KRO_E_FAIL);
    EXPECT_THAT(TakeCalls(), ElementsAre("SetFecInfo(0, 0, 0, 3, 2)", "SetFecInfo(0, 0, 0, 3, 1)"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "localPtType=111, remotePtType=0, m_bFecEnabled=0"));
    EXPECT_OK(Set(pSession, KroSessionOption_RTPFecInfo, info));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Info, "m_bFecEnabled=1, result = 0"));
}

// Builds three malformed sequences: an end before the begin, a null begin with an end, and a
// length that is no whole number of elements. The last one ends 2 bytes in, half of a uint32_t, so
// T must be larger than 2 bytes for it to count as broken.
template <typename T>
std::vector<KroSequence<T>> BrokenSequences(const T* pElements) {
    const auto* pOdd = reinterpret_cast<const T*>(reinterpret_cast<const char*>(pElements) + 2);
    return {{pElements + 1, pElements, nullptr}, {nullptr, pElements, nullptr}, {pElements, pOdd, nullptr}};
}

TEST_F(SessionOptions, BrokenSequencesNeverReachTheLibrary) {
    probe.Clear();
    const uint32_t ssrc = 0;
    for (const auto& sequence : BrokenSequences(&ssrc)) {
        // Breaks one half at a time and leaves the other empty, so a check that covered only one
        // half would be noticed.
        for (const auto pHalf : {&KroSessionFecInfo::local, &KroSessionFecInfo::remote}) {
            KroSessionFecInfo info{};
            (info.*pHalf).ssrcs = sequence;
            EXPECT_EQ(Set(pSession, KroSessionOption_RTPFecInfo, info), KRO_E_INVALIDARG);
        }
    }
    const KroCodecPayloadTypeMapEx entry{};
    for (const auto& sequence : BrokenSequences(&entry)) {
        EXPECT_EQ(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Vid, sequence), KRO_E_INVALIDARG);
    }
    EXPECT_THAT(TakeCalls(), IsEmpty());
    EXPECT_OK(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Vid, KroSequence<KroCodecPayloadTypeMapEx>{}));
}

TEST_F(SessionOptions, PayloadTypesReachTheWire) {
    const auto pSender = AddSender();
    // Sends one buffer and answers with the payload type on its packet. TakeRtp empties the
    // transport, so index 0 is the packet just sent.
    const auto sentType = [&] {
        SendBuffers(pSender, 1);
        return call.a.transport.TakeRtp().at(0).PayloadType();
    };
    const auto entry = [](uint8_t uType, uint32_t uDirection) {
        return KroCodecPayloadTypeMapEx{{KroCodecType_Gamestate, uType, {}, 1000}, KroStreamDirection{uDirection}};
    };
    EXPECT_OK(Set(pSession, KroSessionOption_CodecPayloadTypeMap, entry(110, 0).map));
    // A mapping for receiving must not change what is sent, and directions 0 and 5 are refused, so
    // 110 stays in use.
    EXPECT_OK(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Ext, entry(111, KroStreamDirection_Receive)));
    EXPECT_EQ(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Ext, entry(112, 0)), KRO_E_FAIL);
    EXPECT_EQ(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Ext, entry(112, 5)), KRO_E_FAIL);
    EXPECT_EQ(sentType(), 110);

    // Both directions come in one sequence, but only the sending entry, 114, may show on the wire.
    const KroCodecPayloadTypeMapEx entries[] = {entry(113, KroStreamDirection_Receive),
                                                entry(114, KroStreamDirection_Send)};
    EXPECT_OK(Set(pSession, KroSessionOption_CodecPayloadTypeMap_Vid,
                  KroSequence<KroCodecPayloadTypeMapEx>{entries, entries + 2, nullptr}));
    EXPECT_EQ(sentType(), 114);
}

TEST_F(SessionOptions, RecordsArriveFieldByField) {
    probe.Clear();
    EXPECT_OK(Set(pSession, KroSessionOption_RTPExtension, KroRTPExtensionInfo{"urn:a", 2, {}, 0}));
    // The plain option above registers with 3 although its last field is 0, while the Ex option
    // passes that field on. It refuses 4 without a library call, yet takes 7 unchanged.
    EXPECT_EQ(Set(pSession, KroSessionOption_RTPExtensionEx, KroRTPExtensionInfo{"urn:b", 3, {}, 4}), KRO_E_INVALIDARG);
    EXPECT_OK(Set(pSession, KroSessionOption_RTPExtensionEx, KroRTPExtensionInfo{"urn:b", 3, {}, 7}));
    EXPECT_EQ(Set(pSession, KroSessionOption_RTPExtension, KroRTPExtensionInfo{nullptr, 4, {}, 0}), KRO_E_FAIL);
    // From here on only the noted arguments are checked, not the results. The 7 arrives as 1, and
    // 0x00050004 in the next line splits into its low half 4 and its high half 5.
    Set(pSession, KroSessionOption_OrvaRtxInfo, KroOrvaRtxInfo{1, 99, 7, 0, 500, 8, KroStreamDirection_Receive});
    Set(pSession, KroSessionOption_InitSframe, 0x00050004U);
    Set(pSession, KroSessionOption_UpdateEpochKey, KroEpochKeyInfo{6, nullptr, 16, 4, {}, 8, 2, 0});
    EXPECT_THAT(TakeCalls(), ElementsAre("RegisterHeaderExtension(urn:a, 2, 3)", "RegisterHeaderExtension(urn:b, 3, 7)",
                                         "RegisterHeaderExtension(, 4, 3)", "SetOrvaRtxInfo(1, 99, 1, 500, 2)",
                                         "InitSframe(4, 5)", "UpdateEpochKey(6, 16, 4, 8, 2)"));
}

TEST_F(SessionOptions, EncryptionThatCannotBeHadFailsAndLogsNoKey) {
    const auto pSender = AddSender();
    const TraceRecorder trace(KroTraceLevel_Verbose);
    const uint8_t key[] = "top-secret";
    const KroEKTConfiguration ekt{1, 0, key, sizeof(key), 0, 0};
    const KroSecurityConfiguration security{
        KroSecurityDirection_Outbound, 1, key, sizeof(key), 2, 3, 0, &ekt, 0, {}, 0};
    probe.Clear();
    EXPECT_EQ(Set(pSession, KroSessionOption_SecurityConfiguration, security), KRO_E_FAIL);
    EXPECT_THAT(TakeCalls(), ElementsAre("SetSecurityConfigurationDir0(1, 2, 3, 1)"));
    // Ten characters and the terminator make 11. The length may be logged, the key itself may not.
    EXPECT_TRUE(trace.Has("uPrimaryKeySaltLength = 11"));
    EXPECT_FALSE(trace.Has("top-secret"));
    // The failed setting must also stop the track from sending, or its data would go out
    // unencrypted.
    EXPECT_TRUE(KroFailed(pSender->SendMediaData(key, 1, 0)));
    EXPECT_EQ(call.a.transport.SentRtp(), 0U);
}

}  // namespace
}  // namespace kro::test
