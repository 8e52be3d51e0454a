#pragma once

#include <mutex>

using CYqMutexThread = std::mutex;
using CYqMutexThreadRecursive = std::recursive_mutex;
