/*
 * Fills the host's statistics records from the library's, settling value by value whether the
 * library's number, 0 or the host's old number ends up there. Constant tables hold these choices
 * for each direction, and Choose carries them out. CopySessionStatistics corrects a full copy and
 * stores it at the end, while CopyStreamStatistics writes into the host's record as it goes. Both
 * also read that record, so it must hold valid values before the call.
 */
#include "session/KroStatisticsTranslation.h"

#include <algorithm>

namespace kro {
namespace {

enum Fill { Copied, Zero, Kept };

// The tables give the receive choice first: {Zero, Copied} means 0 for receiving and the library's
// value for sending.
struct Fills {
    Fill eReceive;
    Fill eSend;

    Fill For(KroStreamDirection eDirection) const { return eDirection == KroStreamDirection_Send ? eSend : eReceive; }
};

template <class T>
T Choose(Fill eFill, T library, T host) {
    return eFill == Copied ? library : eFill == Kept ? host : T{};
}

using Section = KroTransportStatistics;

// Holding a pointer to the member lets one rule serve both the receive and the send section.
template <class T>
struct FieldRule {
    T Section::*pField;
    Fills fills;
};

// A field that has no rule is copied in both directions.
constexpr FieldRule<uint32_t> kCountRules[] = {
    {&Section::uFailedIOPackets, {Zero, Copied}},
    {&Section::uProcessedPackets, {Copied, Zero}},
    {&Section::uOOOPackets, {Copied, Zero}},
    {&Section::uDupPackets, {Copied, Zero}},
    {&Section::uLostPackets, {Copied, Kept}},
    {&Section::uLossEvents, {Copied, Kept}},
    {&Section::uMaxLossBurst, {Copied, Kept}},
    {&Section::uLatePackets, {Copied, Kept}},
    {&Section::uRRtimeWindowMs, {Copied, Zero}},
    {&Section::uFECRecoveredPackets, {Copied, Zero}},
    {&Section::uQueueDelay, {Kept, Copied}},
    {&Section::uFECBW, {Zero, Copied}},
    {&Section::uInputBitRate, {Zero, Copied}},
    {&Section::uInputBytes, {Zero, Copied}},
    {&Section::uInputFrames, {Zero, Copied}},
    {&Section::uDroppedFrames, {Zero, Copied}},
    {&Section::uRTXRequests, {Copied, Kept}},
    {&Section::uRTXRecoveredPackets, {Copied, Kept}},
    {&Section::uFECUnusedPackets, {Copied, Kept}},
    {&Section::uPaddingBitRate, {Zero, Copied}},
    {&Section::uMalformedPackets, {Copied, Zero}},
    {&Section::uDecryptFailures, {Copied, Kept}},
    {&Section::reserved, {Kept, Kept}},
    {&Section::uPacingDelay, {Kept, Copied}},
    {&Section::uMaxReorderDistance, {Copied, Kept}},
    {&Section::uMaxJitter, {Copied, Kept}},
    {&Section::uMaxArrivalGap, {Copied, Kept}},
};

constexpr FieldRule<float> kRatioRules[] = {
    {&Section::fRTPDropRatio, {Copied, Zero}},   {&Section::fFECOverhead, {Zero, Copied}},
    {&Section::fResidualLoss, {Copied, Zero}},   {&Section::fResidualLossAfterJB, {Copied, Kept}},
    {&Section::fBurstLossRatio, {Copied, Kept}},
};

/// Holds from the end of the run before it up to, but not including, the counter `uEnd`.
struct CounterRun {
    uint32_t uEnd;
    Fills fills;
};

// The ends must ascend and the last must be KroStreamCounter_Count, or counters would be left out.
// {6, {Copied, Zero}} follows an end of 4, so it covers counters 4 and 5: copied when receiving, 0
// when sending.
constexpr CounterRun kCounterRuns[] = {
    {1, {Copied, Copied}},  {3, {Copied, Zero}},    {4, {Copied, Kept}},
    {6, {Copied, Zero}},    {10, {Copied, Copied}}, {11, {Zero, Copied}},
    {16, {Copied, Zero}},   {17, {Copied, Kept}},   {21, {Copied, Zero}},
    {22, {Copied, Copied}}, {26, {Zero, Copied}},   {27, {Kept, Copied}},
    {28, {Zero, Copied}},   {30, {Kept, Copied}},   {KroStreamCounter_Count, {Copied, Kept}},
};

// `section` comes in with the library's values and `host` with the old ones, so Copied changes
// nothing and Kept brings the old value back, as for uQueueDelay when receiving.
void ApplyRules(const Section& host, KroStreamDirection eDirection, Section& section) {
    const auto apply = [&](const auto& rule) {
        section.*rule.pField = Choose(rule.fills.For(eDirection), section.*rule.pField, host.*rule.pField);
    };
    std::ranges::for_each(kCountRules, apply);
    std::ranges::for_each(kRatioRules, apply);
}

void PreferOrva(const KroOrvaStatistics& orva, Section& section) {
    section.fLossRatio = orva.fLossRatio;
    section.uJitter = orva.uQdelay;
}

}  // namespace

void CopySessionStatistics(const KroSessionStatistics& library, bool bUseOrva, bool bFragmented,
                           KroSessionStatistics& host) {
    // Working on a copy keeps the host's old values readable until the rules have run.
    KroSessionStatistics result = library;
    ApplyRules(host.receive, KroStreamDirection_Receive, result.receive);
    ApplyRules(host.send, KroStreamDirection_Send, result.send);
    result.receiveOrva.uRtt = host.receiveOrva.uRtt;
    if (bUseOrva) {
        PreferOrva(library.receiveOrva, result.receive);
        PreferOrva(library.sendOrva, result.send);
        result.send.uRoundTripTime = library.sendOrva.uRtt;
    }
    // The receive rule copies this ratio, so it can be cleared only after ApplyRules.
    if (!bFragmented) {
        result.receive.fRTPDropRatio = 0;
    }
    host = result;
}

void CopyStreamStatistics(const nasp::StreamStatistics& library, KroStreamDirection eDirection,
                          KroStreamStatistics& host) {
    if (eDirection == KroStreamDirection_Receive) {
        // The bound keeps the copy inside the host's array; entries past the count stay as they
        // were.
        host.uCSRCCount = std::min<uint8_t>(library.uCSRCCount, kKroMaxCSRCs);
        std::copy_n(library.uCSRCs, host.uCSRCCount, host.uCSRCs);
    }
    host.uSSRC = library.uSSRC;
    host.uVIDCount = std::min<uint8_t>(library.uVIDCount, kKroMaxStreamVIDs);
    std::copy_n(library.uVIDs, host.uVIDCount, host.uVIDs);
    host.uLastSequence = eDirection == KroStreamDirection_Send ? library.uLastSequence : 0;

    // The index is not reset between runs, so each run starts where the one before it ended.
    uint32_t i = 0;
    for (const CounterRun& run : kCounterRuns) {
        for (; i < run.uEnd; ++i) {
            host.uCounters[i] = Choose(run.fills.For(eDirection), library.uCounters[i], host.uCounters[i]);
        }
    }
}

}  // namespace kro
