#include "core/KroLogMask.h"

namespace kro {

std::string MaskForLog(std::string text) {
    if (text.empty()) {
        return "*";
    }
    if (const size_t marker = text.find("/'s"); marker != std::string::npos) {
        return "******" + text.substr(marker);
    }
    for (size_t i = 0; i + 1 < text.size(); i += 3) {
        text[i] = '*';
    }
    return text;
}

}  // namespace kro
