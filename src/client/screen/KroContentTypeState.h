#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "kro/KroScreenTypes.h"

namespace kro {

/// Whether a share counts as text or as video, how that was decided, and when.
///
/// The encoder's thread brings reports, delays and commits one at a time. Everything else is atomic, for any thread.
class CKroContentTypeState {
public:
    enum Detection : uint32_t {
        Detection_Text = 0,
        Detection_Middle = 1,  ///< A change has been reported once; text is in effect until the next report.
        Detection_Video = 2,
        Detection_NoReport = 3,
    };

    struct Transition {
        Detection eFormerState;
        Detection eState;
        eKroContentType eFormerReport;
    };

    /// The slowest change of type in one of the encoder's periods.
    struct Delay {
        uint32_t uDelayMs;
        uint8_t uType;
        uint8_t uMethod;
    };

    /// The type in effect.
    eKroContentType Type() const { return m_eKroContentType; }
    eKroContentType ExchangeType(eKroContentType eType) { return m_eKroContentType.exchange(eType); }

    Detection State() const { return m_shareAutoDetectionState; }
    bool IsInMiddleState() const { return State() == Detection_Middle; }
    void RestartDetection() { m_shareAutoDetectionState = Detection_NoReport; }
    /// Moves the machine with the middle state; nothing when the report confirms what has settled.
    std::optional<Transition> Report(eKroContentType eReported);

    /// Notes that a type has been decided just now.
    void MarkDecision();
    uint64_t ChangePoint() const { return m_contentChangePoint; }
    /// False in the middle state and for ten seconds after a decision. A time before the decision counts as long after.
    bool IsSettled(uint64_t uNowMs) const;

    /// Answers the time since the detection if that is the longest of this period.
    std::optional<uint32_t> RecordDelay(eKroContentType eType, uint64_t uDetectTimeMs, uint32_t eMethod);
    /// Ends the period.
    void CommitDelay();
    Delay CommittedDelay() const;

private:
    std::atomic<eKroContentType> m_eKroContentType{KroContentType_Text};
    std::atomic<Detection> m_shareAutoDetectionState{Detection_NoReport};
    std::atomic<uint64_t> m_contentChangePoint{0};
    std::atomic<uint64_t> m_ullContentDetectedInfo{0};

    eKroContentType m_eLastDetectedContentType = KroContentType_Text;
    uint32_t m_uShareContentDetected2ApplyDelayMax = 0;
    uint32_t m_eShareContentDetectedType = 0;
    uint32_t m_eShareContentDetectedMethod = 0;
};

}  // namespace kro
