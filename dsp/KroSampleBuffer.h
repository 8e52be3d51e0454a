#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace kro {

/// An owned array of float samples whose allocation reports failure instead of throwing. No lock.
class SampleBuffer {
public:
    /// Replaces the content by `size` zeros. Without memory the buffer is left empty.
    bool Allocate(size_t size) {
        m_pSamples.reset(new (std::nothrow) float[size]());
        m_size = m_pSamples ? size : 0;
        return m_pSamples != nullptr;
    }

    float* Data() { return m_pSamples.get(); }
    const float* Data() const { return m_pSamples.get(); }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<float[]> m_pSamples;
    size_t m_size = 0;
};

}  // namespace kro
