// The colour-space converter and the image decoder. Neither has any state.
#include <cctype>
#include <charconv>
#include <string_view>

#include "backends/video/Objects.h"
#include "backends/video/PictureOps.h"

namespace tolan {
namespace {

// Does no scaling: both pictures must have the same size. A source that could not be read arrives
// here empty and is refused in the same way as a missing target.
KroResult ConvertInto(const std::optional<Picture>& source, IDaxVideoSample* pTarget) {
    const std::optional<Picture> target = pTarget ? PictureOf(*pTarget) : std::nullopt;
    if (!source || !target || source->Width() != target->Width() || source->Height() != target->Height()) {
        return KRO_E_INVALIDARG;
    }
    ConvertPicture(*source, *target);
    return KRO_S_OK;
}

class CColorspaceConverter final : public CVxObject<Offers<>, IDaxColorspaceConverter> {
public:
    KroResult Convert(IDaxVideoSample* pSource, IDaxVideoSample* pTarget, uint32_t uFlags) override {
        YQ_PROBE("Converter::Convert", uFlags);
        return ConvertInto(pSource ? PictureOf(*pSource) : std::nullopt, pTarget);
    }
};

/// Takes the next number of a PPM header, after white space and comments; 0 when there is none.
uint32_t TakeNumber(std::string_view& text) {
    while (!text.empty() && (text.front() == '#' || std::isspace(static_cast<unsigned char>(text.front())) != 0)) {
        // A comment is cut up to its newline, which the next round drops as white space. Without a
        // newline find gives npos, and the minimum then takes the rest of the text.
        text.remove_prefix(text.front() == '#' ? std::min(text.find('\n'), text.size()) : 1);
    }
    uint32_t uNumber = 0;
    // When no digit follows, from_chars stops where it began and the number stays 0. A number too
    // large for 32 bits, such as 5000000000, is passed over and gives 0 too.
    const char* pEnd = std::from_chars(text.data(), text.data() + text.size(), uNumber).ptr;
    text.remove_prefix(static_cast<size_t>(pEnd - text.data()));
    return uNumber;
}

/// The pixels of a binary PPM image with 8 bits a sample, where they lie.
std::optional<Picture> ReadPpm(std::string_view text) {
    constexpr std::string_view kMagic = "P6";
    if (!text.starts_with(kMagic)) {
        return std::nullopt;
    }
    text.remove_prefix(kMagic.size());
    const uint32_t uWidth = TakeNumber(text);
    const uint32_t uHeight = TakeNumber(text);
    // Only a highest sample value of 255 means one byte a sample.
    if (TakeNumber(text) != UINT8_MAX || text.empty()) {
        return std::nullopt;
    }
    // Exactly one byte parts the header from the pixels; skipping more white space would eat
    // pixels whose value happens to be 10 or 32.
    text.remove_prefix(1);
    auto* pPixels = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));  // Only read.
    return PictureOf(TightFormat(KroRGB24, uWidth, uHeight), {pPixels, text.size()});
}

class CImageDecoder final : public CVxObject<Offers<>, IDaxImageDecoder> {
public:
    KroResult Decode(KroVideoRawType eRawType, const uint8_t* pData, uint32_t uLength,
                     IDaxVideoSample* pTarget) override {
        YQ_PROBE("ImageDecoder::Decode", eRawType, uLength);
        // The type need only be a compressed one; the bytes are read as PPM whichever it names,
        // and anything else fails in ConvertInto.
        if (!pData || !IsCompressedImage(eRawType)) {
            return KRO_E_INVALIDARG;
        }
        return ConvertInto(ReadPpm({reinterpret_cast<const char*>(pData), uLength}), pTarget);
    }
};

}  // namespace

KroResult TolanDaxCreateColorspaceConverter(IDaxColorspaceConverter** ppConverter) {
    YQ_PROBE("TolanDaxCreateColorspaceConverter");
    return HandOut<CColorspaceConverter>(ppConverter);
}

// The size goes no further than the probe; at each Decode the target sample sets the size that the
// image must have.
KroResult TolanDaxCreateImageDecoder(IDaxImageDecoder** ppDecoder, uint32_t uWidth, uint32_t uHeight) {
    YQ_PROBE("TolanDaxCreateImageDecoder", uWidth, uHeight);
    return HandOut<CImageDecoder>(ppDecoder);
}

}  // namespace tolan
