/*
 * Settles on text or video from a stream of reports, where one differing report only leads to the
 * middle state and the next one decides. It also gathers the slowest delay of a period in plain
 * fields, which CommitDelay packs into one atomic word for CommittedDelay to read from other
 * threads.
 */
#include "screen/KroContentTypeState.h"

#include <utility>

#include "platform/util/YqClock.h"

namespace kro {
namespace {

constexpr uint64_t kSettlingMs = 10000;
constexpr int kDelayShift = 32;
constexpr int kTypeShift = 16;

}  // namespace

std::optional<CKroContentTypeState::Transition> CKroContentTypeState::Report(eKroContentType eReported) {
    const Detection eFormer = State();
    Detection eNext = Detection_Middle;
    if (eFormer == Detection_Middle) {
        // This report decides whatever the one before it said: from Text, Video and Video give
        // Video, but Video and Text lead back to Text.
        eNext = eReported == KroContentType_Video ? Detection_Video : Detection_Text;
    } else if (eFormer != Detection_NoReport && eReported == m_eLastDetectedContentType) {
        return std::nullopt;
    }
    m_shareAutoDetectionState = eNext;
    return Transition{eFormer, eNext, std::exchange(m_eLastDetectedContentType, eReported)};
}

void CKroContentTypeState::MarkDecision() {
    m_contentChangePoint = static_cast<uint64_t>(YqNowMs());
}

bool CKroContentTypeState::IsSettled(uint64_t uNowMs) const {
    // The subtraction is unsigned: with a decision at 5001, a time of 5000 wraps round to 2^64 - 1
    // and passes.
    return uNowMs - m_contentChangePoint >= kSettlingMs && !IsInMiddleState();
}

std::optional<uint32_t> CKroContentTypeState::RecordDelay(eKroContentType eType, uint64_t uDetectTimeMs,
                                                          uint32_t eMethod) {
    const auto uDelay = static_cast<uint32_t>(static_cast<uint64_t>(YqNowMs()) - uDetectTimeMs);
    // A tie goes through, so the later change replaces the type and method.
    if (uDelay < m_uShareContentDetected2ApplyDelayMax) {
        return std::nullopt;
    }
    m_uShareContentDetected2ApplyDelayMax = uDelay;
    m_eShareContentDetectedType = eType;
    m_eShareContentDetectedMethod = eMethod;
    return uDelay;
}

void CKroContentTypeState::CommitDelay() {
    // A delay of 250 with type 1 and method 2 becomes 250 << 32 | 1 << 16 | 2. Each exchange
    // leaves 0 for the next period.
    m_ullContentDetectedInfo = uint64_t{std::exchange(m_uShareContentDetected2ApplyDelayMax, 0)} << kDelayShift |
                               std::exchange(m_eShareContentDetectedType, 0) << kTypeShift |
                               static_cast<uint16_t>(std::exchange(m_eShareContentDetectedMethod, 0));
}

CKroContentTypeState::Delay CKroContentTypeState::CommittedDelay() const {
    // A single load keeps the three parts from the same commit.
    const uint64_t uInfo = m_ullContentDetectedInfo;
    return {static_cast<uint32_t>(uInfo >> kDelayShift), static_cast<uint8_t>(uInfo >> kTypeShift),
            static_cast<uint8_t>(uInfo)};
}

}  // namespace kro
