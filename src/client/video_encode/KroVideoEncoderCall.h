#pragma once

#include "track/KroTrackOptionTable.h"
#include "video_encode/KroVideoEncoder.h"

namespace kro {

// The flags of a row: the kinds of track that take it, and what is unusual about its checks.
inline constexpr uint32_t kEveryEncoder = kCameraEncoder | kExternalEncoder | kShareEncoder;
inline constexpr uint32_t kCameraAndExternal = kCameraEncoder | kExternalEncoder;
inline constexpr uint32_t kCameraAndShare = kCameraEncoder | kShareEncoder;
/// A null value of the right size answers KRO_E_INVALIDPOINTER.
inline constexpr uint32_t kNullIsInvalidPointer = 1 << 16;
/// A null value of the right size is refused without a line.
inline constexpr uint32_t kNullIsNotLogged = 1 << 17;
/// Log readers know the lines of a refused value without the bracket after the name.
inline constexpr uint32_t kNameIsUnclosed = 1 << 18;

/// One call of SetOption, GetOption or SendEvent: it owns the table's handlers, and knows how their lines begin.
class CKroVideoEncoder::Call {
public:
    Call(CKroVideoEncoder& encoder, const char* pMethod)
        : m_encoder(encoder), m_operation(encoder.Operation(pMethod)) {}

protected:
    /// The first row with that id which this kind of track takes, or null. The call's lines then carry its name.
    template <typename Self>
    const OptionRow<Self>* Select(OptionTable<Self> rows, uint32_t uId) {
        for (const OptionRow<Self>& row : rows) {
            if (row.uId == uId && m_encoder.Is(row.uFlags)) {
                m_operation.pSubject = row.pName;
                return &row;
            }
        }
        return nullptr;
    }

    template <typename Self>
    std::optional<KroResult> Run(const OptionRow<Self>* pRow, void* pValue, uint32_t uSize) {
        if (!pRow) {
            return std::nullopt;
        }
        if ((pRow->uFlags & kNullIsInvalidPointer) && !pValue && uSize == pRow->handler.rule.uSize) {
            return m_encoder.Missing(m_operation, "pValue");
        }
        return pRow->Apply(static_cast<Self&>(*this), pValue, uSize,
                           [&](const OptionFault& fault) { LogRefusal(fault, pRow->uFlags); });
    }

    void LogRefusal(const OptionFault& fault, uint32_t uRowFlags) const {
        const TrackOperation method{m_operation.pClass, m_operation.pMethod};
        const bool bUnclosed = (uRowFlags & kNameIsUnclosed) != 0;
        if (fault.bWrongSize) {
            KRO_ERROR(method << "(" << fault.pName << (bUnclosed ? "" : ")")
                             << ", Invalid argument, uSize = " << fault.uRequiredSize << Tail().track);
        } else if (!(uRowFlags & kNullIsNotLogged)) {
            KRO_ERROR(method << "(" << fault.pName << (bUnclosed ? ", pValue" : ")")
                             << ", Invalid argument, pValue = NULL" << Tail().track);
        }
    }

    EncoderTail Tail() const { return m_encoder.Tail(); }
    KroTrackState State() const { return m_encoder.m_links.eState; }

    template <typename F>
    KroResult CallChannel(const char* pCall, F call) const {
        return m_encoder.CallChannel(m_operation, pCall, call);
    }

    /// The text, or null on the screen share, which writes no line for that failure.
    const char* UnlessShare(const char* pCall) const { return m_encoder.Is(kShareEncoder) ? nullptr : pCall; }

    CKroVideoEncoder& m_encoder;
    TrackOperation m_operation;
};

}  // namespace kro

/// A line that begins with the name of the option or event.
#define KRO_CALL_LOG(level, message) KRO_ENCODER_LOG(level, m_operation << message)
