#pragma once

#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenTrace.h"
#include "track/KroTrackOptionTable.h"

/// A line of an OptionCall, in the name of its track.
#define KRO_OPTION_LOG(level, message) KRO_TRACE(KroTraceLevel_##level, message << m_track.TraceThis())

namespace kro {

/// One call of the screen-share track's SetOption or GetOption. A derived class owns a table and its handlers.
class CKroLocalScreenShareTrackNew::OptionCall {
public:
    using Track = CKroLocalScreenShareTrackNew;

    OptionCall(Track& track, const char* pMethod) : m_track(track), m_operation(Own(pMethod)) {}

protected:
    // The flags of a row whose value is refused in a way of its own.
    static constexpr uint32_t kRefuseInPlainWords = 1 << 8;
    static constexpr uint32_t kNullIsSilent = 1 << 9;
    static constexpr uint32_t kNullIsMissing = 1 << 10;

    /// Applies the row of that id; nothing when the table has none.
    template <typename Self>
    std::optional<KroResult> Run(OptionTable<Self> rows, KroTrackOption eOption, void* pValue, uint32_t uSize) {
        const OptionRow<Self>* pRow = FindOption(rows, eOption);
        if (!pRow) {
            return std::nullopt;
        }
        m_eOption = eOption;
        m_operation.pSubject = pRow->pName;
        std::optional<KroResult> refusal;
        const KroResult result = pRow->Apply(static_cast<Self&>(*this), pValue, uSize, [&](const OptionFault& fault) {
            refusal = Refuse(fault, pValue, pRow->uFlags);
        });
        return refusal.value_or(result);
    }

    /// Prints "Class::Method, option", the beginning of the lines in plain words.
    struct Plain {
        const TrackOperation& operation;

        friend CYqTextFormator& operator<<(CYqTextFormator& line, Plain plain) {
            return line << plain.operation.pClass << "::" << plain.operation.pMethod << ", "
                        << plain.operation.pSubject;
        }
    };

    /// Prints the beginning of a checkpoint line, which has the option's full name even where the row has a short one.
    struct Checkpoint {
        const TrackOperation& operation;

        friend CYqTextFormator& operator<<(CYqTextFormator& line, Checkpoint checkpoint) {
            constexpr std::string_view kPrefix = "KroTrackOption_";
            const std::string_view name = checkpoint.operation.pSubject;
            return line << "[CheckPoint][ScreenShare]CKroLocalScreenShareTrackNew::SetOption("
                        << (name.starts_with(kPrefix) ? "" : kPrefix) << name << ")";
        }
    };

    template <typename T>
    void LogValue(const char* pName, T value) const {
        KRO_OPTION_LOG(Info, m_operation << ", " << pName << " = " << value);
    }

    template <typename T>
    void LogCheckpoint(const char* pName, T value) const {
        KRO_OPTION_LOG(Info, Checkpoint{m_operation} << ", " << pName << "=" << value);
    }

    Track& m_track;
    TrackOperation m_operation;
    KroTrackOption m_eOption{};

private:
    KroResult Refuse(const OptionFault& fault, const void* pValue, uint32_t uFlags) const {
        if (!fault.bWrongSize && (uFlags & kNullIsMissing)) {
            return m_track.Missing(m_operation, "pValue");
        }
        if (uFlags & kRefuseInPlainWords) {
            KRO_OPTION_LOG(Error, Plain{m_operation} << ", invalid parameters, pValue = " << pValue
                                                     << ", uSize = " << fault.uSize << kScreenShareTag);
        } else if (fault.bWrongSize || !(uFlags & kNullIsSilent)) {
            CYqTextFormator method;
            OptionLog{(method << Own(m_operation.pMethod)).Text(), &m_track, kRefuseWithRequiredSize}.Refuse(fault,
                                                                                                             pValue);
        }
        return KRO_E_INVALIDARG;
    }
};

}  // namespace kro
