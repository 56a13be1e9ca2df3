#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names read from a scanned file system, made safe to create below an output folder.

// One path component: no separators or control characters, never "." or "..".
[[nodiscard]] std::string SafePathComponent(std::string_view name);
// A "/" separated path as safe components, empty ones left out.
[[nodiscard]] std::vector<std::string> SafePathComponents(std::string_view path);

class OutputFolder;

// Opens (making when missing) each folder of parts below root into at; false with the reason.
[[nodiscard]] bool OpenOutputPath(const OutputFolder& root, const std::vector<std::string>& parts,
                                  OutputFolder& at, std::string& reason);
