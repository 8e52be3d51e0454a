#include "core/KroOptionTable.h"
#include "support/Results.h"

namespace kro::test {
namespace {

enum Option : uint32_t { kMute, kGain, kGetGain, kRange, kHandle, kUnknown };

struct Range {
    uint32_t uLow;
    uint32_t uHigh;
};

class Mixer {
public:
    std::optional<KroResult> Apply(Option eOption, void* pValue, uint32_t uSize) {
        static constexpr OptionRow<Mixer> kRows[] = {
            {KRO_OPTION(kMute), Exactly<bool>([](Mixer& mixer, bool bValue) { mixer.bMute = bValue; })},
            {KRO_OPTION(kGain), AtLeast<uint32_t>(Method<&Mixer::SetGain>)},
            {KRO_OPTION(kGetGain), Yields<uint32_t>(Method<&Mixer::m_uGain>)},
            {KRO_OPTION(kRange), Fills<Range>([](auto& mixer, Range& range) { range.uHigh = mixer.m_uGain; })},
            {KRO_OPTION(kHandle), Unchecked([](Mixer&, void*, uint32_t) { return KRO_S_FALSE; })},
        };
        return ApplyOption(kRows, *this, eOption, pValue, uSize, [&](const OptionFault& f) { fault = f; });
    }

    bool bMute = false;
    OptionFault fault{};

private:
    KroResult SetGain(uint32_t uGain) {
        m_uGain = uGain;
        return KRO_S_OK;
    }

    uint32_t m_uGain = 0;
};

TEST(OptionTable, HandlersGetTypedValuesFromUnalignedBytes) {
    Mixer mixer;
    alignas(4) uint8_t bytes[9] = {2, 7, 0, 0, 0};
    EXPECT_OK(mixer.Apply(kMute, bytes, 1));
    EXPECT_TRUE(mixer.bMute);
    EXPECT_OK(mixer.Apply(kGain, bytes + 1, 8));

    uint32_t uGain = 0;
    EXPECT_OK(mixer.Apply(kGetGain, &uGain, sizeof(uGain)));
    EXPECT_EQ(uGain, 7u);
    Range range{3, 0};
    EXPECT_OK(mixer.Apply(kRange, &range, sizeof(range)));
    EXPECT_EQ(range.uLow, 3u);
    EXPECT_EQ(range.uHigh, 7u);
}

TEST(OptionTable, RefusesBadValuesAndLeavesUnknownIdsToTheCaller) {
    Mixer mixer;
    uint8_t bytes[4] = {1};
    EXPECT_EQ(mixer.Apply(kMute, bytes, 4), KRO_E_INVALIDARG);
    EXPECT_FALSE(mixer.bMute);
    EXPECT_STREQ(mixer.fault.pName, "kMute");
    EXPECT_TRUE(mixer.fault.bWrongSize && !mixer.fault.bNullValue);
    EXPECT_EQ(mixer.Apply(kGain, bytes, 3), KRO_E_INVALIDARG);
    EXPECT_EQ(mixer.Apply(kGain, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_TRUE(mixer.fault.bNullValue && !mixer.fault.bWrongSize);
    EXPECT_EQ(mixer.Apply(kHandle, nullptr, 0), KRO_S_FALSE);
    EXPECT_EQ(mixer.Apply(kUnknown, bytes, 4), std::nullopt);
}

}  // namespace
}  // namespace kro::test
