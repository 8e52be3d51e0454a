#include <gtest/gtest.h>

#include "core/KroJson.h"

namespace kro::test {
namespace {

TEST(Json, WritesEveryKindOfValueCompactly) {
    JsonValue all;
    for (const JsonValue& value :
         {JsonValue(), JsonValue("a\"\\"), JsonValue(-5), JsonValue(4000000000U), JsonValue(1.5F), JsonValue(0.25),
          JsonValue(true), JsonValue(false), JsonValue::Object(), JsonValue::Array()}) {
        all.Append(value);
    }
    EXPECT_EQ(all.ToString(), R"([null,"a"\",-5,4000000000,1.500000,0.250000,true,false,{},[]])");
}

TEST(Json, MembersAreUniqueAndSortedAndCopiesAreDeep) {
    JsonValue module;
    module.Member("priority") = JsonValue(2);
    module.Member("name") = JsonValue("x");
    module.Member("priority") = JsonValue(1);
    JsonValue root;
    root.Member("modules").Append(module);

    JsonValue copy = root;
    copy.Member("modules").ElementAt(0).Member("other");
    EXPECT_EQ(root.ToString(), R"({"modules":[{"name":"x","priority":1}]})");
    EXPECT_EQ(copy.ToString(), R"({"modules":[{"name":"x","other":null,"priority":1}]})");
}

}  // namespace
}  // namespace kro::test
