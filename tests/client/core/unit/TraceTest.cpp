#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "core/KroTrace.h"
#include "platform/util/KroObject.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;

struct Track {
    CallTag TraceCall() const { return {7}; }
    void Start(uint32_t uLabel) const { KRO_INFO_CID("Track::Start" << KRO_PAIR(uLabel)); }
};

TEST(Trace, FormatsValuesAndTails) {
    const TraceRecorder trace;
    const char* pNoText = nullptr;
    KRO_INFO(true << " " << uint8_t{200} << " " << int8_t{-3} << " " << KRO_E_FAIL << pNoText << " " << 1.5F << " "
                  << KroSessionType_Gamestate << " " << std::string("text") << " " << RefPtr<IKroUnknown>() << " "
                  << std::atomic<bool>(true) << (CallTag{0, true}));
    Track().Start(3);
    EXPECT_THAT(trace.Lines(), ElementsAre("[KRO] 1 200 -3 1174421505 1.5 5 text 0x0 1",
                                           StartsWith("[KRO] Track::Start, uLabel=3 [cid=7] [this=0x")));
}

TEST(Trace, AMaskedLineEvaluatesNothingAndALongOneIsCut) {
    const TraceRecorder trace(KroTraceLevel_Warning);
    int iEvaluated = 0;
    KRO_INFO(++iEvaluated);
    KRO_WARNING(std::string(2000, 'x') << 5);
    EXPECT_EQ(iEvaluated, 0);
    EXPECT_THAT(trace.Lines(), ElementsAre("[KRO] " + std::string(1023, 'x')));
}

TEST(Trace, AnEntryIsLoggedForItsFirstCallsOnly) {
    const TraceRecorder trace;
    for (int i = 0; i < 200; ++i) {
        KRO_ENTRY("kro::Foo", 12, KRO_PAIR(i));
    }
    EXPECT_EQ(trace.Count("kro::Foo,line=12, i="), 150u);
}

TEST(Trace, AnAssertionCarriesTheModuleNameAndReturns) {
    const TraceRecorder trace;
    const uint32_t uBefore = yqControl::FailedAssertions();
    ReportAssertion("File.h", 167, "pValue");
    EXPECT_THAT(trace.Lines("[core-unit"), ElementsAre(EndsWith("] File.h:167 Assert failed: pValue")));
    EXPECT_EQ(yqControl::FailedAssertions(), uBefore + 1);
}

}  // namespace
}  // namespace kro::test
