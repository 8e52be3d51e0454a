#pragma once

#include <gtest/gtest.h>

#include "kro/KroResult.h"

#define EXPECT_OK(call) EXPECT_EQ(call, ::kro::KRO_S_OK)
#define ASSERT_OK(call) ASSERT_EQ(call, ::kro::KRO_S_OK)

namespace kro::test {

/// SetOption of a track, a session or anything like them, with the value's own size.
template <typename Object, typename Id, typename T>
KroResult Set(const Object& pObject, Id id, T value) {
    return pObject->SetOption(id, &value, sizeof(value));
}

/// The value of an option whose GetOption is expected to succeed.
template <typename T, typename Object, typename Id>
T Get(const Object& pObject, Id id, T value = {}) {
    EXPECT_OK(pObject->GetOption(id, &value, sizeof(value))) << "option " << id;
    return value;
}

}  // namespace kro::test
