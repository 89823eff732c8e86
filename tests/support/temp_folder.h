// A new, empty folder of the test's own in the system's temporary folder.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace reelix {

inline std::filesystem::path makeTempFolder(const std::string& stem) {
  std::random_device entropy;
  std::mt19937_64 pick(entropy());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path dir = base / (stem + "-" + std::to_string(pick() % 1'000'000'000));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir;
    if (error) throw std::filesystem::filesystem_error("making a test folder", dir, error);
  }
}

}  // namespace reelix
