#pragma once

/// Marks the functions, variables and classes that the sibling libraries export.
#if !defined(_WIN32)
#define KRO_PLATFORM_API __attribute__((visibility("default")))
#elif defined(KRO_BUILDING_PLATFORM)
#define KRO_PLATFORM_API __declspec(dllexport)
#else
#define KRO_PLATFORM_API
#endif
