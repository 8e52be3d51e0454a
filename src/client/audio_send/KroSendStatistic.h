#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kro {

/// The extremes and the mean of one measure since it was last taken. Not thread-safe.
class CKroSendStatistic {
public:
    struct Summary {
        float fMax;
        float fMin;
        float fAverage;
    };

    /// `empty` is what is reported without a sample; its extremes are also where the search for the real ones starts.
    explicit CKroSendStatistic(const Summary& empty) : m_empty(empty), m_summary(empty) {}

    void Add(float fValue) {
        m_summary.fMax = std::max(m_summary.fMax, fValue);
        m_summary.fMin = std::min(m_summary.fMin, fValue);
        m_dSum += fValue;
        ++m_uCount;
    }

    /// Answers the summary and starts anew.
    Summary Take() {
        if (m_uCount != 0) {
            m_summary.fAverage = static_cast<float>(m_dSum / m_uCount);
        }
        m_dSum = 0;
        m_uCount = 0;
        return std::exchange(m_summary, m_empty);
    }

private:
    Summary m_empty;
    Summary m_summary;
    double m_dSum = 0;
    uint32_t m_uCount = 0;
};

}  // namespace kro
