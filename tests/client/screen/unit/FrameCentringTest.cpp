#include <cstring>

#include "core/KroGlobals.h"
#include "screen/KroFrameCentring.h"
#include "support/Engine.h"
#include "support/Results.h"

namespace kro::test {
namespace {

TEST(FrameCentringTest, AnOddMarginIsRoundedDownAtEitherPixelSize) {
    const Library library;
    for (const auto& [eType, uPixelSize] : {std::pair{KroBGR24Flip, 3U}, std::pair{KroBGRA32, 4U}}) {
        const tolan::VideoFormat format{eType, 41, 31};
        RefPtr<tolan::IDaxVideoSample> pSmall;
        ASSERT_OK(GetVideoSampleAllocator()->GetSample(&format, pSmall.Receive(), false));
        uint8_t* pData = nullptr;
        uint32_t uLength = 0;
        pSmall->GetBufferPointer(&pData);
        pSmall->GetPayloadLength(&uLength);
        std::memset(pData, 0xFF, uLength);

        const auto pCentred = CenterCapturedSample(*pSmall, 64, 64, nullptr);
        ASSERT_TRUE(pCentred);
        uint32_t uStride = 0;
        pCentred->GetBufferPointer(&pData);
        pCentred->GetSampleInfo(&uStride);
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t uByte = 0; uByte < 64 * uPixelSize; ++uByte) {
                const uint32_t x = uByte / uPixelSize;
                const bool bInside = x >= 11 && x < 11 + 41 && y >= 16 && y < 16 + 31;
                ASSERT_EQ(pData[y * uStride + uByte], bInside ? 0xFF : 0) << x << "," << y << " of type " << eType;
            }
        }
    }
}

}  // namespace
}  // namespace kro::test
