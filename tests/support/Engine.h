#pragma once

#include <gtest/gtest.h>

#include "kro/KroLibrary.h"
#include "kro/KroMediaEngine.h"
#include "platform/util/RefPtr.h"
#include "support/Results.h"

namespace kro::test {

/// Keeps the library initialised while it lives. Declare it before every object of the library.
class Library {
public:
    Library() { EXPECT_OK(KroInit(0)); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { KroUninit(); }
};

/// A new media engine; its last reference also ends its audio.
inline RefPtr<IKroMediaEngineInternal> NewEngine(uint32_t uCallId) {
    RefPtr<IKroMediaEngine> pEngine;
    EXPECT_OK(KroCreateMediaEngineEx(pEngine.Receive(), false, uCallId, false));
    return Query<IKroMediaEngineInternal>(pEngine);
}

/// A freshly initialised library and one engine, which outlive the members of a derived fixture.
class EngineTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCallId = 7;

    Library m_library;
    RefPtr<IKroMediaEngineInternal> m_pEngine = NewEngine(kCallId);
};

}  // namespace kro::test
