// A headless game run inside a fresh temporary directory, for tests that read
// or write files of the current directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "support/temp_folder.h"
#include "visit/visit.h"

namespace reelix {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = makeTempFolder("reelix-machine");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  void writeFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::filesystem::path& dir() const { return dir_; }

  // Declared in order of dependence: con uses h, and g uses con.
  HeadlessHost h;
  Console con{h.host()};
  Game g{con};

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

}  // namespace reelix
