#include "VideoCallFixture.h"

namespace kro::test {
namespace {

using LargePicture = VideoCallTest;

TEST_F(LargePicture, ThePictureAtTheLimitArrivesWholeAndALargerOneIsRefused) {
    const VideoPicture sent = Send(NoisePicture(7680, 4320, 1000));
    const std::vector<VideoPicture> got = m_renderer.pictures.Take();
    ASSERT_EQ(got.size(), 1U);
    EXPECT_TRUE(got[0] == sent) << got[0];

    const size_t uSentBefore = m_call.a.transport.SentRtp();
    EXPECT_EQ(NoisePicture(8192, 8192, 1040).PushInto(*m_pInputter), KRO_E_FAIL);
    EXPECT_EQ(m_call.a.transport.SentRtp(), uSentBefore);
}

}  // namespace
}  // namespace kro::test
