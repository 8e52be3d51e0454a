#pragma once

#include <cstdint>
#include <string>

// Both are best effort and act on the calling thread.
void YqNameThisThread(const std::string& name);
void YqPrioritiseThisThread(int32_t iPriority);

/// See yqControl::HideSymbol.
bool YqIsSymbolHidden(const char* pName);
