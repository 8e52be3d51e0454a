#pragma once

#include <cstdint>

namespace kro {

/// The outcome of every operation. Test it with KroSucceeded or KroFailed: there is more than one success code.
/// Codes of the engines (0x4601xxxx audio devices, 0x4602xxxx cameras, 0x4603xxxx screens) follow the same rule.
using KroResult = uint32_t;
using KRORESULT = KroResult;

inline constexpr KroResult KRO_S_OK = 0x00000000;              ///< Success.
inline constexpr KroResult KRO_S_FALSE = 0x46000001;           ///< Success, but nothing was done.
inline constexpr KroResult KRO_E_FAIL = 0x46004001;            ///< General failure.
inline constexpr KroResult KRO_E_OUTOFMEMORY = 0x46004002;     ///< No memory, or the caller's buffer is too small.
inline constexpr KroResult KRO_E_INVALIDARG = 0x46004003;      ///< Wrong size, null value, unknown id or bad index.
inline constexpr KroResult KRO_E_NOTIMPL = 0x46004004;         ///< The object does not support the operation.
inline constexpr KroResult KRO_E_NOTAVAILABLE = 0x46004005;    ///< No such property, information or interface.
inline constexpr KroResult KRO_E_INVALIDPOINTER = 0x46004006;  ///< A needed pointer or inner object is null.
inline constexpr KroResult KRO_E_NOTREADY = 0x46004008;        ///< A component is not loaded or not started.
inline constexpr KroResult KRO_E_ALREADYEXIST = 0x46004009;    ///< The observer or member is there already.
inline constexpr KroResult KRO_E_INVALIDSTATE = 0x46004102;    ///< The operation does not fit the object's state.
inline constexpr KroResult KRO_E_NOTFOUND = 0x46004103;        ///< No observer group or instance of that kind.
inline constexpr KroResult KRO_E_NOSYNCSOURCE = 0x46004128;    ///< No common timestamp yet.

/// True when any of the bits 12 to 15 is set.
constexpr bool KroFailed(KroResult result) {
    return (result & 0xF000) != 0;
}

/// True for KRO_S_OK and for KRO_S_FALSE.
constexpr bool KroSucceeded(KroResult result) {
    return !KroFailed(result);
}

}  // namespace kro
