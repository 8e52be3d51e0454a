#pragma once

#include <cstdint>
#include <string>

// Best effort; acts on the calling thread.
void YqNameThisThread(const std::string& name);

/// See yqControl::HideSymbol.
bool YqIsSymbolHidden(const char* pName);
