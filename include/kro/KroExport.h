#pragma once

/// KRO_API marks the library's exported functions. KRO_INTERFACE marks interfaces, whose type information must be
/// the same on both sides of the library's boundary for dynamic_cast to work.
#if !defined(_WIN32)
#define KRO_API __attribute__((visibility("default")))
#define KRO_INTERFACE __attribute__((visibility("default")))
#elif defined(KRO_BUILDING_LIBRARY)
#define KRO_API __declspec(dllexport)
#define KRO_INTERFACE
#else
#define KRO_API
#define KRO_INTERFACE
#endif
