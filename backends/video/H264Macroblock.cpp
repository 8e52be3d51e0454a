#include "backends/video/H264Macroblock.h"

#include <algorithm>
#include <cstring>

namespace tolan::h264 {
namespace {

constexpr uint32_t kChromaSide = kMbSide / 2;
constexpr size_t kCbStart = kMbSide * kMbSide;
constexpr size_t kCrStart = kCbStart + kChromaSide * kChromaSide;

// The side is a template argument so that whole rows are copied without a call.
template <uint32_t kSide>
void LoadBlock(const Channel& channel, uint32_t uColumn, uint32_t uRow, uint8_t* pBlock) {
    const uint32_t uLeft = uColumn * kSide;
    const bool bWholeRows = uLeft + kSide <= channel.uWidth;
    for (uint32_t y = 0; y < kSide; ++y, pBlock += kSide) {
        const uint8_t* pRow = channel.Row(std::min(uRow * kSide + y, channel.uHeight - 1));
        if (bWholeRows) {
            std::memcpy(pBlock, pRow + uLeft, kSide);
            continue;
        }
        for (uint32_t x = 0; x < kSide; ++x) {
            pBlock[x] = pRow[std::min(uLeft + x, channel.uWidth - 1)];
        }
    }
}

template <uint32_t kSide>
void StoreBlock(const uint8_t* pBlock, uint32_t uColumn, uint32_t uRow, const Channel& channel) {
    const uint32_t uLeft = uColumn * kSide;
    const uint32_t uBottom = std::min((uRow + 1) * kSide, channel.uHeight);
    for (uint32_t y = uRow * kSide; y < uBottom; ++y, pBlock += kSide) {
        if (uLeft + kSide <= channel.uWidth) {
            std::memcpy(channel.Row(y) + uLeft, pBlock, kSide);
        } else if (uLeft < channel.uWidth) {
            std::memcpy(channel.Row(y) + uLeft, pBlock, channel.uWidth - uLeft);
        }
    }
}

}  // namespace

void LoadMacroblock(const Picture& picture, uint32_t uColumn, uint32_t uRow, Macroblock& block) {
    LoadBlock<kMbSide>(picture.channels[0], uColumn, uRow, block.data());
    LoadBlock<kChromaSide>(picture.channels[1], uColumn, uRow, block.data() + kCbStart);
    LoadBlock<kChromaSide>(picture.channels[2], uColumn, uRow, block.data() + kCrStart);
}

void StoreMacroblock(const Macroblock& block, uint32_t uColumn, uint32_t uRow, const Picture& picture) {
    StoreBlock<kMbSide>(block.data(), uColumn, uRow, picture.channels[0]);
    StoreBlock<kChromaSide>(block.data() + kCbStart, uColumn, uRow, picture.channels[1]);
    StoreBlock<kChromaSide>(block.data() + kCrStart, uColumn, uRow, picture.channels[2]);
}

}  // namespace tolan::h264
