#include <gtest/gtest.h>

#include "core/KroCodecTables.h"
#include "core/KroLogMask.h"

namespace kro::test {
namespace {

TEST(MaskForLog, HidesTheOwnerOrEveryThirdCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"Alexandria/'s Phone", "******/'s Phone"},
        {"/'s/'s", "******/'s/'s"},
        {"a/b/'s", "******/'s"},
        {"Bob's Mic", "*ob*s *ic"},
        {"abcdefgh", "*bc*ef*h"},
        {"abcd", "*bcd"},
        {"a/b", "*/b"},
        {"ab", "*b"},
        {"a", "a"},
        {"", "*"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(MaskForLog(text), masked);
    }
}

TEST(CodecTables, MapCodecTypesToTheVideoEngine) {
    for (const auto& [type, engine] :
         {std::pair{100U, 0U}, {101U, 1U}, {102U, 5U}, {103U, 4U}, {104U, 6U}, {256U, 1U}}) {
        EXPECT_EQ(MapCodecTypeToEngine(type), engine) << type;
    }
}

TEST(CodecTables, AnUnknownResolutionWritesNothing) {
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    EXPECT_EQ(ResolutionToSize(5, &uWidth, &uHeight), KRO_S_OK);
    EXPECT_EQ(ResolutionToSize(6, &uWidth, &uHeight), KRO_E_INVALIDARG);
    EXPECT_EQ(uWidth, 4096U);
    EXPECT_EQ(uHeight, 2160U);
}

}  // namespace
}  // namespace kro::test
