/*
 * Feeds each input, as length-prefixed RTP packets, to a fresh session.
 */
#include "FuzzedSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    kro::test::FuzzedSession().Receive({pData, uSize}, /*bRtcp=*/false);
    return 0;
}
