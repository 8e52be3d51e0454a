#pragma once

#include <cstdint>
#include <optional>

// Level meters and converters for mono samples. None of them keeps state or allocates.
namespace kro {

/// The level of silence, and of anything that cannot be measured.
inline constexpr float kSilenceDb = -127.0F;
/// The references for levels relative to full scale.
inline constexpr float kFloatFullScale = 1.0F;
inline constexpr int32_t kInt16FullScale = 32768;

/// The RMS level in dB relative to `fReference`. A mean square up to `fReference` / 100000 counts as silence.
float CalcLevelDb(const float* pSamples, int32_t iCount, float fReference);
/// The RMS level in dB relative to `iReference`.
float CalcLevelDb(const int16_t* pSamples, uint32_t uCount, int32_t iReference);
/// The level relative to full scale of an aligned block of 16-bit or 32-bit float samples; none for other widths.
std::optional<float> CalcBlockLevelDb(const void* pData, uint32_t uBytes, int32_t iBitsPerSample);

/// Maps -32768 to -1.0.
void Int16ToFloat(const int16_t* pSource, float* pDestination, int32_t iCount);
/// Clips `pSource` in place to [-1, 1] (NaN becomes 0) and maps that range to -32767 .. 32767, towards zero.
void FloatToInt16(float* pSource, int16_t* pDestination, int32_t iCount);

}  // namespace kro
