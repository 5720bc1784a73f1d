// Command-line options of the Riverurov helper processes.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace helperargs {

inline bool Has(const char *name) { return std::strstr(GetCommandLineA(), name) != nullptr; }

inline unsigned long Number(const char *name, unsigned long fallback) {
  const char *at = std::strstr(GetCommandLineA(), name);
  if (!at) return fallback;
  return std::strtoul(at + std::strlen(name), nullptr, 10);
}

}  // namespace helperargs
